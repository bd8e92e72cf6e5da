// Text forms of compiled code, for `gm dis` and for tests.
#pragma once

#include <string>
#include <vector>

#include "script/bytecode/function_info.h"

namespace velm {
namespace bytecode {

// One line per instruction, operands resolved against the unit's tables:
// "get_global x", "push_string \"a b\"", "push_function 1", "branch 24",
// "foreach_next 0 1", "push_float 1.5". A truncated final operand shows as
// "<missing operand>".
std::vector<std::string> InstructionTexts(const FunctionInfo& fn, const CompiledUnit& unit);
// InstructionTexts joined with "; ".
std::string CodeText(const FunctionInfo& fn, const CompiledUnit& unit);
// The whole listing: per function its name, counts, code with offsets and
// the line table.
std::string Disassemble(const CompiledUnit& unit);

}  // namespace bytecode
}  // namespace velm
