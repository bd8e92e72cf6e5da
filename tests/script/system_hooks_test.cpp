// "DoFile" and "SaveTableToFile" go through the embedder's file operations on
// the machine; the system library passes them a path with slashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/machine.h"
#include "script/lib/standard_libs.h"
#include "script/table_object.h"

namespace {

// Runs scripts that call system.SaveTableToFile and system.DoFile against fake file hooks. The
// fakes record their arguments in these globals and return g_result, which the script prints, so a
// test installs its fake and sets g_result before Run and reads the globals afterwards.
std::vector<std::string> g_printed;
std::string g_path;
gmTableObject* g_table = nullptr;
int g_result = 0;

void Capture(gmMachine*, const char* a_text) { g_printed.push_back(a_text); }

int FakeRun(gmMachine*, const char* a_path) {
  g_path = a_path;
  return g_result;
}

int FakeSave(gmMachine*, gmTableObject* a_table, const char* a_path) {
  g_path = a_path;
  g_table = a_table;
  return g_result;
}

struct SystemHooks : ::testing::Test {
  gmMachine machine;
  // g_result is not reset here, so a test that installs a fake sets it first.
  SystemHooks() {
    g_printed.clear();
    g_path.clear();
    g_table = nullptr;
    machine.GetHooks().m_print = Capture;
    gmRegisterStandardLibraries(&machine);
  }
  void Run(const char* a_text) {
    ASSERT_EQ(machine.RunText(a_text), 0);
    // Steps threads still alive after RunText; the limit of ten keeps one that never ends from
    // hanging the test.
    for (int i = 0; i < 10 && machine.GetNumThreads() > 0; ++i) machine.Advance(16);
  }
};

TEST_F(SystemHooks, SaveTableToFileGivesTheWritersResult) {
  machine.GetHooks().m_saveTableToFile = FakeSave;
  g_result = 7;
  // After C++ escaping the script holds dir\out.gm with a single backslash, and the hook receives
  // dir/out.gm.
  Run("global t = { a = 1 }; print(system.SaveTableToFile(t, `dir\\out.gm`), typeName(t));");
  EXPECT_TRUE(machine.GetLog().empty());
  ASSERT_EQ(g_printed.size(), 1u);
  EXPECT_EQ(g_printed[0], "7 table ");
  EXPECT_EQ(g_path, "dir/out.gm");
  ASSERT_NE(g_table, nullptr);
  gmVariable t = machine.GetGlobal("t");
  // Comparing pointers shows that the hook got the script's own table, not a copy.
  EXPECT_EQ(g_table, t.GetTableObject());
}

TEST_F(SystemHooks, SaveTableToFileWithoutAWriterWritesNothing) {
  Run("print(system.SaveTableToFile({}, \"x.gm\"));");
  EXPECT_TRUE(machine.GetLog().empty());
  ASSERT_EQ(g_printed.size(), 1u);
  EXPECT_EQ(g_printed[0], "0 ");
  EXPECT_TRUE(g_path.empty());
}

TEST_F(SystemHooks, DoFileGivesTheNewThreadsId) {
  machine.GetHooks().m_runScriptFile = FakeRun;
  g_result = 42;
  Run("print(system.DoFile(`a\\b.gm`), system.DoFile(\"c.gm\", 1));");
  EXPECT_TRUE(machine.GetLog().empty());
  ASSERT_EQ(g_printed.size(), 1u);
  EXPECT_EQ(g_printed[0], "42 42 ");
  // Each call overwrites g_path, so only the second path is left.
  EXPECT_EQ(g_path, "c.gm");
}

TEST_F(SystemHooks, DoFileFailsWhenNothingRan) {
  machine.GetHooks().m_runScriptFile = FakeRun;
  g_result = 0;
  // A result of 0 raises an error that ends the script before its print.
  Run("system.DoFile(\"missing.gm\"); print(\"not reached\");");
  EXPECT_TRUE(g_printed.empty());
  EXPECT_EQ(g_path, "missing.gm");
  ASSERT_FALSE(machine.GetLog().empty());
  // rfind from position 0 can match only at the start, making this a prefix test.
  EXPECT_EQ(machine.GetLog()[0].rfind("\r\nunknown(", 0), 0u) << machine.GetLog()[0];
}

}  // namespace
