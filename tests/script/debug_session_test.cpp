// The machine's end of the debugger, driven by command messages as the
// debugger sends them, on a machine in debug mode without a window: stops at
// "debug()", breakpoints and interrupts; step into, over and out; contexts;
// threads kept after an error; malformed commands.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "script/debug_message.h"
#include "script/debug_session.h"
#include "script/machine.h"
#include "script/thread.h"

namespace {

int32_t Code(const char* a_code) {
  return int32_t(uint32_t(uint8_t(a_code[0])) | uint32_t(uint8_t(a_code[1])) << 8 |
                 uint32_t(uint8_t(a_code[2])) << 16 | uint32_t(uint8_t(a_code[3])) << 24);
}

// One message as the test reads it back: the code, then every word and
// string in order, as text.
struct Message {
  std::string code;
  std::vector<uint8_t> bytes;
  int32_t Word(int i) const {  // word i after the code
    gmDebugReader r(bytes.data(), int(bytes.size()));
    r.Word();
    int32_t w = 0;
    for (int k = 0; k <= i; ++k) w = r.Word();
    return w;
  }
};

struct DebugSessionTest : ::testing::Test {
  gmMachine machine;
  std::vector<Message> received;
  std::deque<std::vector<uint8_t>> commands;
  std::vector<uint8_t> pulled;
  std::vector<std::string> printed;
  // Last: it ends (and says so to Send) before what Send writes to goes.
  gmDebugSession session;

  static void Send(void* a_user, const void* a_data, int a_size) {
    auto* self = static_cast<DebugSessionTest*>(a_user);
    Message m;
    m.bytes.assign(static_cast<const uint8_t*>(a_data), static_cast<const uint8_t*>(a_data) + a_size);
    gmDebugReader r(a_data, a_size);
    m.code = gmDebugCodeName(r.Word());
    self->received.push_back(m);
  }
  static bool Pull(void* a_user, const void** a_data, int* a_size) {
    auto* self = static_cast<DebugSessionTest*>(a_user);
    if (self->commands.empty()) return false;
    self->pulled = self->commands.front();
    self->commands.pop_front();
    *a_data = self->pulled.data();
    *a_size = int(self->pulled.size());
    return true;
  }

  static DebugSessionTest* s_current;

  void SetUp() override {
    s_current = this;
    machine.SetDebugMode(true);
    machine.GetHooks().m_print = [](gmMachine* m, const char* text) {
      (void)m;
      s_current->printed.push_back(text);
    };
    static const gmFunctionEntry kDebug[] = {{"debug", [](gmThread* t) {
                                                gmDebugSession::BreakAtNextLine(t);
                                                return int(GM_OK);
                                              },
                                              nullptr}};
    machine.AddLibrary(nullptr, kDebug, 1);
  }
  void Open() { ASSERT_TRUE(session.Open(&machine, Send, Pull, this)); }
  void Command(const char* code, std::vector<int32_t> words = {}) {
    gmDebugWriter w;
    w.Word(Code(code));
    for (int32_t word : words) w.Word(word);
    commands.emplace_back(w.Data(), w.Data() + w.Size());
    session.Update();
  }
  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (const Message& m : received) codes.push_back(m.code);
    return codes;
  }
  // The last "dbrk": its line, after checking the thread it names.
  int StoppedLine(int thread) {
    for (auto m = received.rbegin(); m != received.rend(); ++m) {
      if (m->code != "dbrk") continue;
      EXPECT_EQ(m->Word(0), thread);
      return m->Word(2);
    }
    ADD_FAILURE() << "no dbrk";
    return -1;
  }
  int Run(const char* text, bool now = true) {
    int id = 0;
    EXPECT_EQ(machine.RunText(text, &id, now, nullptr, "steps.gm"), 0);
    return id;
  }
};

DebugSessionTest* DebugSessionTest::s_current = nullptr;

const char kSteps[] =
    "global f = function(a) {\n"  // 1
    "  local b = a + 1;\n"         // 2
    "  return b * 2;\n"            // 3
    "};\n"                         // 4
    "global g = function(a) {\n"  // 5
    "  local c = f(a);\n"          // 6
    "  return c + 1;\n"            // 7
    "};\n"                         // 8
    "local x = 1;\n"               // 9
    "debug();\n"                   // 10
    "x = g(x);\n"                  // 11
    "x = x + 1;\n"                 // 12
    "print(x);\n";                 // 13

