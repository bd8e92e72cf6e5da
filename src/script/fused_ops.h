// fused_ops.h - instructions the machine makes for itself when code is
// stored: a common run of instructions gets its first opcode word replaced
// by one that does the whole run at once. The run's other words stay as they
// were, so a branch into the middle of it still finds the original
// instructions, and every operand is read from where it always was (the
// GM_RUN_ offsets below). Code stored in debug mode is left as compiled, so
// the debugger sees every instruction run on its own.
#pragma once

#include <cstdint>

#include "script/bytecode/opcodes.h"

// Every fused run, listed once, numbered on from the end of the instruction
// set (the first is OP_COUNT):
//   F(ENUM, HANDLER)
// ENUM makes GM_FUSED_ENUM; HANDLER is the interpreter's label for it
// (L_FUSED_HANDLER), one label shared by the runs it does together. Fused
// words are made when code is stored and never written out, so unlike the
// set's numbers theirs may change.
#define GM_FUSED_OPS(F) \
  /* get_local a, get_local b */                                                 \
  F(GET_LOCAL2,            GET_LOCAL2)                                           \
  /* get_local x, push_int1, add, set_local x */                                 \
  F(INC_LOCAL,             INC_LOCAL)                                            \
  /* lt|gt|lte|gte|eq|neq, branch_if_zero target: one handler for the six, */    \
  /* in the order of the comparisons in the set */                               \
  F(LT_BZ,                 CMP_BZ)                                               \
  F(GT_BZ,                 CMP_BZ)                                               \
  F(LTE_BZ,                CMP_BZ)                                               \
  F(GTE_BZ,                CMP_BZ)                                               \
  F(EQ_BZ,                 CMP_BZ)                                               \
  F(NEQ_BZ,                CMP_BZ)                                               \
  /* get_local x, push_int k, an int operator (or a fused compare-and-branch) */ \
  F(LOCAL_INT_OP,          LOCAL_INT_OP)                                         \
  /* get_local x, push_int1, an int operator (or a fused compare-and-branch) */  \
  F(LOCAL_ONE_OP,          LOCAL_ONE_OP)                                         \
  /* the increment run above, then branch target (the end of a for loop) */      \
  F(INC_LOCAL_BRANCH,      INC_LOCAL_BRANCH)                                     \
  /* get_local a, get_local b, a comparison, branch_if_zero target */            \
  F(LOCALS_CMP_BZ,         LOCALS_CMP_BZ)                                        \
  /* get_local container, get_local key, getind */                               \
  F(LOCALS_GETIND,         LOCALS_GETIND)                                        \
  /* get_local a, get_local b, an int operator */                                \
  F(LOCALS_OP,             LOCALS_OP)                                            \
  /* push_int k (or push_int1), an int operator on the value below (or a */      \
  /* fused compare-and-branch): one handler for both */                          \
  F(INT_OP,                INT_OP)                                               \
  F(ONE_OP,                INT_OP)                                               \
  /* The runs above that end in an int operator, followed by set_local c: the */ \
  /* result goes straight into the local (x = a op b, x = a op k, ... op k). */  \
  /* The k and 1 forms of a run share a handler. */                              \
  F(LOCALS_OP_SET,         LOCALS_OP_SET)                                        \
  F(LOCAL_INT_OP_SET,      LOCAL_INT_OP_SET)                                     \
  F(LOCAL_ONE_OP_SET,      LOCAL_INT_OP_SET)                                     \
  F(INT_OP_SET,            INT_OP_SET)                                           \
  F(ONE_OP_SET,            INT_OP_SET)                                           \
  /* get_local x, an operator on the value below and x */                        \
  F(LOCAL_OP,              LOCAL_OP)                                             \
  /* get_local x, return_value */                                                \
  F(RETURN_LOCAL,          RETURN_LOCAL)                                         \
  /* push_null, get_global name: the `this` and function of a plain call */      \
  F(NULL_GLOBAL,           NULL_GLOBAL)                                          \
  /* get_local container, get_local key, getind, set_local x */                  \
  F(LOCALS_GETIND_SET,     LOCALS_GETIND_SET)                                    \
  /* get_local x, dup, getdot name: x and its method, ready for a call on x */   \
  F(LOCAL_METHOD,          LOCAL_METHOD)                                         \
  /* get_local container, get_local key, then the same two reads and getind: */  \
  /* the element with its container and key left below for a store back */       \
  F(LOCALS_GETIND_KEEP,    LOCALS_GETIND_KEEP)                                   \
  /* INC_LOCAL_BRANCH whose branch goes to the loop's test of the same local, */ \
  /* against a constant (a LOCAL_INT_OP run whose operator word is a fused */    \
  /* compare-and-branch) or against another local (LOCALS_CMP_BZ). The test's */ \
  /* shape is settled when the code is stored; the run takes the test itself. */ \
  /* One handler for both, entered by a label of each. */                       \
  F(INC_LOCAL_LOOP_K,      INC_LOCAL_LOOP_K)                                     \
  F(INC_LOCAL_LOOP_LOCALS, INC_LOCAL_LOOP_LOCALS)                                \
  /* get_local container, get_local key, getind, an operator on the value */     \
  /* below and the element (s + t[i]) */                                         \
  F(LOCALS_GETIND_OP,      LOCALS_GETIND_OP)                                     \
  /* push_string, get_local or get_global, then two or more operands (the */     \
  /* reads below), each followed by add: a concatenation chain. When its */      \
  /* first operand is a string, the one final string is made; one handler */     \
  /* for the three first reads. */                                              \
  F(CONCAT_STRING,         CONCAT)                                               \
  F(CONCAT_LOCAL,          CONCAT)                                               \
  F(CONCAT_GLOBAL,         CONCAT)

