// Turns a parse tree into byte code, one function at a time, and hands each
// finished function to a set of hooks. The hooks decide what a name, a string
// or a function operand is: UnitHooks (unit.h) answer with indices into the
// plain tables of a CompiledUnit, from which the machine builds its function
// objects (function_builder.h); CodeGenHooksNull keeps nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/bytecode/function_info.h"
#include "script/compiler/ast.h"
#include "script/compiler/compile_log.h"

namespace velm {
namespace compiler {

using bytecode::FunctionInfo;
using bytecode::LineEntry;

class CodeGenHooks {
 public:
  virtual ~CodeGenHooks() = default;
  virtual bool Begin(bool debug) = 0;
  virtual bool AddFunction(const FunctionInfo& info) = 0;
  virtual bool End(int errors) = 0;
  virtual uint32_t NewFunctionId() = 0;
  virtual uint32_t GetSymbol(const std::string& name) = 0;
  virtual uint32_t GetString(const std::string& text) = 0;
  virtual bool SwapEndian() const { return false; }

 private:
  friend int Generate(const Node* root, CodeGenHooks* hooks, bool debug, CompileLog* log);
  // Set while a generation hands its functions to these hooks.
  bool generating_ = false;
};

// Accepts everything and keeps nothing: syntax checks.
class CodeGenHooksNull : public CodeGenHooks {
 public:
  bool Begin(bool) override { return true; }
  bool AddFunction(const FunctionInfo&) override { return true; }
  bool End(int) override { return true; }
  uint32_t NewFunctionId() override { return 0; }
  uint32_t GetSymbol(const std::string&) override { return 0; }
  uint32_t GetString(const std::string&) override { return 0; }
};

// Generates code for `root` (the first statement of a text; may be null for an
// empty text). Returns the number of errors written to `log`. All state of a
// generation is its own, so generations may nest (a hook or log may start
// one) as long as each has hooks of its own: hooks fill one result at a
// time, and a nested call with hooks already in use returns 1.
int Generate(const Node* root, CodeGenHooks* hooks, bool debug, CompileLog* log);

// Deepest expression/statement nesting the generator follows before it
// reports "expression too deeply nested" instead of exhausting the C++ stack
// (left-associative operator chains do not count).
constexpr int kMaxGenerateDepth = 1000;

// Parameters and locals of one function (local indices fit in 16 bits).
constexpr size_t kMaxLocals = 0x10000;

}  // namespace compiler
}  // namespace velm
