// Interrupting a running thread from outside (another thread, as a signal
// handler or a timer would) and the run time limit: the thread fails with a
// run-time error naming where it stopped, and the machine goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "script/machine.h"
#include "script/run_error.h"

namespace {

std::string Joined(const gmMachine& m) {
  std::string all;
  for (const std::string& e : m.GetLog()) all += e;
  return all;
}

// Asks for an interrupt once a thread of `m` runs; the scripts below can end
// only through it, so how soon it comes does not matter. Gives up when the
// scope ends first (a text that did not compile runs nothing).
class Interrupter {
 public:
  explicit Interrupter(gmMachine& a_machine)
      : m_thread([this, &a_machine] {
          while (!a_machine.IsExecuting())
            if (m_done) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          a_machine.RequestInterrupt();
        }) {}
  ~Interrupter() {
    m_done = true;
    m_thread.join();
  }

 private:
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

const std::string kInterrupted = std::string(GM_ERROR_INTERRUPTED) + "\r\n";

// Every kind of loop end a spinning script may pass, fused or not, and calls;
// in debug mode the report names the line (without, the line is not known).
TEST(Interrupt, EverySpinningLoopStopsWithAnErrorNamingItsLine) {
  struct Case {
    const char* name;
    const char* text;  // the loop is on line 3
    // Where the report names line 3: the failing line, or (when it stopped
    // inside a function called there) the caller's entry in the call stack.
    const char* where = "(3) : ";
  };
  const Case cases[] = {
      {"while", "global x = 1;\n\nwhile (x) {}\n"},
      {"for ever", "global x = 1;\n\nfor (;;) { x = x + 1; }\n"},
      {"dowhile", "global x = 1;\n\ndowhile (x) { x = x; }\n"},
      {"fused loop end, test against a constant", "x = 1;\n\nfor (i = 0; i < 10; i += 1) { if (i == 5) { i = 0; } }\n"},
      {"fused loop end, test against a local", "n = 10;\n\nfor (i = 0; i < n; i += 1) { if (i == 5) { i = 0; } }\n"},
      {"fused increment and branch", "n = 1;\n\nfor (i = 0; n > 0; i += 1) {}\n"},
      {"loop of calls", "f = function() { return 1; };\n\nwhile (f()) {}\n", "3: __main"},
      {"nested inner loop", "x = 1;\n\nwhile (x) { for (i = 0; i < 100; i += 1) { x = 1; } }\n"},
  };
  for (bool debug : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (debug ? " (debug mode)" : ""));
      gmMachine m;
      m.SetDebugMode(debug);
      int id = 0;
      {
        Interrupter interrupter(m);
        ASSERT_EQ(m.RunText(c.text, &id), 0) << Joined(m);
      }
      EXPECT_EQ(m.LookupThread(id), nullptr);  // the thread ended
      const std::string log = Joined(m);
      ASSERT_FALSE(m.GetLog().empty());
      EXPECT_EQ(m.GetLog().front(), kInterrupted);
      if (debug) {
        EXPECT_NE(log.find(c.where), std::string::npos) << log;
      }
      EXPECT_NE(log.find("callstack.."), std::string::npos) << log;
      // The machine runs the next text as ever.
      m.ClearLog();
      ASSERT_EQ(m.RunText("global y = 2 + 3;"), 0);
      EXPECT_EQ(m.GetGlobal("y").m_int, 5);
      EXPECT_TRUE(m.GetLog().empty()) << Joined(m);
    }
  }
}

TEST(Interrupt, StopsOnlyTheRunningThreadAndTheOthersGoOn) {
  gmMachine m;
  m.SetDebugMode(true);
  ASSERT_EQ(m.RunText("global count = 0; thread(function() { while (1) { global count; count = count + 1; yield(); } });"), 0);
  m.Advance(1);
  ASSERT_EQ(m.GetGlobal("count").m_int, 1);
  int id = 0;
  {
    Interrupter interrupter(m);
    ASSERT_EQ(m.RunText("f = function() {\n  while (1) {}\n};\nf();\n", &id), 0);
  }
  EXPECT_EQ(m.LookupThread(id), nullptr);
  const std::string log = Joined(m);
  EXPECT_EQ(m.GetLog().front(), kInterrupted);
  EXPECT_NE(log.find("(2) : "), std::string::npos) << log;  // inside f, where it spun
  m.ClearLog();
  m.Advance(1);
  m.Advance(1);
  EXPECT_EQ(m.GetGlobal("count").m_int, 3);
  EXPECT_TRUE(m.GetLog().empty()) << Joined(m);
}

