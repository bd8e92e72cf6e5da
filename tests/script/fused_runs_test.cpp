// Fused runs entered at their first word and, through a branch, at a word in
// their middle: the original words after the first still run as themselves.
// Each case runs stored as usual (fused) and stored in debug mode (as
// compiled), and both give the expected result.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "script/bytecode/function_info.h"
#include "script/bytecode/opcodes.h"
#include "script/fused_ops.h"
#include "script/function_builder.h"
#include "script/machine.h"

namespace {

using namespace velm::bytecode;

struct RunCase {
  const char* name;
  std::vector<uint32_t> run;  // the run's words; locals 0 = 5, 1 = 2, 3 = {2: 9, seed: 4}
  std::vector<uint32_t> before;  // code run before the branch: what it leaves below
  uint32_t entry;                // word of the run the branch goes to (0: its start)
  std::optional<int32_t> result;  // local 2 afterwards (null when empty)
};

// A root function: locals 0 = 5, 1 = 2, 3 = a table {2: 9, seed: 4}, global
// "seed" = 2, the code before the branch, a branch to the entry word, the run,
// then return local 2. The run starts at *a_runStart (words).
std::vector<uint32_t> Program(const RunCase& a_case, uint32_t* a_runStart) {
  std::vector<uint32_t> code = {OP_PUSH_INT, 5, OP_SET_LOCAL, 0, OP_PUSH_INT, 2, OP_SET_LOCAL, 1,
                                OP_PUSH_INT, 2, OP_SET_GLOBAL, 0, OP_PUSH_NEW_TABLE, OP_DUP, OP_PUSH_INT, 2,
                                OP_PUSH_INT, 9, OP_SETIND, OP_SET_LOCAL, 3, OP_GET_LOCAL, 3, OP_PUSH_INT, 4,
                                OP_SETDOT, 0};
  code.insert(code.end(), a_case.before.begin(), a_case.before.end());
  *a_runStart = uint32_t(code.size()) + 2;
  code.push_back(OP_BRANCH);
  code.push_back((*a_runStart + a_case.entry) * 4);
  code.insert(code.end(), a_case.run.begin(), a_case.run.end());
  code.insert(code.end(), {OP_GET_LOCAL, 2, OP_RETURN_VALUE});
  return code;
}

// Stores code as a root function in a machine, fused or (in debug mode) as
// compiled.
gmFunctionObject* StoreRoot(gmMachine* a_machine, const std::vector<uint32_t>& a_code, int a_locals, int a_maxStack,
                            bool a_debugMode, const std::vector<std::string>& a_strings) {
  CompiledUnit unit;
  unit.strings = a_strings;
  FunctionInfo f;
  f.root = true;
  f.code = a_code;
  f.numLocals = a_locals;
  f.maxStack = a_maxStack;
  unit.functions.push_back(f);
  a_machine->SetDebugMode(a_debugMode);
  return gmBuildFunctions(a_machine, unit, false, 0);
}

void Check(const RunCase& a_case, bool a_debugMode) {
  SCOPED_TRACE(std::string(a_case.name) + " entered at word " + std::to_string(a_case.entry) +
               (a_debugMode ? ", stored in debug mode" : ", fused"));
  uint32_t runStart = 0;
  gmMachine machine;
  gmFunctionObject* root = StoreRoot(&machine, Program(a_case, &runStart), 4, 8, a_debugMode, {"seed"});
  ASSERT_NE(root, nullptr);
  // The run really is one run when stored outside debug mode.
  EXPECT_EQ(root->GetCode()[runStart] >= OP_COUNT, !a_debugMode);
  gmVariable result = gmVariable::Int(-12345);
  machine.RunFunction(root, gmVariable::Null(), nullptr, &result);
  EXPECT_EQ(machine.GetLog(), std::vector<std::string>{});
  if (a_case.result) {
    ASSERT_EQ(result.m_type, GM_INT);
    EXPECT_EQ(result.m_int, *a_case.result);
  } else {
    EXPECT_EQ(result.m_type, GM_NULL);
  }
}

TEST(FusedRuns, EnteredAtTheStartOrInTheMiddle) {
  const std::vector<uint32_t> localsOpSet = {OP_GET_LOCAL, 0, OP_GET_LOCAL, 1, OP_SUB, OP_SET_LOCAL, 2};
  const std::vector<uint32_t> localIntOpSet = {OP_GET_LOCAL, 0, OP_PUSH_INT, 7, OP_MUL, OP_SET_LOCAL, 2};
  const std::vector<uint32_t> localOneOpSet = {OP_GET_LOCAL, 0, OP_PUSH_INT1, OP_SUB, OP_SET_LOCAL, 2};
  const std::vector<uint32_t> intOpSet = {OP_PUSH_INT, 7, OP_MOD, OP_SET_LOCAL, 2};
  const std::vector<uint32_t> oneOpSet = {OP_PUSH_INT1, OP_ADD, OP_SET_LOCAL, 2};
  const std::vector<uint32_t> localOp = {OP_GET_LOCAL, 1, OP_SUB, OP_SET_LOCAL, 2};
  const std::vector<uint32_t> returnLocal = {OP_GET_LOCAL, 0, OP_RETURN_VALUE};
  const std::vector<uint32_t> nullGlobal = {OP_PUSH_NULL, OP_GET_GLOBAL, 0, OP_POP, OP_SET_LOCAL, 2};
  const std::vector<uint32_t> getindSet = {OP_GET_LOCAL, 3, OP_GET_LOCAL, 1, OP_GETIND, OP_SET_LOCAL, 2};
  // What the code before the branch leaves below: nothing, one int, two
  // ints, a table, a table and a key.
  const std::vector<uint32_t> none;
  const std::vector<uint32_t> int40 = {OP_PUSH_INT, 40};
  const std::vector<uint32_t> ints40and3 = {OP_PUSH_INT, 40, OP_PUSH_INT, 3};
  const std::vector<uint32_t> table = {OP_GET_LOCAL, 3};
  const std::vector<uint32_t> tableAndKey = {OP_GET_LOCAL, 3, OP_PUSH_INT, 7};
  const std::vector<uint32_t> method = {OP_GET_LOCAL, 3, OP_DUP, OP_GETDOT, 0, OP_SET_LOCAL, 2, OP_POP};
  const std::vector<uint32_t> twoTables = {OP_GET_LOCAL, 3, OP_GET_LOCAL, 3};
  const std::vector<uint32_t> twoNewTables = {OP_PUSH_NEW_TABLE, OP_PUSH_NEW_TABLE};
  // local 3 [local 1] = local 3 [local 1] + 1, then local 2 = local 3 [local 1].
  const std::vector<uint32_t> update = {OP_GET_LOCAL, 3, OP_GET_LOCAL, 1, OP_GET_LOCAL, 3, OP_GET_LOCAL, 1,
                                        OP_GETIND,    OP_PUSH_INT1, OP_ADD, OP_SETIND, OP_GET_LOCAL, 3,
                                        OP_GET_LOCAL, 1, OP_GETIND, OP_SET_LOCAL, 2};
  // An element as the right operand: below - local 3 [local 1], or below ==
  // local 3 [local 0] (a missing element), stored in local 2.
  const std::vector<uint32_t> getindOp = {OP_GET_LOCAL, 3, OP_GET_LOCAL, 1, OP_GETIND, OP_SUB, OP_SET_LOCAL, 2};
  const std::vector<uint32_t> getindEq = {OP_GET_LOCAL, 3, OP_GET_LOCAL, 1, OP_GETIND, OP_EQ, OP_SET_LOCAL, 2};
  const std::vector<uint32_t> missingEq = {OP_GET_LOCAL, 3, OP_GET_LOCAL, 0, OP_GETIND, OP_EQ, OP_SET_LOCAL, 2};
  const std::vector<uint32_t> int40AndTable = {OP_PUSH_INT, 40, OP_GET_LOCAL, 3};
  const std::vector<uint32_t> int40TableKey = {OP_PUSH_INT, 40, OP_GET_LOCAL, 3, OP_PUSH_INT, 2};
  uint32_t nineBits;
  const float nine = 9.0f;
  std::memcpy(&nineBits, &nine, sizeof nineBits);
  const std::vector<uint32_t> float9 = {OP_PUSH_FLOAT, nineBits};
  const std::vector<uint32_t> tableKey7 = {OP_GET_LOCAL, 3, OP_PUSH_INT, 7};
  const std::vector<uint32_t> tableKey7TableKey2 = {OP_GET_LOCAL, 3, OP_PUSH_INT, 7, OP_GET_LOCAL, 3, OP_PUSH_INT, 2};
  const RunCase cases[] = {
      {"get_local, get_local, sub, set_local", localsOpSet, none, 0, 3},
      {"get_local, get_local, sub, set_local", localsOpSet, int40, 2, 38},
      {"get_local, get_local, sub, set_local", localsOpSet, ints40and3, 4, 37},
      {"get_local, push_int, mul, set_local", localIntOpSet, none, 0, 35},
      {"get_local, push_int, mul, set_local", localIntOpSet, int40, 2, 280},
      {"get_local, push_int, mul, set_local", localIntOpSet, ints40and3, 4, 120},
      {"get_local, push_int1, sub, set_local", localOneOpSet, none, 0, 4},
      {"get_local, push_int1, sub, set_local", localOneOpSet, int40, 2, 39},
      {"get_local, push_int1, sub, set_local", localOneOpSet, ints40and3, 3, 37},
      {"push_int, mod, set_local", intOpSet, int40, 0, 5},
      {"push_int, mod, set_local", intOpSet, ints40and3, 2, 1},
      {"push_int, mod, set_local", intOpSet, int40, 3, 40},
      {"push_int1, add, set_local", oneOpSet, int40, 0, 41},
      {"push_int1, add, set_local", oneOpSet, ints40and3, 1, 43},
      {"get_local, sub", localOp, int40, 0, 38},
      {"get_local, sub", localOp, ints40and3, 2, 37},
      {"get_local, return_value", returnLocal, none, 0, 5},
      {"get_local, return_value", returnLocal, int40, 2, 40},
      {"push_null, get_global", nullGlobal, none, 0, std::nullopt},
      {"push_null, get_global", nullGlobal, int40, 1, 40},
      {"get_local, get_local, getind, set_local", getindSet, none, 0, 9},
      {"get_local, get_local, getind, set_local", getindSet, table, 2, 9},
      {"get_local, get_local, getind, set_local", getindSet, tableAndKey, 4, std::nullopt},
      {"get_local, get_local, getind, set_local", getindSet, int40, 5, 40},
      {"get_local, dup, getdot", method, none, 0, 4},
      {"get_local, dup, getdot", method, int40, 2, std::nullopt},
      {"get_local, dup, getdot", method, twoTables, 3, 4},
      {"get_local, dup, getdot", method, twoNewTables, 3, std::nullopt},
      {"get_local, get_local, getind, sub", getindOp, int40, 0, 31},
      {"get_local, get_local, getind, sub", getindOp, int40AndTable, 2, 31},
      {"get_local, get_local, getind, sub", getindOp, int40TableKey, 4, 31},
      {"get_local, get_local, getind, sub", getindOp, ints40and3, 5, 37},
      {"get_local, get_local, getind, eq with a float below", getindEq, float9, 0, 1},
      {"get_local, get_local, getind, eq with a missing element", missingEq, int40, 0, 0},
      {"get_local, get_local, get_local, get_local, getind", update, none, 0, 10},
      {"get_local, get_local, get_local, get_local, getind", update, tableKey7, 4, 9},
      {"get_local, get_local, get_local, get_local, getind", update, tableKey7TableKey2, 8, 9},
  };
  for (const RunCase& c : cases) {
    Check(c, false);
    Check(c, true);
  }
}

// Loops whose increment takes the loop's test itself: counted against a
// constant or a local, by each comparison, with counters that wrap at the
// int maximum or are floats, with a limit that is not an int, and with the
// test placed after the increment. Stored fused and in debug mode, each loop
// must run the same number of times.
struct LoopCase {
  const char* name;
  uint32_t start;      // push instruction and operand that set the counter (local 0)
  uint32_t startBits;
  uint32_t limitPush;  // and the limit (local 2), for tests against a local
  uint32_t limitBits;
  bool againstLocal;   // the test reads local 2 rather than a constant
  uint32_t cmp;        // OP_LT ... OP_NEQ
  uint32_t constant;   // the constant the counter is tested against
  bool testAfterIncrement;
  int32_t expectedCount;
  uint32_t expectedEnd;  // the fused opcode at the increment
};

uint32_t FloatBits(float a_f) {
  uint32_t bits;
  std::memcpy(&bits, &a_f, sizeof bits);
  return bits;
}

// local 0 = counter, local 1 = times the body ran, local 2 = limit.
//   [branch head]          when the test comes after the increment
//   body: local 1 += 1 (through the stack, not a fused run)
//   inc:  get_local 0, push_int1, add, set_local 0, branch head
//   head: get_local 0, push_int k | get_local 2, cmp, branch_if_zero end
//         [branch body]    when the test comes after the increment
//   end:  return local 1
std::vector<uint32_t> LoopProgram(const LoopCase& a_case, uint32_t* a_incStart) {
  std::vector<uint32_t> code = {a_case.start, a_case.startBits, OP_SET_LOCAL, 0, OP_PUSH_INT0, OP_SET_LOCAL, 1,
                                a_case.limitPush, a_case.limitBits, OP_SET_LOCAL, 2};
  const std::vector<uint32_t> body = {OP_GET_LOCAL, 1, OP_PUSH_INT, 1, OP_ADD, OP_SET_LOCAL, 1};
  const std::vector<uint32_t> test = a_case.againstLocal
                                         ? std::vector<uint32_t>{OP_GET_LOCAL, 0, OP_GET_LOCAL, 2, a_case.cmp}
                                         : std::vector<uint32_t>{OP_GET_LOCAL, 0, OP_PUSH_INT, a_case.constant, a_case.cmp};
  const uint32_t incSize = 8;
  const uint32_t testSize = uint32_t(test.size()) + 2;  // and its branch_if_zero
  const uint32_t top = uint32_t(code.size());
  uint32_t head, bodyAt, inc, end;
  if (a_case.testAfterIncrement) {
    bodyAt = top + 2;
    inc = bodyAt + uint32_t(body.size());
    head = inc + incSize;
    end = head + testSize + 2;
    code.insert(code.end(), {OP_BRANCH, head * 4});
    code.insert(code.end(), body.begin(), body.end());
    code.insert(code.end(), {OP_GET_LOCAL, 0, OP_PUSH_INT1, OP_ADD, OP_SET_LOCAL, 0, OP_BRANCH, head * 4});
    code.insert(code.end(), test.begin(), test.end());
    code.insert(code.end(), {OP_BRANCH_IF_ZERO, end * 4, OP_BRANCH, bodyAt * 4});
  } else {
    head = top;
    bodyAt = head + testSize;
    inc = bodyAt + uint32_t(body.size());
    end = inc + incSize;
    code.insert(code.end(), test.begin(), test.end());
    code.insert(code.end(), {OP_BRANCH_IF_ZERO, end * 4});
    code.insert(code.end(), body.begin(), body.end());
    code.insert(code.end(), {OP_GET_LOCAL, 0, OP_PUSH_INT1, OP_ADD, OP_SET_LOCAL, 0, OP_BRANCH, head * 4});
  }
  code.insert(code.end(), {OP_GET_LOCAL, 1, OP_RETURN_VALUE});
  *a_incStart = inc;
  return code;
}

TEST(FusedRuns, LoopEndsTakeTheirTest) {
  constexpr uint32_t kMax = 2147483647u;
  const LoopCase cases[] = {
      {"i < 5", OP_PUSH_INT, 0, OP_PUSH_INT, 0, false, OP_LT, 5, false, 5, GM_FUSED_INC_LOCAL_LOOP_K},
      {"i <= 5", OP_PUSH_INT, 0, OP_PUSH_INT, 0, false, OP_LTE, 5, false, 6, GM_FUSED_INC_LOCAL_LOOP_K},
      {"i != 5", OP_PUSH_INT, 0, OP_PUSH_INT, 0, false, OP_NEQ, 5, false, 5, GM_FUSED_INC_LOCAL_LOOP_K},
      {"i == 5 from 5", OP_PUSH_INT, 5, OP_PUSH_INT, 0, false, OP_EQ, 5, false, 1, GM_FUSED_INC_LOCAL_LOOP_K},
      {"i > 0 up to the wrap", OP_PUSH_INT, kMax - 2, OP_PUSH_INT, 0, false, OP_GT, 0, false, 3,
       GM_FUSED_INC_LOCAL_LOOP_K},
      {"i >= 0 up to the wrap", OP_PUSH_INT, kMax - 2, OP_PUSH_INT, 0, false, OP_GTE, 0, false, 3,
       GM_FUSED_INC_LOCAL_LOOP_K},
      {"float counter < 3", OP_PUSH_FLOAT, FloatBits(0.5f), OP_PUSH_INT, 0, false, OP_LT, 3, false, 3,
       GM_FUSED_INC_LOCAL_LOOP_K},
      {"i < local 4", OP_PUSH_INT, 0, OP_PUSH_INT, 4, true, OP_LT, 0, false, 4, GM_FUSED_INC_LOCAL_LOOP_LOCALS},
      {"i <= local 4", OP_PUSH_INT, 0, OP_PUSH_INT, 4, true, OP_LTE, 0, false, 5, GM_FUSED_INC_LOCAL_LOOP_LOCALS},
      {"i < local 2.5", OP_PUSH_INT, 0, OP_PUSH_FLOAT, FloatBits(2.5f), true, OP_LT, 0, false, 3,
       GM_FUSED_INC_LOCAL_LOOP_LOCALS},
      {"float counter < local 2", OP_PUSH_FLOAT, FloatBits(-0.5f), OP_PUSH_INT, 2, true, OP_LT, 0, false, 3,
       GM_FUSED_INC_LOCAL_LOOP_LOCALS},
      {"i < 5, tested after the increment", OP_PUSH_INT, 0, OP_PUSH_INT, 0, false, OP_LT, 5, true, 5,
       GM_FUSED_INC_LOCAL_LOOP_K},
      {"i != local 3, tested after the increment", OP_PUSH_INT, 0, OP_PUSH_INT, 3, true, OP_NEQ, 0, true, 3,
       GM_FUSED_INC_LOCAL_LOOP_LOCALS},
  };
  for (const LoopCase& c : cases) {
    for (const bool debugMode : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (debugMode ? ", stored in debug mode" : ", fused"));
      uint32_t inc = 0;
      gmMachine machine;
      gmFunctionObject* root = StoreRoot(&machine, LoopProgram(c, &inc), 3, 4, debugMode, {});
      ASSERT_NE(root, nullptr);
      EXPECT_EQ(root->GetCode()[inc], debugMode ? uint32_t(OP_GET_LOCAL) : c.expectedEnd);
      gmVariable result = gmVariable::Null();
      machine.RunFunction(root, gmVariable::Null(), nullptr, &result);
      EXPECT_EQ(machine.GetLog(), std::vector<std::string>{});
      ASSERT_EQ(result.m_type, GM_INT);
      EXPECT_EQ(result.m_int, c.expectedCount);
    }
  }
}

// Global reads remember where they found a name; machines that hold the
// same names in other places, or that come and go, still read their own.
TEST(FusedRuns, GlobalReadsInSeveralMachines) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    gmMachine a;
    gmMachine b;
    ASSERT_EQ(a.RunText("global x = 1; global y = 10;"), 0);
    ASSERT_EQ(b.RunText("for (i = 0; i < 50; i += 1) { globals()[\"g\" + i] = i; } global y = 20; global x = 2;"), 0);
    const char* sum = "global r = 0; for (i = 0; i < 20; i += 1) { r = r + x + y; }";
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(a.RunText(sum), 0);
      ASSERT_EQ(b.RunText(sum), 0);
      EXPECT_EQ(a.GetGlobal("r").m_int, 220);
      EXPECT_EQ(b.GetGlobal("r").m_int, 440);
    }
    ASSERT_EQ(a.RunText("global x = null; global r = 0; for (i = 0; i < 20; i += 1) { if (x) { r = r + 1; } }"), 0);
    EXPECT_EQ(a.GetGlobal("r").m_int, 0);
    EXPECT_EQ(a.GetLog(), std::vector<std::string>{});
    EXPECT_EQ(b.GetLog(), std::vector<std::string>{});
  }
}

}  // namespace
