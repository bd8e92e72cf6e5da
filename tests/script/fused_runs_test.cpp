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
  std::vector<uint32_t> run;   // the run's words; local 0 holds 5, local 1 holds 2
  std::vector<int32_t> below;  // ints pushed before the run is entered
  uint32_t entry;              // word of the run the branch goes to (0: its start)
  std::optional<int32_t> result;  // local 2 afterwards (null when empty)
};

// A root function: locals 0 = 5, 1 = 2, global "seed" = 2, the pushes, a
// branch to the entry word, the run, then return local 2. The run starts at
// *a_runStart (words).
std::vector<uint32_t> Program(const RunCase& a_case, uint32_t* a_runStart) {
  std::vector<uint32_t> code = {OP_PUSH_INT, 5, OP_SET_LOCAL, 0, OP_PUSH_INT, 2, OP_SET_LOCAL, 1,
                                OP_PUSH_INT, 2, OP_SET_GLOBAL, 0};
  for (int32_t v : a_case.below) {
    code.push_back(OP_PUSH_INT);
    code.push_back(uint32_t(v));
  }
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
  f.numLocals = 3;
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
  const RunCase cases[] = {
      {"get_local, get_local, sub, set_local", localsOpSet, {}, 0, 3},
      {"get_local, get_local, sub, set_local", localsOpSet, {40}, 2, 38},
      {"get_local, get_local, sub, set_local", localsOpSet, {40, 3}, 4, 37},
      {"get_local, push_int, mul, set_local", localIntOpSet, {}, 0, 35},
      {"get_local, push_int, mul, set_local", localIntOpSet, {40}, 2, 280},
      {"get_local, push_int, mul, set_local", localIntOpSet, {40, 3}, 4, 120},
      {"get_local, push_int1, sub, set_local", localOneOpSet, {}, 0, 4},
      {"get_local, push_int1, sub, set_local", localOneOpSet, {40}, 2, 39},
      {"get_local, push_int1, sub, set_local", localOneOpSet, {40, 3}, 3, 37},
      {"push_int, mod, set_local", intOpSet, {40}, 0, 5},
      {"push_int, mod, set_local", intOpSet, {40, 3}, 2, 1},
      {"push_int, mod, set_local", intOpSet, {40}, 3, 40},
      {"push_int1, add, set_local", oneOpSet, {40}, 0, 41},
      {"push_int1, add, set_local", oneOpSet, {40, 3}, 1, 43},
      {"get_local, sub", localOp, {40}, 0, 38},
      {"get_local, sub", localOp, {40, 3}, 2, 37},
      {"get_local, return_value", returnLocal, {}, 0, 5},
      {"get_local, return_value", returnLocal, {40}, 2, 40},
      {"push_null, get_global", nullGlobal, {}, 0, std::nullopt},
      {"push_null, get_global", nullGlobal, {40}, 1, 40},
  };
  for (const RunCase& c : cases) {
    Check(c, false);
    Check(c, true);
  }
}

}  // namespace