TEST(Interrupt, RunTimeLimitStopsALongRunAndSparesShortOnes) {
  gmMachine m;
  m.SetDebugMode(true);
  m.SetRunTimeLimit(30);
  EXPECT_EQ(m.GetRunTimeLimit(), 30);
  // A short run under the limit, many times over: each run counts anew.
  for (int k = 0; k < 20; ++k) {
    ASSERT_EQ(m.RunText("global x = 0; for (i = 0; i < 1000; i += 1) { x += i; }"), 0);
    EXPECT_EQ(m.GetGlobal("x").m_int, 499500);
  }
  EXPECT_TRUE(m.GetLog().empty()) << Joined(m);
  int id = 0;
  ASSERT_EQ(m.RunText("global x = 1;\nwhile (x) {}\n", &id), 0);
  EXPECT_EQ(m.LookupThread(id), nullptr);
  ASSERT_FALSE(m.GetLog().empty());
  EXPECT_EQ(m.GetLog().front(), "script ran longer than 30 ms\r\n");
  EXPECT_NE(Joined(m).find("(2) : "), std::string::npos) << Joined(m);
  // Off again: a negative limit is no limit.
  m.SetRunTimeLimit(-5);
  EXPECT_EQ(m.GetRunTimeLimit(), 0);
}

TEST(Interrupt, ADebuggerMayBreakInsteadAndResumeWhereItStopped) {
  gmMachine m;
  m.SetDebugMode(true);
  static std::atomic<int> breaks{0};
  breaks = 0;
  m.GetDebugHooks().m_interrupt = [](gmThread*) {
    ++breaks;
    return true;
  };
  int id = 0;
  {
    Interrupter interrupter(m);
    ASSERT_EQ(m.RunText("global n = 0;\nwhile (n < 3) { n = n; }\n", &id), 0);
  }
  gmThread* t = m.LookupThread(id);
  ASSERT_NE(t, nullptr);  // broken, not failed
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(t->GetState(), GM_THREAD_RUNNING);
  EXPECT_TRUE(m.GetLog().empty()) << Joined(m);
  // Resumed, it runs on from its loop end; let it finish.
  m.SetGlobal("n", gmVariable::Int(3));
  m.Execute(t);
  EXPECT_EQ(m.LookupThread(id), nullptr);
  EXPECT_TRUE(m.GetLog().empty()) << Joined(m);
  m.GetDebugHooks().m_interrupt = nullptr;
}

// A request made while a thread runs native code, as a signal may come:
// the thread ends without passing a loop end or call, so nothing met it. The
// host takes it back (and acts as if nothing had run); no later thread is
// stopped by it. A request a spinning thread met is not there to take.
int AskForInterrupt(gmThread* a_thread) {
  a_thread->GetMachine()->RequestInterrupt();
  return GM_OK;
}

TEST(Interrupt, ARequestNoThreadMetIsTakenBackAndStopsNothingLater) {
  gmMachine m;
  const gmFunctionEntry ask[] = {{"Ask", AskForInterrupt, nullptr}};
  m.AddLibrary(nullptr, ask, 1);
  ASSERT_EQ(m.RunText("Ask(); global done = 1;"), 0);
  EXPECT_EQ(m.GetGlobal("done").m_int, 1);
  EXPECT_TRUE(m.TakeInterruptRequest());
  EXPECT_FALSE(m.TakeInterruptRequest());
  ASSERT_EQ(m.RunText("f = function() { return 2; }; global later = f();"), 0);
  EXPECT_EQ(m.GetGlobal("later").m_int, 2);
  EXPECT_TRUE(m.GetLog().empty()) << Joined(m);

  {
    Interrupter interrupter(m);
    ASSERT_EQ(m.RunText("global x = 1;\nwhile (x) {}\n"), 0);
  }
  ASSERT_FALSE(m.GetLog().empty());
  EXPECT_EQ(m.GetLog().front(), kInterrupted);
  EXPECT_FALSE(m.TakeInterruptRequest());
}

}  // namespace