enum gmFusedOp : uint32_t {
  GM_FUSED_BEFORE_FIRST = velm::bytecode::OP_COUNT - 1,  // so that the first run is OP_COUNT
#define GM_FUSED_ENUM(a_enum, a_handler) GM_FUSED_##a_enum,
  GM_FUSED_OPS(GM_FUSED_ENUM)
#undef GM_FUSED_ENUM
  GM_FUSED_END
};

// The compare-and-branch runs stand in the order of their comparisons, so
// that one is found from the other by the same offset.
static_assert(GM_FUSED_GT_BZ - GM_FUSED_LT_BZ == velm::bytecode::OP_GT - velm::bytecode::OP_LT &&
                  GM_FUSED_LTE_BZ - GM_FUSED_LT_BZ == velm::bytecode::OP_LTE - velm::bytecode::OP_LT &&
                  GM_FUSED_GTE_BZ - GM_FUSED_LT_BZ == velm::bytecode::OP_GTE - velm::bytecode::OP_LT &&
                  GM_FUSED_EQ_BZ - GM_FUSED_LT_BZ == velm::bytecode::OP_EQ - velm::bytecode::OP_LT &&
                  GM_FUSED_NEQ_BZ - GM_FUSED_LT_BZ == velm::bytecode::OP_NEQ - velm::bytecode::OP_LT,
              "fused compare-and-branch runs out of step with the comparisons");

