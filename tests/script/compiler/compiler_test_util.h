// Helpers shared by the compiler tests.
#pragma once

#include <string>

#include "script/bytecode/disasm.h"
#include "script/compiler/unit.h"

namespace velm {
namespace compiler {
namespace testing_util {

using bytecode::CodeText;

struct Compiled {
  int errors = 0;
  VectorLog log;
  CompiledUnit unit;
  // Code of function `i` as "op operand; op; ..." (empty when it has none).
  std::string Code(size_t i = 0) const {
    return i < unit.functions.size() ? CodeText(unit.functions[i], unit) : std::string("<none>");
  }
  std::string Log() const {
    std::string out;
    for (const std::string& l : log.lines) out += l + "\n";
    return out;
  }
};

inline Compiled Compile(const std::string& source, bool debug = false) {
  Compiled c;
  c.errors = CompileText(source, debug, &c.log, &c.unit);
  return c;
}

}  // namespace testing_util
}  // namespace compiler
}  // namespace velm
