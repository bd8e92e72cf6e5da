// Hooks belong to one machine: what one machine's embedder or debug session
// installs is never called for another machine's threads, prints or events.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "script/lib/standard_libs.h"
#include "script/machine.h"

namespace {

struct Record {
  std::vector<std::string> printed;
  int events[4] = {};
  int rootScans = 0;
  std::map<int, int> lineHits;  // source line -> times the line hook ran there
  int calls = 0;
  int returns = 0;
};
std::map<const gmMachine*, Record> g_records;

void RecordPrint(gmMachine* a_machine, const char* a_text) { g_records[a_machine].printed.push_back(a_text); }

bool RecordEvent(gmMachine* a_machine, int a_event, gmThread*) {
  if (a_event >= 0 && a_event < 4) ++g_records[a_machine].events[a_event];
  return false;
}

void RecordRootScan(gmMachine* a_machine, gmGarbageCollector*, void* a_user) {
  ++g_records[a_machine].rootScans;
  ++*static_cast<int*>(a_user);
}

// The source line of the instruction a stopped thread is at.
int CurrentLine(gmThread* a_thread) {
  const gmFunctionObject* f = a_thread->GetFunctionObject();
  if (!f || !a_thread->m_instruction) return 0;
  const ptrdiff_t words = a_thread->m_instruction - f->GetCode();
  return f->LineAt(uint32_t(words - 1) * 4);
}

bool CountLine(gmThread* a_thread) {
  ++g_records[a_thread->GetMachine()].lineHits[CurrentLine(a_thread)];
  return false;
}
bool CountCall(gmThread* a_thread) {
  ++g_records[a_thread->GetMachine()].calls;
  return false;
}
bool CountReturn(gmThread* a_thread) {
  ++g_records[a_thread->GetMachine()].returns;
  return false;
}
bool StoppedByFlag8(gmThread* a_thread) { return (a_thread->m_debugFlags & 8) != 0; }

void RunToEnd(gmMachine& a_machine) {
  for (int i = 0; i < 100 && a_machine.GetNumThreads() > 0; ++i) a_machine.Advance(16);
}

struct MachineHooks : ::testing::Test {
  void SetUp() override { g_records.clear(); }
};

TEST_F(MachineHooks, EmbedderHooksAreEachMachinesOwn) {
  gmMachine a, b;
  a.GetHooks().m_print = RecordPrint;
  a.GetHooks().m_machineCallback = RecordEvent;
  b.GetHooks().m_print = RecordPrint;
  int aScans = 0, bScans = 0;
  a.GetHooks().m_rootScan = RecordRootScan;
  a.GetHooks().m_rootScanUser = &aScans;
  b.GetHooks().m_rootScan = RecordRootScan;
  b.GetHooks().m_rootScanUser = &bScans;

  ASSERT_EQ(a.RunText("thread(function() { yield(); print(\"a thread\"); }); print(\"a\");"), 0);
  // b's run-time error and threads reach no callback: b has none.
  ASSERT_EQ(b.RunText("thread(function() { print(\"b thread\"); }); x = 1 + {};"), 0);
  RunToEnd(a);
  RunToEnd(b);
  EXPECT_EQ(g_records[&a].printed, (std::vector<std::string>{"a ", "a thread "}));
  EXPECT_EQ(g_records[&b].printed, (std::vector<std::string>{"b thread "}));
  EXPECT_EQ(g_records[&a].events[GM_MACHINE_THREAD_CREATE], 2);
  EXPECT_EQ(g_records[&a].events[GM_MACHINE_THREAD_DESTROY], 2);
  EXPECT_EQ(g_records[&a].events[GM_MACHINE_EXCEPTION], 0);
  for (int e : g_records[&b].events) EXPECT_EQ(e, 0);
  EXPECT_FALSE(b.GetLog().empty());  // the error itself was logged

  // A collection scans the roots of its own machine only.
  const int aBefore = aScans, bBefore = bScans;
  a.FullCollect();
  EXPECT_GT(aScans, aBefore);
  EXPECT_EQ(bScans, bBefore);
  EXPECT_EQ(g_records[&a].rootScans, aScans);
  EXPECT_EQ(g_records[&b].rootScans, bScans);
}

TEST_F(MachineHooks, ResetKeepsTheEmbeddersHooksAndDropsTheArrayType) {
  gmMachine m;
  m.GetHooks().m_print = RecordPrint;
  gmRegisterStandardLibraries(&m);
  EXPECT_GE(m.GetArrayHooks().m_type, int(GM_USER));
  EXPECT_NE(m.GetArrayHooks().m_length, nullptr);
  m.Reset();
  EXPECT_EQ(m.GetArrayHooks().m_type, -1);
  EXPECT_EQ(m.GetArrayHooks().m_length, nullptr);
  ASSERT_EQ(m.RunText("print(\"after reset\");"), 0);
  EXPECT_EQ(g_records[&m].printed, (std::vector<std::string>{"after reset "}));
  // Registered again, "a[] = v" reads the array's length once more (the
  // write beyond the end is then ignored).
  gmRegisterStandardLibraries(&m);
  ASSERT_EQ(m.RunText("x = array(3); x[] = 5; print(x.Size());"), 0);
  EXPECT_TRUE(m.GetLog().empty());
  EXPECT_EQ(g_records[&m].printed, (std::vector<std::string>{"after reset ", "3 "}));
}

// Line numbers matter: the body lines of both loops are counted.
const char* const kLoops =
    "total = 0;\n"                                   // 1
    "for (i = 0; i < 4; i = i + 1) {\n"              // 2
    "  total = total + i;\n"                         // 3
    "  j = i * 2;\n"                                 // 4
    "  k = j + 1;\n"                                 // 5
    "}\n"                                            // 6
    "n = 0;\n"                                       // 7
    "while (n < 3) {\n"                              // 8
    "  n = n + 1;\n"                                 // 9
    "  total = total + n;\n"                         // 10
    "}\n"                                            // 11
    "print(total);\n";                               // 12

TEST_F(MachineHooks, TheLineHookSeesEveryLineOfALoopBodyOnEveryIteration) {
  gmMachine a, b;
  for (gmMachine* m : {&a, &b}) {
    m->GetHooks().m_print = RecordPrint;
    m->SetDebugMode(true);
  }
  a.GetDebugHooks().m_line = CountLine;  // b runs the same code with no hooks
  ASSERT_EQ(a.RunText(kLoops), 0);
  ASSERT_EQ(b.RunText(kLoops), 0);
  const std::map<int, int>& hits = g_records[&a].lineHits;
  for (int line : {3, 4, 5}) EXPECT_EQ(hits.count(line) ? hits.at(line) : 0, 4) << line;
  for (int line : {9, 10}) EXPECT_EQ(hits.count(line) ? hits.at(line) : 0, 3) << line;
  for (int line : {1, 7, 12}) EXPECT_EQ(hits.count(line) ? hits.at(line) : 0, 1) << line;
  EXPECT_EQ(hits.count(0), 0u);  // every stop is at a line the function knows
  EXPECT_TRUE(g_records[&b].lineHits.empty());
  EXPECT_EQ(g_records[&a].printed, (std::vector<std::string>{"12 "}));
  EXPECT_EQ(g_records[&b].printed, (std::vector<std::string>{"12 "}));

  // Without debug mode the hook is not called.
  a.SetDebugMode(false);
  g_records[&a].lineHits.clear();
  ASSERT_EQ(a.RunText(kLoops), 0);
  EXPECT_TRUE(g_records[&a].lineHits.empty());
}

TEST_F(MachineHooks, CallReturnAndIsStoppedHooksAreAsked) {
  gmMachine m;
  m.SetDebugMode(true);
  m.GetDebugHooks().m_call = CountCall;
  m.GetDebugHooks().m_return = CountReturn;
  m.GetDebugHooks().m_isStopped = StoppedByFlag8;
  m.GetHooks().m_print = RecordPrint;
  int id = 0;
  ASSERT_EQ(m.RunText("f = function() { return 1; }; f(); print(f());", &id, false), 0);
  gmThread* t = m.LookupThread(id);
  ASSERT_NE(t, nullptr);
  // Stopped by the debugger: the pass skips it.
  t->m_debugFlags = 8;
  m.Advance(16);
  EXPECT_EQ(m.LookupThread(id), t);
  EXPECT_TRUE(g_records[&m].printed.empty());
  EXPECT_EQ(g_records[&m].calls, 0);
  // Stepping: the root call and two calls of f, and two returns into a caller.
  t->m_debugFlags = 1;
  m.Advance(16);
  EXPECT_EQ(m.LookupThread(id), nullptr);
  EXPECT_EQ(g_records[&m].printed, (std::vector<std::string>{"1 "}));
  EXPECT_EQ(g_records[&m].calls, 3);
  EXPECT_EQ(g_records[&m].returns, 2);
}

}  // namespace
