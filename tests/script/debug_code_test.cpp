// Code stored while the machine is in debug mode is kept as compiled: no
// fused runs, so the debugger's hooks see every instruction on its own. It
// runs to the same results as fused code.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script/bytecode/opcodes.h"
#include "script/compiler/unit.h"
#include "script/function_builder.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

namespace {

using velm::bytecode::HasOperand;
using velm::bytecode::OP_COUNT;

// Read from the source tree (the tests run from its root).
const char* const kPrograms[] = {
    "tests/script/gm/machine/fused_runs.gm", "bench/gm/int_loop.gm",    "bench/gm/int_tables.gm",
    "bench/gm/fib.gm",                       "bench/gm/method_calls.gm", "bench/gm/particles_v2.gm",
    "tests/script/gm/machine/fused_stores.gm",
};

std::string ReadText(const char* a_path) {
  std::ifstream in(a_path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Words outside the instruction set at instruction starts, in a function and
// every function it references. The walk steps by the instruction set, so it
// is exact up to the first such word; one found is enough to tell.
int FusedWords(const gmFunctionObject* a_function, std::set<const gmFunctionObject*>* a_seen) {
  if (!a_seen->insert(a_function).second) return 0;
  int found = 0;
  const uint32_t* code = a_function->GetCode();
  const uint32_t words = a_function->GetCodeSize() / 4;
  for (uint32_t i = 0; i < words;) {
    if (code[i] >= OP_COUNT) {
      ++found;
      break;
    }
    i += HasOperand(code[i]) ? 2 : 1;
  }
  for (int r = 0; r < a_function->GetNumReferences(); ++r) {
    const gmObject* o = a_function->GetReference(r);
    if (o->GetType() == GM_FUNCTION) found += FusedWords(static_cast<const gmFunctionObject*>(o), a_seen);
  }
  return found;
}

// Stores one compiled unit (with debug information) in a machine.
int FusedWordsWhenStored(const std::string& a_text, bool a_debugMode) {
  velm::compiler::VectorLog log;
  velm::bytecode::CompiledUnit unit;
  EXPECT_EQ(velm::compiler::CompileText(a_text, true, &log, &unit), 0);
  gmMachine machine;
  machine.SetDebugMode(a_debugMode);
  gmFunctionObject* root = gmBuildFunctions(&machine, unit, true, 0);
  if (!root) {
    ADD_FAILURE() << "no root function";
    return -1;
  }
  std::set<const gmFunctionObject*> seen;
  return FusedWords(root, &seen);
}

TEST(DebugCode, CodeStoredInDebugModeHasNoFusedRuns) {
  for (const char* path : kPrograms) {
    const std::string text = ReadText(path);
    ASSERT_FALSE(text.empty()) << path << " (run from the source tree's root)";
    // The same code stored outside debug mode does have fused runs.
    EXPECT_GT(FusedWordsWhenStored(text, false), 0) << path;
    EXPECT_EQ(FusedWordsWhenStored(text, true), 0) << path;
  }
}

std::vector<std::string>* g_printed = nullptr;
void Capture(gmMachine*, const char* a_text) { g_printed->push_back(a_text); }

struct Outcome {
  std::vector<std::string> printed;
  std::vector<std::string> log;
};

Outcome RunProgram(const std::string& a_text, bool a_debugMode) {
  Outcome out;
  g_printed = &out.printed;
  gmMachine machine;
  machine.GetHooks().m_print = Capture;
  gmRegisterStandardLibraries(&machine);
  machine.SetDebugMode(a_debugMode);
  machine.RunText(a_text.c_str());
  for (int i = 0; i < 100 && machine.GetNumThreads() > 0; ++i) machine.Advance(16);
  out.log = machine.GetLog();
  g_printed = nullptr;
  return out;
}

TEST(DebugCode, UnfusedCodeRunsToTheSameResults) {
  const std::string runs = ReadText("tests/script/gm/machine/fused_runs.gm");
  const std::string stores = ReadText("tests/script/gm/machine/fused_stores.gm");
  const std::string storeErrors = ReadText("tests/script/gm/machine/fused_store_errors.gm");
  ASSERT_FALSE(runs.empty());
  ASSERT_FALSE(stores.empty());
  ASSERT_FALSE(storeErrors.empty());
  // A run-time error inside a loop that fused runs would take: its message
  // and call stack lines are the same (the location needs no line table).
  const std::string failing =
      "global f = function(t, n) {\n"
      "  s = 0;\n"
      "  for (i = 0; i < n; i = i + 1) { s = s + t[i] * 2; }\n"
      "  return s;\n"
      "};\n"
      "print(f({1, 2, 3}, 3));\n"
      "print(f({1, 2, \"x\"}, 3));\n";
  for (const std::string& text : {runs, stores, storeErrors, failing}) {
    const Outcome fused = RunProgram(text, false);
    const Outcome plain = RunProgram(text, true);
    EXPECT_FALSE(fused.printed.empty());
    EXPECT_EQ(plain.printed, fused.printed);
    // Debug mode adds source locations to error reports: compare the messages.
    ASSERT_EQ(plain.log.size(), fused.log.size());
    if (!fused.log.empty()) {
      EXPECT_EQ(plain.log[0], fused.log[0]);
    }
  }
  EXPECT_TRUE(RunProgram(runs, true).log.empty());
  EXPECT_FALSE(RunProgram(failing, true).log.empty());
}

}  // namespace
