// Fused runs entered at their first word and, through a branch, at a word in
// their middle: the original words after the first still run as themselves.
// Each case runs stored as usual (fused) and stored in debug mode (as
// compiled), and both give the expected result.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "script/bytecode/function_info.h"
#include "script/bytecode/opcodes.h"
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

void Check(const RunCase& a_case, bool a_debugMode) {
  SCOPED_TRACE(std::string(a_case.name) + " entered at word " + std::to_string(a_case.entry) +
               (a_debugMode ? ", stored in debug mode" : ", fused"));
  CompiledUnit unit;
  unit.strings.push_back("seed");
  FunctionInfo f;
  f.root = true;
  uint32_t runStart = 0;
  f.code = Program(a_case, &runStart);
  f.numLocals = 4;
  f.maxStack = 8;
  unit.functions.push_back(f);
  gmMachine machine;
  machine.SetDebugMode(a_debugMode);
  gmFunctionObject* root = gmBuildFunctions(&machine, unit, false, 0);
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
      {"get_local, get_local, get_local, get_local, getind", update, none, 0, 10},
      {"get_local, get_local, get_local, get_local, getind", update, tableKey7, 4, 9},
      {"get_local, get_local, get_local, get_local, getind", update, tableKey7TableKey2, 8, 9},
  };
  for (const RunCase& c : cases) {
    Check(c, false);
    Check(c, true);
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