// Where the words of a run are, counted from its first word (the one the
// fusing pass rewrites). The pass matches instructions at these offsets and
// the interpreter reads operands at them.
//
// Runs that start with get_local x: x, and the instruction after that read
// (push_int k, push_int1 or a second get_local).
constexpr uint32_t GM_RUN_LOCAL = 1;
constexpr uint32_t GM_RUN_AFTER_LOCAL = 2;
// Runs that read two locals (GET_LOCAL2, LOCALS_*): the second local, and the
// word after both reads (an operator, a comparison or getind).
constexpr uint32_t GM_RUN_SECOND_LOCAL = 3;
constexpr uint32_t GM_RUN_AFTER_LOCALS = 4;
constexpr uint32_t GM_RUN_GET_LOCAL2_SIZE = 4;
constexpr uint32_t GM_RUN_LOCALS_OP_SIZE = 5;  // LOCALS_OP and LOCALS_GETIND
// LOCALS_GETIND_KEEP: the second pair of reads (a LOCALS_GETIND run of its
// own), and the word after the getind.
constexpr uint32_t GM_RUN_KEEP_READS = 4;
constexpr uint32_t GM_RUN_KEEP_SIZE = 9;
// LOCALS_GETIND_OP: the operator after the getind.
constexpr uint32_t GM_RUN_GETIND_OP = 5;
constexpr uint32_t GM_RUN_GETIND_OP_SIZE = 6;
// LOCALS_GETIND_SET: the set_local after the getind, and its local.
constexpr uint32_t GM_RUN_GETIND_STORE = 5;
constexpr uint32_t GM_RUN_GETIND_STORE_LOCAL = 6;
constexpr uint32_t GM_RUN_GETIND_SET_SIZE = 7;
// INC_LOCAL: get_local x, push_int1, add, set_local x. INC_LOCAL_BRANCH goes
// on with branch target.
constexpr uint32_t GM_RUN_INC_ADD = 3;
constexpr uint32_t GM_RUN_INC_STORE = 4;
constexpr uint32_t GM_RUN_INC_STORE_LOCAL = 5;
constexpr uint32_t GM_RUN_INC_SIZE = 6;
constexpr uint32_t GM_RUN_INC_BRANCH = 6;
constexpr uint32_t GM_RUN_INC_BRANCH_TARGET = 7;
// LOCAL_INT_OP: get_local x, push_int k, operator. LOCAL_ONE_OP: get_local
// x, push_int1, operator.
constexpr uint32_t GM_RUN_LOCAL_INT_K = 3;
constexpr uint32_t GM_RUN_LOCAL_INT_OP = 4;
constexpr uint32_t GM_RUN_LOCAL_ONE_OP = 3;
// INT_OP: push_int k, operator. ONE_OP: push_int1, operator.
constexpr uint32_t GM_RUN_INT_K = 1;
constexpr uint32_t GM_RUN_INT_OP = 2;
constexpr uint32_t GM_RUN_ONE_OP = 1;
// The *_SET runs: the operator word, then set_local and its local, found
// from the operator word.
constexpr uint32_t GM_RUN_SET_AFTER_OP = 1;
constexpr uint32_t GM_RUN_SET_LOCAL = 2;
constexpr uint32_t GM_RUN_SET_SIZE = 3;  // from the operator word to the end
// LOCAL_OP: get_local x, operator. RETURN_LOCAL: get_local x, return_value.
constexpr uint32_t GM_RUN_LOCAL_OP = 2;
constexpr uint32_t GM_RUN_LOCAL_OP_SIZE = 3;
// LOCAL_METHOD: get_local x, dup, getdot name.
constexpr uint32_t GM_RUN_METHOD_DUP = 2;
constexpr uint32_t GM_RUN_METHOD_GETDOT = 3;
constexpr uint32_t GM_RUN_METHOD_NAME = 4;
constexpr uint32_t GM_RUN_METHOD_SIZE = 5;
// NULL_GLOBAL: push_null, get_global name.
constexpr uint32_t GM_RUN_NULL_GLOBAL = 1;
constexpr uint32_t GM_RUN_NULL_GLOBAL_NAME = 2;
constexpr uint32_t GM_RUN_NULL_GLOBAL_SIZE = 3;
// A compare-and-branch, counted from its comparison word (a run of its own,
// or the operator word that ends one of the runs above): the
// branch_if_zero, its target, and the word after it.
constexpr uint32_t GM_RUN_CMP_BRANCH = 1;
constexpr uint32_t GM_RUN_CMP_TARGET = 2;
constexpr uint32_t GM_RUN_CMP_SIZE = 3;

// Concatenation chains: the first read (two words), then operand, add pairs.
// A chain takes at most this many operands; the adds after them run as
// stored, on the chain's result.
constexpr uint32_t GM_RUN_CONCAT_FIRST_SIZE = 2;
constexpr uint32_t GM_RUN_CONCAT_MIN_ADDS = 2;
constexpr uint32_t GM_RUN_CONCAT_MAX_OPERANDS = 16;

