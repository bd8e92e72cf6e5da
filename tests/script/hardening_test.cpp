// Hostile and unusual uses of the machine from the host's side: a compiled
// library's first run, sizes beyond what can be represented, nested runs
// through native code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/bytecode/gml0.h"
#include "script/compiler/unit.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

namespace {

std::vector<std::string> g_printed;
void Capture(gmMachine*, const char* a_text) { g_printed.push_back(a_text); }

struct HardeningFixture : ::testing::Test {
  gmMachine m;
  void SetUp() override {
    g_printed.clear();
    m.GetHooks().m_print = Capture;
    gmRegisterStandardLibraries(&m);
  }
  std::string LogText() const {
    std::string all;
    for (const std::string& e : m.GetLog()) all += e;
    return all;
  }
  std::vector<uint8_t> Library(const char* a_text) {
    velm::compiler::VectorLog log;
    velm::bytecode::CompiledUnit unit;
    EXPECT_EQ(velm::compiler::CompileText(a_text, false, &log, &unit), 0);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(velm::bytecode::WriteLibrary(unit, false, std::string(), &bytes));
    return bytes;
  }
};

// A library's first run collects as the same program run from source does:
// only loading holds collection off.
TEST_F(HardeningFixture, LibraryFirstRunCollectsLikeSource) {
  const char* program =
      "sysSetDesiredMemoryUsageAuto(0);\n"
      "sysSetDesiredMemoryUsageHard(400000);\n"
      "sysSetDesiredMemoryUsageSoft(300000);\n"
      "peak = 0;\n"
      "for (i = 0; i < 30000; i += 1) {\n"
      "  t = {i, \"s\" + i};\n"
      "  if (i % 100 == 0) { sysCollectGarbage(); }\n"
      "  if (sysGetMemoryUsage() > peak) { peak = sysGetMemoryUsage(); }\n"
      "}\n"
      "print(sysCollectGarbage(1), peak < 1000000);\n";
  ASSERT_EQ(m.RunText(program), 0);
  const std::vector<std::string> fromSource = g_printed;
  EXPECT_EQ(fromSource, std::vector<std::string>({"1 1 "})) << LogText();

  gmMachine lib;
  lib.GetHooks().m_print = Capture;
  gmRegisterStandardLibraries(&lib);
  g_printed.clear();
  const std::vector<uint8_t> bytes = Library(program);
  ASSERT_TRUE(lib.RunLibrary(bytes.data(), bytes.size()));
  EXPECT_EQ(g_printed, fromSource);
  EXPECT_TRUE(lib.GetGC().IsEnabled());
}

// An allocation that cannot be made, or a size that cannot be represented,
// fails the thread that asked with a message and its call stack; the machine
// and its other threads go on. The limits are lowered so that each case is
// reached cheaply.
TEST_F(HardeningFixture, SizesPastTheLimitsFailOnlyTheirThread) {
  struct Case {
    const char* name;
    void (*limit)(gmMachine* a_machine);
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"doubled string", [](gmMachine* a) { a->GetHeap().SetMaxStringLength(1 << 16); },
       "global grow = function() { s = \"x\"; for (i = 0; i < 40; i += 1) { s = s + s; } };\n"
       "grow();\nprint(\"not reached\");\n",
       "string too long"},
      {"format past the length", [](gmMachine* a) { a->GetHeap().SetMaxStringLength(100); },
       "s = \"0123456789\"; s = s + s + s + s + s + s + s + s;\n"
       "print(format(\"%s%s\", s, s));\n",
       "string too long"},
      {"path past the length", [](gmMachine* a) { a->GetHeap().SetMaxStringLength(100); },
       "s = \"0123456789\"; s = s + s + s + s + s + s + s + s;\n"
       "print(s.AppendPath(s));\n",
       "string too long"},
      {"tables past the object range",
       [](gmMachine* a) { a->GetHeap().SetMaxSlabs(a->GetHeap().SlabsUsed() + 32); },
       "t = {};\nfor (i = 0; ; i += 1) { t[i] = {}; }\n", "out of memory"},
      {"strings past the object range",
       [](gmMachine* a) { a->GetHeap().SetMaxSlabs(a->GetHeap().SlabsUsed() + 32); },
       "t = {};\nfor (i = 0; ; i += 1) { t[i] = \"s\" + i; }\n", "out of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmMachine machine;
    machine.GetHooks().m_print = Capture;
    gmRegisterStandardLibraries(&machine);
    g_printed.clear();
    // Another thread, waiting while the failing one runs.
    ASSERT_EQ(machine.RunText("thread(function() { sleep(0.05); print(\"other thread\"); });"), 0);
    c.limit(&machine);
    ASSERT_EQ(machine.RunText(c.text), 0);
    std::string log;
    for (const std::string& e : machine.GetLog()) log += e;
    machine.ClearLog();
    EXPECT_EQ(log.rfind(c.message, 0), 0u) << log;
    EXPECT_NE(log.find("callstack.."), std::string::npos) << log;
    EXPECT_TRUE(g_printed.empty());
    // The dead thread's garbage goes; the machine runs on.
    machine.FullCollect();
    ASSERT_EQ(machine.RunText("t = {}; t[1] = \"still\" + 1; print(t[1]);"), 0);
    for (int i = 0; i < 10; ++i) machine.Advance(16);
    EXPECT_EQ(g_printed, std::vector<std::string>({"still1 ", "other thread "}));
    EXPECT_TRUE(machine.GetLog().empty());
  }
}

}  // namespace
