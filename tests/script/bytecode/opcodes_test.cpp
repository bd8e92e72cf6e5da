// The instruction set is a file format: compiled libraries hold its numbers
// and the disassembler prints its names, so both are pinned here. The rows'
// shared handlers are checked against what the interpreter and the fusing
// pass assume of them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "script/bytecode/opcodes.h"
#include "script/fused_ops.h"

namespace {

using namespace velm::bytecode;

// Every row of the list, as written.
struct Row {
  uint32_t op;
  const char* name;
  Operand operand;
  std::string handler;
};

const std::vector<Row>& Rows() {
#define GM_TEST_ROW(a_enum, a_name, a_operand, a_stack, a_handler) {OP_##a_enum, a_name, Operand::a_operand, #a_handler},
  static const std::vector<Row> rows = {GM_OPCODES(GM_TEST_ROW)};
#undef GM_TEST_ROW
  return rows;
}

TEST(Opcodes, NumbersAndNamesStayAsInLibraries) {
  struct Pin {
    uint32_t op;
    uint32_t number;
    const char* name;
    Operand operand;
  };
  const Pin pins[] = {
      {OP_GETDOT, 0, "getdot", Operand::Name},
      {OP_SETIND, 3, "setind", Operand::None},
      {OP_ADD, 4, "add", Operand::None},
      {OP_SHIFTRIGHT, 13, "shiftright", Operand::None},
      {OP_BITINV, 14, "bitinv", Operand::None},
      {OP_LT, 15, "lt", Operand::None},
      {OP_NEQ, 20, "neq", Operand::None},
      {OP_NOT, 23, "not", Operand::None},
      {OP_LINE, 25, "line", Operand::None},
      {OP_BRANCH_IF_NOT_ZERO_KEEP, 30, "branch_if_not_zero_keep", Operand::Branch},
      {OP_CALL, 31, "call", Operand::ArgCount},
      {OP_FOREACH_NEXT, 34, "foreach_next", Operand::LocalPair},
      {OP_PUSH_FLOAT, 44, "push_float", Operand::FloatBits},
      {OP_PUSH_FUNCTION, 47, "push_function", Operand::Function},
      {OP_GET_LOCAL, 49, "get_local", Operand::Local},
      {OP_SET_THIS_MEMBER, 54, "set_this_member", Operand::Name},
      {OP_TEST_NOT_NULL, 56, "test_not_null", Operand::None},
      {OP_FORK, 57, "fork", Operand::Branch},
  };
  for (const Pin& p : pins) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.op, p.number);
    EXPECT_STREQ(OpcodeName(p.number), p.name);
    EXPECT_EQ(kOpcodes[p.number].operand, p.operand);
  }
  EXPECT_EQ(uint32_t(OP_COUNT), 58u);
  // The fused runs are numbered on from the set and are never printed as
  // instructions of it.
  EXPECT_EQ(uint32_t(GM_FUSED_GET_LOCAL2), 58u);
  EXPECT_STREQ(OpcodeName(OP_COUNT), "???");
  EXPECT_STREQ(OpcodeName(GM_FUSED_GET_LOCAL2), "???");
  EXPECT_STREQ(OpcodeName(0xffffffffu), "???");
}

TEST(Opcodes, InstructionsWithAnOperandWordAreTheFileFormatsOnes) {
  const std::set<uint32_t> withOperand = {0, 1, 26, 27, 28, 29, 30, 31, 34, 41, 44, 45, 47, 49, 50, 51, 52, 53, 54, 57};
  for (uint32_t op = 0; op < OP_COUNT + 3; ++op) {
    SCOPED_TRACE(op);
    const bool operand = withOperand.count(op) != 0;
    EXPECT_EQ(HasOperand(op), operand);
    EXPECT_EQ(InstructionSize(op), operand ? 8u : 4u);
  }
  // A fused word stands for its run's first instruction word alone.
  EXPECT_FALSE(HasOperand(GM_FUSED_INC_LOCAL_LOOP_K));
}

TEST(Opcodes, EveryInstructionHasItsOwnName) {
  ASSERT_EQ(Rows().size(), size_t(OP_COUNT));
  std::set<std::string> seen;
  for (uint32_t op = 0; op < OP_COUNT; ++op) {
    SCOPED_TRACE(op);
    const std::string name = OpcodeName(op);
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, "???");
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos) << name;
    EXPECT_TRUE(seen.insert(name).second) << name << " named twice";
    // The rows number the set in their order.
    EXPECT_EQ(Rows()[op].op, op);
    EXPECT_EQ(Rows()[op].name, name);
  }
}

TEST(Opcodes, SharedHandlersAreTheOperatorsTheMachineTreatsAlike) {
  // The binary operators' handler takes two values and leaves one; the
  // fusing pass and the interpreter's int chain treat the same ones as
  // binary operators.
  std::set<std::string> unary;
  for (const Row& r : Rows()) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.handler == "BINARY", gmIsFusableBinary(r.op));
    if (r.handler == "BINARY") {
      EXPECT_EQ(kOpcodes[r.op].operand, Operand::None);
      EXPECT_EQ(kOpcodes[r.op].stack, -1);
    }
    if (r.handler == "UNARY") {
      unary.insert(r.name);
      EXPECT_EQ(kOpcodes[r.op].operand, Operand::None);
      EXPECT_EQ(kOpcodes[r.op].stack, 0);
    }
  }
  EXPECT_EQ(unary, (std::set<std::string>{"bitinv", "neg", "pos", "not"}));
}

TEST(Opcodes, FusedRunsShareHandlersByKind) {
  struct Fused {
    uint32_t op;
    std::string handler;
  };
#define GM_TEST_FUSED(a_enum, a_handler) {GM_FUSED_##a_enum, #a_handler},
  const std::vector<Fused> fused = {GM_FUSED_OPS(GM_TEST_FUSED)};
#undef GM_TEST_FUSED
  ASSERT_EQ(fused.size(), size_t(GM_FUSED_END - OP_COUNT));
  uint32_t compareBranches = 0;
  for (size_t i = 0; i < fused.size(); ++i) {
    SCOPED_TRACE(fused[i].handler);
    EXPECT_EQ(fused[i].op, OP_COUNT + i);
    // One handler runs every compare-and-branch: it finds its comparison by
    // the run's offset from the first.
    EXPECT_EQ(fused[i].handler == "CMP_BZ", gmIsFusedCompareBranch(fused[i].op));
    if (fused[i].handler == "CMP_BZ") {
      EXPECT_EQ(fused[i].op - GM_FUSED_LT_BZ, compareBranches);
      ++compareBranches;
    }
  }
  EXPECT_EQ(compareBranches, uint32_t(OP_NEQ - OP_LT + 1));
}

}  // namespace