// An instruction that reads one operand of a concatenation chain.
inline bool gmIsConcatOperand(uint32_t a_op) {
  using namespace velm::bytecode;
  return a_op == OP_PUSH_STRING || a_op == OP_GET_LOCAL || a_op == OP_GET_GLOBAL || a_op == OP_PUSH_INT ||
         a_op == OP_PUSH_INT0 || a_op == OP_PUSH_INT1 || a_op == OP_PUSH_FLOAT;
}
inline uint32_t gmConcatOperandSize(uint32_t a_op) {
  using namespace velm::bytecode;
  return (a_op == OP_PUSH_INT0 || a_op == OP_PUSH_INT1) ? 1 : 2;
}
// Whether an operand, add pair starts at a_at: the one test of both the
// fusing pass (which has checked that the words it reads exist) and the
// interpreter walking a chain, so that both find the same end.
inline bool gmIsConcatStep(const uint32_t* a_at) {
  return gmIsConcatOperand(a_at[0]) && a_at[gmConcatOperandSize(a_at[0])] == velm::bytecode::OP_ADD;
}

// The int result of a binary operator for two ints, when it is one of those
// the fused runs do themselves (division and remainder only for divisors
// other than 0 and -1); false for every other opcode.
inline bool gmFusedIntOp(uint32_t a_op, int32_t a, int32_t b, int32_t* a_result) {
  using namespace velm::bytecode;
  switch (a_op) {
    case OP_ADD: *a_result = int32_t(uint32_t(a) + uint32_t(b)); return true;
    case OP_SUB: *a_result = int32_t(uint32_t(a) - uint32_t(b)); return true;
    case OP_MUL: *a_result = int32_t(uint32_t(a) * uint32_t(b)); return true;
    case OP_DIV: if (b == 0 || b == -1) return false; *a_result = a / b; return true;
    case OP_MOD: if (b == 0 || b == -1) return false; *a_result = a % b; return true;
    case OP_BITOR: *a_result = a | b; return true;
    case OP_BITXOR: *a_result = a ^ b; return true;
    case OP_BITAND: *a_result = a & b; return true;
    case OP_SHIFTLEFT: *a_result = int32_t(uint32_t(a) << (uint32_t(b) & 31u)); return true;
    case OP_SHIFTRIGHT: *a_result = a >> (uint32_t(b) & 31u); return true;
    case OP_LT: *a_result = a < b; return true;
    case OP_GT: *a_result = a > b; return true;
    case OP_LTE: *a_result = a <= b; return true;
    case OP_GTE: *a_result = a >= b; return true;
    case OP_EQ: *a_result = a == b; return true;
    case OP_NEQ: *a_result = a != b; return true;
    default: return false;
  }
}

// One of the six comparisons (a_cmp is OP_LT ... OP_NEQ) of two ints or
// two floats.
template <class T>
inline bool gmCompare(uint32_t a_cmp, T a, T b) {
  using namespace velm::bytecode;
  return a_cmp == OP_LT ? a < b : a_cmp == OP_GT ? a > b : a_cmp == OP_LTE ? a <= b
       : a_cmp == OP_GTE ? a >= b : a_cmp == OP_EQ ? a == b : a != b;
}

// A comparison the fusing pass joined with its branch_if_zero.
inline bool gmIsFusedCompareBranch(uint32_t a_word) { return a_word >= GM_FUSED_LT_BZ && a_word <= GM_FUSED_NEQ_BZ; }

inline bool gmIsFusableBinary(uint32_t a_op) {
  using namespace velm::bytecode;
  return (a_op >= OP_ADD && a_op <= OP_SHIFTRIGHT) || (a_op >= OP_LT && a_op <= OP_NEQ);
}

// Rewrites the first words of fusable runs in place (code already checked).
// Not used for code stored in debug mode.
void gmFuseCode(uint32_t* a_code, uint32_t a_words);
