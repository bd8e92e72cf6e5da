#include "script/bytecode/opcodes.h"

namespace velm {
namespace bytecode {

const OpcodeInfo kOpcodes[OP_COUNT] = {
    {"getdot", Operand::Name, 0},
    {"setdot", Operand::Name, -2},
    {"getind", Operand::None, -1},
    {"setind", Operand::None, -3},
    {"add", Operand::None, -1},
    {"sub", Operand::None, -1},
    {"mul", Operand::None, -1},
    {"div", Operand::None, -1},
    {"mod", Operand::None, -1},
    {"bitor", Operand::None, -1},
    {"bitxor", Operand::None, -1},
    {"bitand", Operand::None, -1},
    {"shiftleft", Operand::None, -1},
    {"shiftright", Operand::None, -1},
    {"bitinv", Operand::None, 0},
    {"lt", Operand::None, -1},
    {"gt", Operand::None, -1},
    {"lte", Operand::None, -1},
    {"gte", Operand::None, -1},
    {"eq", Operand::None, -1},
    {"neq", Operand::None, -1},
    {"neg", Operand::None, 0},
    {"pos", Operand::None, 0},
    {"not", Operand::None, 0},
    {"nop", Operand::None, 0},
    {"line", Operand::None, 0},
    {"branch", Operand::Branch, 0},
    {"branch_if_zero", Operand::Branch, -1},
    {"branch_if_not_zero", Operand::Branch, -1},
    {"branch_if_zero_keep", Operand::Branch, 0},
    {"branch_if_not_zero_keep", Operand::Branch, 0},
    {"call", Operand::ArgCount, kStackCall},
    {"return_null", Operand::None, 0},
    {"return_value", Operand::None, -1},
    {"foreach_next", Operand::LocalPair, 1},
    {"pop", Operand::None, -1},
    {"pop2", Operand::None, -2},
    {"dup", Operand::None, 1},
    {"dup2", Operand::None, 2},
    {"swap", Operand::None, 0},
    {"push_null", Operand::None, 1},
    {"push_int", Operand::Int, 1},
    {"push_int0", Operand::None, 1},
    {"push_int1", Operand::None, 1},
    {"push_float", Operand::FloatBits, 1},
    {"push_string", Operand::String, 1},
    {"push_new_table", Operand::None, 1},
    {"push_function", Operand::Function, 1},
    {"push_this", Operand::None, 1},
    {"get_local", Operand::Local, 1},
    {"set_local", Operand::Local, -1},
    {"get_global", Operand::Name, 1},
    {"set_global", Operand::Name, -1},
    {"get_this_member", Operand::Name, 1},
    {"set_this_member", Operand::Name, -1},
    {"push_length", Operand::None, 1},
    {"test_not_null", Operand::None, 0},
    {"fork", Operand::Branch, 1},
};

const char* OpcodeName(uint32_t op) { return op < OP_COUNT ? kOpcodes[op].name : "???"; }

int StackEffect(uint32_t op, uint32_t operand) {
  if (op >= OP_COUNT) return 0;
  if (kOpcodes[op].stack == kStackCall) return -static_cast<int>(operand) - 1;
  return kOpcodes[op].stack;
}

}  // namespace bytecode
}  // namespace velm