TEST_F(DebugSessionTest, DebugStopsAndStepsLandOnTheirLines) {
  Open();
  const int id = Run(kSteps);
  EXPECT_EQ(StoppedLine(id), 11);
  EXPECT_EQ(machine.LookupThread(id)->m_debugFlags, GM_DEBUG_STOPPED);
  // Held: passes of the machine leave it where it is.
  machine.Advance(1);
  machine.Advance(1);
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(StoppedLine(id), 11);

  struct Step {
    const char* code;
    int line;
  };
  const Step steps[] = {
      {"msin", 6},   // into g
      {"msin", 2},   // into f
      {"msov", 3},   // the next line of f
      {"msou", 6},   // back in g, after the call
      {"msov", 7},   //
      {"msov", 11},  // g returned: back in the caller's line
      {"msov", 12},  //
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.code) + " to line " + std::to_string(s.line));
    const size_t before = received.size();
    Command(s.code, {id});
    machine.Advance(1);
    ASSERT_GT(received.size(), before);
    EXPECT_EQ(StoppedLine(id), s.line);
    EXPECT_TRUE(printed.empty());
  }
  Command("mrun", {id});
  machine.Advance(1);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], "6 ");  // print ends each argument with a space
  EXPECT_EQ(machine.LookupThread(id), nullptr);
  EXPECT_EQ(Codes().back(), "dstp");
}

TEST_F(DebugSessionTest, ContextListsFramesAndLocals) {
  Open();
  const int id = Run(kSteps);
  Command("msin", {id});
  machine.Advance(1);
  Command("msin", {id});
  machine.Advance(1);
  Command("msov", {id});
  machine.Advance(1);  // in f at line 3: b is set
  ASSERT_EQ(StoppedLine(id), 3);

  struct Case {
    int frame;
    std::vector<std::string> vars;  // "name=typed text"
  };
  const Case cases[] = {
      {0, {"a=int: 1", "b=int: 2"}},
      {1, {"a=int: 1", "c=null: null"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    received.clear();
    Command("mgct", {id, c.frame});
    std::vector<int> lines;
    std::vector<std::string> names, vars;
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().code, "dctx");
    EXPECT_EQ(received.front().Word(1), c.frame);
    EXPECT_EQ(received.back().code, "done");
    for (const Message& m : received) {
      gmDebugReader r(m.bytes.data(), int(m.bytes.size()));
      r.Word();
      if (m.code == "call") {
        r.Word();
        names.push_back(r.String());
        r.Word();
        lines.push_back(r.Word());
        EXPECT_EQ(r.String(), "this");
      } else if (m.code == "vari") {
        std::string name = r.String();
        vars.push_back(name + "=" + r.String());
      }
    }
    EXPECT_EQ(lines, (std::vector<int>{3, 6, 11}));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "f");
    EXPECT_EQ(names[1], "g");
    EXPECT_EQ(vars, c.vars);
  }
}

TEST_F(DebugSessionTest, BreakpointsStopTheirThreadsAndAnswer) {
  Open();
  const char text[] =
      "global count = 0;\n"
      "global h = function() {\n"
      "  count = count + 1;\n"  // 3
      "  return count;\n"
      "};\n";
  Run(text);
  const int32_t source = int32_t(machine.AddSource(text, "steps.gm"));
  struct Case {
    int line, thread, enabled, answer;
  };
  const Case cases[] = {
      {3, 0, 1, 1},    // added
      {3, 0, 1, 0},    // there already: nothing changes
      {3, 0, 0, 1},    // removed
      {3, 0, 0, 1},    // a request with enabled 0 adds one too when there is none
      {100, 0, 1, 0},  // no code on that line
  };
  int reply = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    received.clear();
    Command("msbp", {++reply, source, c.line, c.thread, c.enabled});
    ASSERT_EQ(Codes(), std::vector<std::string>{"dack"});
    EXPECT_EQ(received[0].Word(0), reply);
    EXPECT_EQ(received[0].Word(1), c.answer);
  }
  EXPECT_EQ(session.NumBreakpoints(), 1u);

  // Every thread stops there.
  const int first = Run("h();");
  EXPECT_EQ(StoppedLine(first), 3);
  Command("mrun", {first});
  machine.Advance(1);
  EXPECT_EQ(machine.LookupThread(first), nullptr);

  // One for another thread only: this one runs through.
  Command("msbp", {1, source, 3, 0, 0});
  Command("msbp", {2, source, 3, 999999, 1});
  received.clear();
  const int second = Run("h();");
  EXPECT_EQ(machine.LookupThread(second), nullptr);
  for (const std::string& code : Codes()) EXPECT_NE(code, "dbrk");
}

