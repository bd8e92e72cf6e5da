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

}  // namespace
