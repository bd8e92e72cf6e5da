// Arrays and the incremental collector: elements stored while a cycle runs
// (the array may already be traced) stay alive, dropped arrays are freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/machine.h"
#include "script/lib/standard_libs.h"

namespace {

std::vector<std::string>* g_lines = nullptr;
void Capture(gmMachine*, const char* a_text) {
  if (g_lines) g_lines->push_back(a_text);
}

// Runs a script with the collector always busy: either torture mode, or
// incremental cycles with a tiny work budget so that marking spans many
// thread runs.
std::vector<std::string> RunCollecting(const char* a_script, bool a_torture, int a_maxRuns = 5000) {
  gmMachine machine;
  std::vector<std::string> lines;
  g_lines = &lines;
  machine.GetHooks().m_print = Capture;
  gmRegisterStandardLibraries(&machine);
  gmGarbageCollector& gc = machine.GetGC();
  if (a_torture) {
    gc.SetTorture(true);
  } else {
    gc.SetAutoAdjust(false);
    gc.SetDesiredSoft(1);  // always above the soft limit: a cycle is always running
    gc.SetDesiredHard(1 << 30);  // never above the hard one: no full collections
    gc.SetWorkPerIncrement(10);
    gc.SetDestructPerIncrement(10);
  }
  EXPECT_EQ(machine.RunText(a_script), 0);
  for (int i = 0; i < a_maxRuns && machine.GetNumThreads() > 0; ++i) machine.Advance(1);
  EXPECT_EQ(machine.GetNumThreads(), 0);
  if (!a_torture) {
    EXPECT_GE(gc.GetIncrementalCycles(), 3) << "the script should span several cycles";
  }
  EXPECT_EQ(gc.GetFullCollections(), 0);
  for (const std::string& e : machine.GetLog()) ADD_FAILURE() << e;
  g_lines = nullptr;
  return lines;
}

TEST(ArrayCollector, ElementsStoredDuringACycleSurvive) {
  // Every yield lets the machine run one collector increment, so the stores
  // land in every phase of many cycles.
  const std::vector<std::string> lines = RunCollecting(R"(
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
  )", true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "780 1 ");
}

// The collector marks what was reachable when its cycle began; stacks are
// scanned once, at its start. A value a thread takes out of an array that is
// not traced yet, just before the array lets go of it (overwrite, shrink,
// shift, move), must survive. Each case is tried at every phase of a cycle.
TEST(ArrayCollector, ValuesTakenOutBeforeTheArrayWasTracedSurvive) {
  const std::vector<std::string> lines = RunCollecting(R"(
    global a = null;
    global fill = function() {
      global a = array(4);
      for (i = 0; i < 4; i += 1) { a[i] = { v = i }; }
    };
    global wait = function(n) { for (w = 0; w < n; w += 1) { yield(); } };
    global lost = 0;
    global try = function(k, op) {
      fill();
      wait(k);
      if (op == 0) { x = a[0]; a[0] = null; }
      if (op == 1) { x = a[0]; a.Resize(0); }
      if (op == 2) { x = a[0]; a.Shift(-1); }
      if (op == 3) { x = a[3]; a.Shift(1); }
      if (op == 4) { x = a[0]; a.Move(0, 1, 3); }
      global a = null;
      wait(100);
      if (typeName(x) != "table" or x.v != select(op == 3, 3, 0)) { global lost = lost + 1; }
    };
    for (op = 0; op < 5; op += 1) {
      for (k = 0; k < 50; k += 1) { try(k, op); }
    }
    print("lost", lost);
  )", false, 200000);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "lost 0 ");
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
