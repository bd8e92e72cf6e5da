/*
 * Expands the shared instruction list into a table indexed by opcode number and answers name and
 * stack queries from it.
 */
#include "script/bytecode/opcodes.h"

namespace velm {
namespace bytecode {

const OpcodeInfo kOpcodes[OP_COUNT] = {
#define GM_OPCODE_INFO(a_enum, a_name, a_operand, a_stack, a_handler) {a_name, Operand::a_operand, a_stack},
    GM_OPCODES(GM_OPCODE_INFO)
#undef GM_OPCODE_INFO
};

const char* OpcodeName(uint32_t op) { return op < OP_COUNT ? kOpcodes[op].name : "???"; }

int StackEffect(uint32_t op, uint32_t operand) {
  if (op >= OP_COUNT) return 0;
  // kStackCall is a marker, not a count: two arguments give -3.
  if (kOpcodes[op].stack == kStackCall) return -static_cast<int>(operand) - 1;
  return kOpcodes[op].stack;
}

}  // namespace bytecode
}  // namespace velm
