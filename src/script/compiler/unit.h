// Compiling a text into a CompiledUnit (plain data, see
// bytecode/function_info.h): the hooks give each name and string an index
// into the unit's string table and each function its index in the unit.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "script/compiler/codegen.h"

namespace velm {
namespace compiler {

using bytecode::CompiledUnit;

// Hooks that fill a CompiledUnit.
class UnitHooks : public CodeGenHooks {
 public:
  explicit UnitHooks(CompiledUnit* unit) : unit_(unit) {}
  bool Begin(bool debug) override;
  bool AddFunction(const FunctionInfo& info) override;
  bool End(int errors) override;
  uint32_t NewFunctionId() override;
  uint32_t GetSymbol(const std::string& name) override { return Intern(name); }
  uint32_t GetString(const std::string& text) override { return Intern(text); }

 private:
  uint32_t Intern(const std::string& s);
  CompiledUnit* unit_;
  std::map<std::string, uint32_t> index_;
};

// Parse and generate: returns the error count; on 0 `unit` holds the text.
int CompileText(const std::string& source, bool debug, CompileLog* log, CompiledUnit* unit);
// Syntax and generation check with the null hooks.
int CheckText(const std::string& source, CompileLog* log);

}  // namespace compiler
}  // namespace velm
