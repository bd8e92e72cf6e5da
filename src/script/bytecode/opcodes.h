// The instruction set of script byte code: one table that the code generator,
// the library loader and writer, the disassembler and the interpreter share.
#pragma once

#include <cstdint>

namespace velm {
namespace bytecode {

enum Opcode : uint32_t {
  OP_GETDOT = 0,
  OP_SETDOT,
  OP_GETIND,
  OP_SETIND,
  OP_ADD,
  OP_SUB,
  OP_MUL,
  OP_DIV,
  OP_MOD,
  OP_BITOR,
  OP_BITXOR,
  OP_BITAND,
  OP_SHIFTLEFT,
  OP_SHIFTRIGHT,
  OP_BITINV,
  OP_LT,
  OP_GT,
  OP_LTE,
  OP_GTE,
  OP_EQ,
  OP_NEQ,
  OP_NEG,
  OP_POS,
  OP_NOT,
  OP_NOP,
  OP_LINE,
  OP_BRANCH,
  OP_BRANCH_IF_ZERO,
  OP_BRANCH_IF_NOT_ZERO,
  OP_BRANCH_IF_ZERO_KEEP,
  OP_BRANCH_IF_NOT_ZERO_KEEP,
  OP_CALL,
  OP_RETURN_NULL,
  OP_RETURN_VALUE,
  OP_FOREACH_NEXT,
  OP_POP,
  OP_POP2,
  OP_DUP,
  OP_DUP2,
  OP_SWAP,
  OP_PUSH_NULL,
  OP_PUSH_INT,
  OP_PUSH_INT0,
  OP_PUSH_INT1,
  OP_PUSH_FLOAT,
  OP_PUSH_STRING,
  OP_PUSH_NEW_TABLE,
  OP_PUSH_FUNCTION,
  OP_PUSH_THIS,
  OP_GET_LOCAL,
  OP_SET_LOCAL,
  OP_GET_GLOBAL,
  OP_SET_GLOBAL,
  OP_GET_THIS_MEMBER,
  OP_SET_THIS_MEMBER,
  OP_PUSH_LENGTH,
  OP_TEST_NOT_NULL,
  OP_FORK,
  OP_COUNT  // 58
};

// What the operand word of an instruction means; walkers that relocate or
// trace code decide by this alone.
enum class Operand : uint8_t {
  None,
  Name,        // persistent interned string (member or global name)
  String,      // interned string constant
  Function,    // function object
  Branch,      // byte offset from the start of the function's code
  ArgCount,    // call argument count
  Int,         // signed 32-bit integer
  FloatBits,   // IEEE single-precision bits
  Local,       // local index
  LocalPair,   // key local << 16 | value local
};

struct OpcodeInfo {
  const char* name;
  Operand operand;
  // Net change of the value stack. `call` is special (it removes the
  // function, `this` and its arguments and leaves one result): see
  // kStackCall. The return instructions end the frame; they count 0 / -1.
  int stack;
};

// Marks `call`: its effect depends on the operand (-(n + 1)).
constexpr int kStackCall = 1000;

extern const OpcodeInfo kOpcodes[OP_COUNT];

inline bool IsValidOpcode(uint32_t op) { return op < OP_COUNT; }
inline bool HasOperand(uint32_t op) {
  return op < OP_COUNT && kOpcodes[op].operand != Operand::None;
}
// Name of an opcode, or "???" for a word outside the set.
const char* OpcodeName(uint32_t op);
// Stack effect of one instruction including its operand (for `call`).
int StackEffect(uint32_t op, uint32_t operand);
// Size in bytes of the instruction that starts with `op` (4 or 8).
inline uint32_t InstructionSize(uint32_t op) { return HasOperand(op) ? 8u : 4u; }

}  // namespace bytecode
}  // namespace velm
