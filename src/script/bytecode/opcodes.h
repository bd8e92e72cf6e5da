// The instruction set of script byte code: one table that the code generator,
// the library loader and writer, the disassembler and the interpreter share.
#pragma once

#include <cstdint>

// Every instruction, listed once, in the order that numbers it (from 0):
//   X(ENUM, "name", operand, stack, HANDLER)
// ENUM makes OP_ENUM; "name" is what the disassembler prints; operand is the
// Operand kind of its second word (None: the instruction is one word); stack
// is its net change of the value stack (see OpcodeInfo::stack);
// HANDLER is the interpreter's label for it (L_HANDLER), one label shared by
// the instructions it runs together (the binary and the unary operators).
// Compiled libraries hold these numbers and `gm dis` prints these names: a row
// never moves or changes its name, and a new instruction goes at the end.
#define GM_OPCODES(X) \
  X(GETDOT,                  "getdot",                  Name,      0,          GETDOT)                  \
  X(SETDOT,                  "setdot",                  Name,      -2,         SETDOT)                  \
  X(GETIND,                  "getind",                  None,      -1,         GETIND)                  \
  X(SETIND,                  "setind",                  None,      -3,         SETIND)                  \
  X(ADD,                     "add",                     None,      -1,         BINARY)                  \
  X(SUB,                     "sub",                     None,      -1,         BINARY)                  \
  X(MUL,                     "mul",                     None,      -1,         BINARY)                  \
  X(DIV,                     "div",                     None,      -1,         BINARY)                  \
  X(MOD,                     "mod",                     None,      -1,         BINARY)                  \
  X(BITOR,                   "bitor",                   None,      -1,         BINARY)                  \
  X(BITXOR,                  "bitxor",                  None,      -1,         BINARY)                  \
  X(BITAND,                  "bitand",                  None,      -1,         BINARY)                  \
  X(SHIFTLEFT,               "shiftleft",               None,      -1,         BINARY)                  \
  X(SHIFTRIGHT,              "shiftright",              None,      -1,         BINARY)                  \
  X(BITINV,                  "bitinv",                  None,      0,          UNARY)                   \
  X(LT,                      "lt",                      None,      -1,         BINARY)                  \
  X(GT,                      "gt",                      None,      -1,         BINARY)                  \
  X(LTE,                     "lte",                     None,      -1,         BINARY)                  \
  X(GTE,                     "gte",                     None,      -1,         BINARY)                  \
  X(EQ,                      "eq",                      None,      -1,         BINARY)                  \
  X(NEQ,                     "neq",                     None,      -1,         BINARY)                  \
  X(NEG,                     "neg",                     None,      0,          UNARY)                   \
  X(POS,                     "pos",                     None,      0,          UNARY)                   \
  X(NOT,                     "not",                     None,      0,          UNARY)                   \
  X(NOP,                     "nop",                     None,      0,          NOP)                     \
  X(LINE,                    "line",                    None,      0,          LINE)                    \
  X(BRANCH,                  "branch",                  Branch,    0,          BRANCH)                  \
  X(BRANCH_IF_ZERO,          "branch_if_zero",          Branch,    -1,         BRANCH_IF_ZERO)          \
  X(BRANCH_IF_NOT_ZERO,      "branch_if_not_zero",      Branch,    -1,         BRANCH_IF_NOT_ZERO)      \
  X(BRANCH_IF_ZERO_KEEP,     "branch_if_zero_keep",     Branch,    0,          BRANCH_IF_ZERO_KEEP)     \
  X(BRANCH_IF_NOT_ZERO_KEEP, "branch_if_not_zero_keep", Branch,    0,          BRANCH_IF_NOT_ZERO_KEEP) \
  X(CALL,                    "call",                    ArgCount,  kStackCall, CALL)                    \
  X(RETURN_NULL,             "return_null",             None,      0,          RETURN_NULL)             \
  X(RETURN_VALUE,            "return_value",            None,      -1,         RETURN_VALUE)            \
  X(FOREACH_NEXT,            "foreach_next",            LocalPair, 1,          FOREACH_NEXT)            \
  X(POP,                     "pop",                     None,      -1,         POP)                     \
  X(POP2,                    "pop2",                    None,      -2,         POP2)                    \
  X(DUP,                     "dup",                     None,      1,          DUP)                     \
  X(DUP2,                    "dup2",                    None,      2,          DUP2)                    \
  X(SWAP,                    "swap",                    None,      0,          SWAP)                    \
  X(PUSH_NULL,               "push_null",               None,      1,          PUSH_NULL)               \
  X(PUSH_INT,                "push_int",                Int,       1,          PUSH_INT)                \
  X(PUSH_INT0,               "push_int0",               None,      1,          PUSH_INT0)               \
  X(PUSH_INT1,               "push_int1",               None,      1,          PUSH_INT1)               \
  X(PUSH_FLOAT,              "push_float",              FloatBits, 1,          PUSH_FLOAT)              \
  X(PUSH_STRING,             "push_string",             String,    1,          PUSH_STRING)             \
  X(PUSH_NEW_TABLE,          "push_new_table",          None,      1,          PUSH_NEW_TABLE)          \
  X(PUSH_FUNCTION,           "push_function",           Function,  1,          PUSH_FUNCTION)           \
  X(PUSH_THIS,               "push_this",               None,      1,          PUSH_THIS)               \
  X(GET_LOCAL,               "get_local",               Local,     1,          GET_LOCAL)               \
  X(SET_LOCAL,               "set_local",               Local,     -1,         SET_LOCAL)               \
  X(GET_GLOBAL,              "get_global",              Name,      1,          GET_GLOBAL)              \
  X(SET_GLOBAL,              "set_global",              Name,      -1,         SET_GLOBAL)              \
  X(GET_THIS_MEMBER,         "get_this_member",         Name,      1,          GET_THIS_MEMBER)         \
  X(SET_THIS_MEMBER,         "set_this_member",         Name,      -1,         SET_THIS_MEMBER)         \
  X(PUSH_LENGTH,             "push_length",             None,      1,          PUSH_LENGTH)             \
  X(TEST_NOT_NULL,           "test_not_null",           None,      0,          TEST_NOT_NULL)           \
  X(FORK,                    "fork",                    Branch,    1,          FORK)

namespace velm {
namespace bytecode {

enum Opcode : uint32_t {
#define GM_OPCODE_ENUM(a_enum, a_name, a_operand, a_stack, a_handler) OP_##a_enum,
  GM_OPCODES(GM_OPCODE_ENUM)
#undef GM_OPCODE_ENUM
  OP_COUNT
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