TEST_F(DebugSessionTest, FailingThreadStaysInExceptionUntilKilled) {
  Open();
  const int id = Run("local a = null;\nlocal b = 1;\nb = a.c.d;\n");
  gmThread* t = machine.LookupThread(id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetState(), GM_THREAD_EXCEPTION);
  std::vector<std::string> codes = Codes();
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[1], "dexc");
  EXPECT_EQ(received[1].Word(0), id);
  EXPECT_EQ(codes[2], "derr");
  for (int i = 0; i < 5; ++i) machine.Advance(1);
  ASSERT_EQ(machine.LookupThread(id), t);
  EXPECT_EQ(t->GetState(), GM_THREAD_EXCEPTION);
  received.clear();
  Command("mgti");
  ASSERT_EQ(Codes(), (std::vector<std::string>{"dthi", "thri", "done"}));
  EXPECT_EQ(received[1].Word(0), id);
  EXPECT_EQ(received[1].Word(1), 3);
  machine.KillThread(t);
  EXPECT_EQ(machine.LookupThread(id), nullptr);

  // Ending the session kills a thread still kept.
  const int other = Run("local a = null;\na.b = 1;\n");
  ASSERT_NE(machine.LookupThread(other), nullptr);
  Command("mend");
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(Codes().back(), "dend");
  EXPECT_EQ(machine.LookupThread(other), nullptr);
  EXPECT_EQ(machine.GetDebugHooks().m_line, nullptr);
  EXPECT_EQ(machine.GetHooks().m_machineCallback, nullptr);
}

TEST_F(DebugSessionTest, InterruptedThreadBreaksWhereItWasAndRunsOn) {
  Open();
  machine.RequestInterrupt();
  const int id = Run("local i = 0;\nwhile (i < 10) {\n  i = i + 1;\n}\nprint(i);\n");
  ASSERT_NE(machine.LookupThread(id), nullptr);
  // The first loop end or call: the entry of the root function or the loop.
  const int line = StoppedLine(id);
  EXPECT_GE(line, 1);
  EXPECT_LE(line, 3);
  EXPECT_EQ(machine.LookupThread(id)->GetState(), GM_THREAD_RUNNING);
  EXPECT_TRUE(machine.GetLog().empty());
  Command("mrun", {id});
  machine.Advance(1);
  EXPECT_EQ(printed, std::vector<std::string>{"10 "});
}

TEST_F(DebugSessionTest, MalformedCommandsChangeNothing) {
  Open();
  const int id = Run("debug();\nlocal a = 1;\na = 2;\n");
  ASSERT_EQ(StoppedLine(id), 2);
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {'m'},
      {'m', 'r', 'u'},
      {'m', 'r', 'u', 'n'},           // no thread id: thread 0 does not exist
      {'m', 'r', 'u', 'n', 1, 0},     // a word cut short
      {'m', 'g', 'c', 't'},
      {'x', 'x', 'x', 'x', 1, 2, 3, 4},
      {'m', 'g', 'v', 'i', 9, 0, 0, 0},
  };
  received.clear();
  for (const auto& bytes : bad) {
    commands.push_back(bytes);
    session.Update();
  }
  struct Case {
    const char* code;
    std::vector<int32_t> words;
  };
  const Case cases[] = {
      {"mrun", {id + 1000}}, {"msov", {-1}},        {"mgct", {id, -1}}, {"mgct", {id, 99}},
      {"mgct", {id + 1000, 0}}, {"mgsr", {12345}}, {"mbrk", {0}},
  };
  for (const Case& c : cases) {
    Command(c.code, c.words);
  }
  EXPECT_TRUE(received.empty()) << received.front().code;
  // A breakpoint request cut short still gets its answer, and adds nothing.
  Command("msbp", {7});
  ASSERT_EQ(Codes(), std::vector<std::string>{"dack"});
  EXPECT_EQ(received[0].Word(1), 0);
  // The held thread is still held where it was.
  machine.Advance(1);
  EXPECT_EQ(machine.LookupThread(id)->m_debugFlags, GM_DEBUG_STOPPED);
}

TEST(DebugSessionOff, NothingOutsideDebugMode) {
  gmMachine machine;
  gmDebugSession session;
  EXPECT_FALSE(session.Open(&machine, nullptr, nullptr, nullptr));
  EXPECT_EQ(gmDebugSession::Of(&machine), nullptr);
  gmThread* t = machine.NewThread();
  EXPECT_FALSE(gmDebugSession::BreakAtNextLine(t));
  EXPECT_EQ(t->m_debugFlags, 0);
}

TEST(DebugMessage, WordsAndStringsRoundTripAndShortReadsAreEmpty) {
  gmDebugWriter w;
  w.Word(gmDebugCode("dsrc")).Word(-5).String("a.gm").String("").Word(0x7fffffff);
  gmDebugReader r(w.Data(), w.Size());
  EXPECT_EQ(gmDebugCodeName(r.Word()), "dsrc");
  EXPECT_EQ(r.Word(), -5);
  EXPECT_EQ(r.String(), "a.gm");
  EXPECT_EQ(r.String(), "");
  EXPECT_EQ(r.Word(), 0x7fffffff);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(r.Word(), 0);
  EXPECT_EQ(r.String(), "");
  const char cut[] = {'a', 'b', 'c'};
  gmDebugReader s(cut, 3);
  EXPECT_EQ(s.String(), "abc");
  EXPECT_EQ(gmDebugCode("mrun"), Code("mrun"));
  EXPECT_EQ(gmDebugCode("mrun"), int32_t(0x6e75726d));
}

}  // namespace
