// Concatenation chains ("a" + b + "c" + d) whose left side is a string are
// made as one string: the strings between are never made, and everything a
// script or a host can see is what the adds one by one give. Code stored in
// debug mode is kept as compiled, so it is the measure here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script/bytecode/function_info.h"
#include "script/bytecode/opcodes.h"
#include "script/compiler/unit.h"
#include "script/function_builder.h"
#include "script/fused_ops.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"
#include "script/operators.h"

namespace {

std::string ReadText(const std::string& a_path) {
  std::ifstream in(a_path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string>* g_printed = nullptr;
void Capture(gmMachine*, const char* a_text) { g_printed->push_back(a_text); }

struct Outcome {
  std::vector<std::string> printed;
  std::vector<std::string> log;
};

// Runs a program to its end (or 200 steps of 16 ms) with line information
// kept, so that error reports name their lines; a_setUp may change the
// machine first.
Outcome RunProgram(const std::string& a_text, bool a_debugMode, void (*a_setUp)(gmMachine*) = nullptr) {
  Outcome out;
  g_printed = &out.printed;
  gmMachine machine;
  machine.GetHooks().m_print = Capture;
  gmRegisterStandardLibraries(&machine);
  if (a_setUp) a_setUp(&machine);
  machine.SetKeepDebugInfo(true);
  machine.SetDebugMode(a_debugMode);
  machine.RunText(a_text.c_str(), nullptr, true, nullptr, "chain.gm");
  for (int i = 0; i < 200 && machine.GetNumThreads() > 0; ++i) machine.Advance(16);
  out.log = machine.GetLog();
  g_printed = nullptr;
  return out;
}

// Whether a function or one it references starts a concatenation chain.
bool HasChain(const gmFunctionObject* a_function, std::set<const gmFunctionObject*>* a_seen) {
  if (!a_seen->insert(a_function).second) return false;
  const uint32_t* code = a_function->GetCode();
  const uint32_t words = a_function->GetCodeSize() / 4;
  for (uint32_t i = 0; i < words; ++i) {
    if (code[i] == GM_FUSED_CONCAT_STRING || code[i] == GM_FUSED_CONCAT_LOCAL || code[i] == GM_FUSED_CONCAT_GLOBAL)
      return true;
  }
  for (int r = 0; r < a_function->GetNumReferences(); ++r) {
    const gmObject* o = a_function->GetReference(r);
    if (o->GetType() == GM_FUNCTION && HasChain(static_cast<const gmFunctionObject*>(o), a_seen)) return true;
  }
  return false;
}

// Whether the code a_text compiles to, stored in a fresh machine outside
// debug mode, starts a concatenation chain anywhere.
bool StoresAChain(const std::string& a_text) {
  velm::compiler::VectorLog log;
  velm::bytecode::CompiledUnit unit;
  if (velm::compiler::CompileText(a_text, false, &log, &unit) != 0) return false;
  gmMachine machine;
  const gmFunctionObject* root = gmBuildFunctions(&machine, unit, false, 0);
  if (!root) return false;
  std::set<const gmFunctionObject*> seen;
  return HasChain(root, &seen);
}

struct ChainCase {
  const char* name;
  const char* program;
  std::vector<std::string> printed;  // what print writes, one entry per call
  bool chain;                        // whether the root stores a chain
};

// Locals, globals and constants of each kind; the left side a string or not.
const ChainCase kCases[] = {
    {"ints", "i = 3; j = -7; print(\"name_\" + i + \"_\" + j);", {"name_3_-7 "}, true},
    {"int limits", "a = 0x7fffffff; b = 0x80000000; print(\"<\" + a + \",\" + b + \">\");",
     {"<2147483647,-2147483648> "}, true},
    {"constants", "print(\"c\" + 0 + 1 + 12 + -3);", {"c0112-3 "}, true},
    {"floats", "f = 1.5; print(\"f\" + f + \"|\" + 2.0 + \"|\" + 0.001);", {"f1.500000|2.000000|0.001000 "}, true},
    {"large and small floats", "a = 3.0e38; b = 0.0000001; print(\"x\" + a + \"/\" + b);",
     {"x300000000549775575777803994281145270272.000000/0.000000 "}, true},
    {"globals", "global g = \"G\"; global n = 5; print(g + \"-\" + n + \"-\" + g);", {"G-5-G "}, true},
    {"left side an int", "print(1 + 2 + \"x\" + 1 + 2);", {"3x12 "}, false},
    {"left side a local int", "i = 4; print(i + \"_\" + i + \"_\");", {"4_4_ "}, true},
    {"nested", "print(\"a\" + (\"b\" + 1 + 2) + (\"c\" + 3 + 4) + \"d\");", {"ab12c34d "}, true},
    // Operands read otherwise (push_null, a call) end a chain before its second add.
    {"null operand", "print(\"a\" + null + \"b\" + 1);", {"anullb1 "}, false},
    {"vector operand", "print(\"v\" + v2(1, 2) + \"w\" + 1);", {"vv2(1.000000, 2.000000)w1 "}, false},
    {"interned", "k = \"k\" + 1 + \"_\" + 2; print(k == \"k1_2\", k.Length());", {"1 4 "}, true},
    {"more operands than one run takes",
     "print(\"0\" + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + \"!\");",
     {"01234567891011121314151617! "}, true},
    {"table key", "t = {}; t[\"r\" + 3 + \"_\" + 4] = 9; print(t[\"r3_4\"]);", {"9 "}, true},
};

TEST(ConcatChains, ResultsAreThoseOfTheAddsOneByOne) {
  for (const ChainCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StoresAChain(c.program), c.chain);
    const Outcome fused = RunProgram(c.program, false);
    const Outcome plain = RunProgram(c.program, true);
    EXPECT_EQ(fused.printed, c.printed);
    EXPECT_EQ(plain.printed, c.printed);
    EXPECT_EQ(fused.log, std::vector<std::string>{});
  }
}

// Failures inside a chain, over several lines so that the reported line
// tells which add failed.
TEST(ConcatChains, ErrorsAreReportedAsByTheAdds) {
  const char* const programs[] = {
      "global f = function(a, t) {\n  x = \"a\" + a + \"-\"\n    + t\n    + \"b\";\n  return x;\n};\nprint(f(1, {}));\n",
      "global f = function(a) {\n  x = \"a\" + a + \"_\"\n    + f + 1;\n  return x;\n};\nprint(f(2.5));\n",
      "x = \"t\" + 1 + \"_\" + notSet + 2 + print;\nprint(x);\n",
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    EXPECT_TRUE(StoresAChain(program));
    const Outcome fused = RunProgram(program, false);
    const Outcome plain = RunProgram(program, true);
    ASSERT_FALSE(fused.log.empty());
    EXPECT_NE(fused.log[0].find("operator add undefined for type string and"), std::string::npos) << fused.log[0];
    EXPECT_EQ(fused.log, plain.log);
    EXPECT_EQ(fused.printed, plain.printed);
  }
}

void LimitTo40(gmMachine* a_machine) { a_machine->GetHeap().SetMaxStringLength(40); }

TEST(ConcatChains, TheLengthLimitFailsAsTheAddsDo) {
  // 40 characters are made; 41 fail at the add that passes the limit.
  const std::string fits = "a = \"0123456789\";\nprint((\"012345678\" + 9 + a + a + \"0\" + 8.0 + \"!\").Length());\n";
  const std::string over = "a = \"0123456789\";\nx = \"01234567\" + 88 + a\n  + a + a\n  + \"!\";\nprint(x);\n";
  const Outcome made = RunProgram(fits, false, LimitTo40);
  EXPECT_EQ(made.printed, std::vector<std::string>{"40 "});
  EXPECT_EQ(made.log, std::vector<std::string>{});
  const Outcome fused = RunProgram(over, false, LimitTo40);
  const Outcome plain = RunProgram(over, true, LimitTo40);
  ASSERT_FALSE(fused.log.empty());
  EXPECT_EQ(fused.log[0], "string too long\r\n");
  EXPECT_EQ(fused.log, plain.log);
  EXPECT_EQ(fused.printed, std::vector<std::string>{});
}

TEST(ConcatChains, TheStringsBetweenAreNeverMade) {
  const std::string program = "i = 71; j = 93; x = \"p\" + i + \"q\" + j + \"r\";";
  ASSERT_TRUE(StoresAChain(program));
  for (const bool debugMode : {false, true}) {
    SCOPED_TRACE(debugMode ? "stored in debug mode" : "fused");
    gmMachine machine;
    machine.SetDebugMode(debugMode);
    ASSERT_EQ(machine.RunText(program.c_str()), 0);
    EXPECT_NE(machine.GetHeap().FindString("p71q93r", 7), nullptr);
    // Made one add at a time, the partial texts are strings of their own
    // until a collection frees them; a chain never makes them.
    EXPECT_EQ(machine.GetHeap().FindString("p71q", 4) != nullptr, debugMode);
    EXPECT_EQ(machine.GetHeap().FindString("p71q93", 6) != nullptr, debugMode);
  }
}

// A host that gives strings an add of its own gets it called for every add.
void CountingAdd(gmThread*, gmVariable* a_operands) {
  const int left = a_operands[0].m_type == GM_INT ? a_operands[0].m_int : 100;
  a_operands[0] = gmVariable::Int(left + 1);
}
void CountStringAdds(gmMachine* a_machine) { a_machine->GetTypes().SetNativeOperator(GM_STRING, GM_OP_ADD, CountingAdd); }

TEST(ConcatChains, AHostsOwnStringAddIsCalled) {
  const std::string program = "i = 2; print(\"a\" + i + \"b\" + 3 + \"c\");";
  ASSERT_TRUE(StoresAChain(program));
  for (const bool debugMode : {false, true}) {
    const Outcome out = RunProgram(program, debugMode, CountStringAdds);
    // 100 + 1 for "a" + i, + 1 for that int + "b", + 3 as ints add, + 1 for
    // the int + "c".
    EXPECT_EQ(out.printed, std::vector<std::string>{"106 "}) << (debugMode ? "debug mode" : "fused");
  }
}

// A chain entered through a branch at its first word or at a word in its
// middle, with what the code before the branch left below: the words after
// the first are the instructions as compiled.
TEST(ConcatChains, EnteredAtTheStartOrInTheMiddle) {
  using namespace velm::bytecode;
  uint32_t halfBits;
  const float half = 0.5f;
  std::memcpy(&halfBits, &half, sizeof halfBits);
  // "p" + local 1 + "q" + local 1 + 0.5, stored in local 2; local 1 = 7.
  const std::vector<uint32_t> chain = {OP_PUSH_STRING, 1, OP_GET_LOCAL, 1, OP_ADD,        OP_PUSH_STRING, 2,
                                       OP_ADD,         OP_GET_LOCAL, 1, OP_ADD, OP_PUSH_FLOAT, halfBits, OP_ADD};
  const std::vector<uint32_t> none;
  const std::vector<uint32_t> text = {OP_GET_LOCAL, 0};  // "x"
  const std::vector<uint32_t> int40 = {OP_PUSH_INT, 40};
  struct Entry {
    std::vector<uint32_t> before;
    uint32_t entry;  // word of the chain the branch goes to
    const char* result;
  };
  const Entry entries[] = {
      {none, 0, "p7q70.500000"},  {text, 2, "x7q70.500000"},  {text, 5, "xq70.500000"},
      {int40, 5, "40q70.500000"}, {text, 8, "x70.500000"},    {text, 11, "x0.500000"},
  };
  for (const Entry& e : entries) {
    for (const bool debugMode : {false, true}) {
      SCOPED_TRACE("entered at word " + std::to_string(e.entry) + (debugMode ? ", stored in debug mode" : ", fused"));
      std::vector<uint32_t> code = {OP_PUSH_STRING, 0, OP_SET_LOCAL, 0, OP_PUSH_INT, 7, OP_SET_LOCAL, 1};
      code.insert(code.end(), e.before.begin(), e.before.end());
      const uint32_t start = uint32_t(code.size()) + 2;
      code.push_back(OP_BRANCH);
      code.push_back((start + e.entry) * 4);
      code.insert(code.end(), chain.begin(), chain.end());
      code.insert(code.end(), {OP_SET_LOCAL, 2, OP_GET_LOCAL, 2, OP_RETURN_VALUE});
      velm::bytecode::CompiledUnit unit;
      unit.strings = {"x", "p", "q"};
      FunctionInfo f;
      f.root = true;
      f.code = code;
      f.numLocals = 3;
      f.maxStack = 6;
      unit.functions.push_back(f);
      gmMachine machine;
      machine.SetDebugMode(debugMode);
      gmFunctionObject* root = gmBuildFunctions(&machine, unit, false, 0);
      ASSERT_NE(root, nullptr);
      // One run when stored outside debug mode, and only its first word changed.
      EXPECT_EQ(root->GetCode()[start], debugMode ? uint32_t(OP_PUSH_STRING) : uint32_t(GM_FUSED_CONCAT_STRING));
      for (uint32_t w = 2; w < chain.size(); ++w) {
        if (w != 6) EXPECT_EQ(root->GetCode()[start + w], chain[w]) << "word " << w;  // 6: a string, stored by reference
      }
      gmVariable result = gmVariable::Null();
      machine.RunFunction(root, gmVariable::Null(), nullptr, &result);
      EXPECT_EQ(machine.GetLog(), std::vector<std::string>{});
      ASSERT_EQ(result.m_type, GM_STRING);
      EXPECT_STREQ(result.GetStringObject()->GetString(), e.result);
    }
  }
}

// Every script test, run fused and kept as compiled: the same output and
// the same log, line numbers included. Scripts that need gm run's options,
// their own environment, the file system or the clock are left out.
TEST(ConcatChains, ScriptTestsRunAlikeUnfused) {
  const std::filesystem::path root = "tests/script/gm";
  ASSERT_TRUE(std::filesystem::is_directory(root)) << "run from the source tree's root";
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.path().extension() == ".gm") paths.push_back(e.path().string());
  }
  std::sort(paths.begin(), paths.end());
  const std::set<std::string> skippedFolders = {"system", "host"};
  int compared = 0, withChains = 0;
  for (const std::string& path : paths) {
    const std::string text = ReadText(path);
    const std::string folder = std::filesystem::path(path).parent_path().filename().string();
    if (skippedFolders.count(folder) || text.find("//args") != std::string::npos ||
        text.find("//env") != std::string::npos || text.find("//scratch") != std::string::npos ||
        text.find("//notorture") != std::string::npos || text.find("random") != std::string::npos ||
        text.find("time") != std::string::npos)
      continue;
    SCOPED_TRACE(path);
    const Outcome fused = RunProgram(text, false);
    const Outcome plain = RunProgram(text, true);
    EXPECT_EQ(fused.printed, plain.printed);
    EXPECT_EQ(fused.log, plain.log);
    ++compared;
    if (StoresAChain(text)) ++withChains;
  }
  EXPECT_GT(compared, 20);
  EXPECT_GT(withChains, 3);
}

}  // namespace
