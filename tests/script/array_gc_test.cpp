// Arrays and the incremental collector: elements stored while a cycle runs
// (the array may already be traced) stay alive, dropped arrays are freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/machine.h"
#include "script/standard_libs.h"

namespace {

std::vector<std::string>* g_lines = nullptr;
void Capture(gmMachine*, const char* a_text) {
  if (g_lines) g_lines->push_back(a_text);
}

std::vector<std::string> RunWithTorture(const char* a_script) {
  gmMachine machine;
  std::vector<std::string> lines;
  g_lines = &lines;
  machine.SetPrintCallback(Capture);
  gmRegisterStandardLibraries(&machine);
  machine.GetGC().SetTorture(true);
  EXPECT_EQ(machine.RunText(a_script), 0);
  for (int i = 0; i < 5000 && machine.GetNumThreads() > 0; ++i) machine.Advance(1);
  EXPECT_EQ(machine.GetNumThreads(), 0);
  for (const std::string& e : machine.GetLog()) ADD_FAILURE() << e;
  g_lines = nullptr;
  return lines;
}

TEST(ArrayCollector, ElementsStoredDuringACycleSurvive) {
  // Every yield lets the machine run one collector increment, so the stores
  // land in every phase of many cycles.
  const std::vector<std::string> lines = RunWithTorture(R"(
    a = array(40);
    for (i = 0; i < 40; i += 1) {
      a[i] = { v = i, s = "s" + i };
      yield();
    }
    b = array(0);
    for (i = 0; i < 10; i += 1) {
      b.Resize(i + 1);
      b[i] = array(1);
      b[i][0] = "e" + i;
      yield();
    }
    for (i = 0; i < 200; i += 1) { g = { i = i }; if (i % 10 == 0) { yield(); } }
    sum = 0;
    ok = 1;
    for (i = 0; i < 40; i += 1) { sum += a[i].v; if (a[i].s != "s" + i) { ok = 0; } }
    for (i = 0; i < 10; i += 1) { if (b[i][0] != "e" + i) { ok = 0; } }
    print(sum, ok);
  )");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "780 1 ");
}

TEST(ArrayCollector, DroppedArraysAreFreed) {
  gmMachine machine;
  gmRegisterStandardLibraries(&machine);
  machine.FullCollect();
  const size_t users = machine.GetHeap().LiveObjects(gmHeap::POOL_USER);
  const size_t before = machine.GetMemoryUsage();
  ASSERT_EQ(machine.RunText("for (i = 0; i < 50; i += 1) { a = array(100); a[0] = {}; } a = null;"), 0);
  machine.FullCollect();
  EXPECT_EQ(machine.GetHeap().LiveObjects(gmHeap::POOL_USER), users);
  EXPECT_LE(machine.GetMemoryUsage(), before);
  EXPECT_TRUE(machine.GetLog().empty());
}

}  // namespace
