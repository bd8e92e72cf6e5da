// The script debugger behind its windows, on the host without a window:
// "DebugMode" from the settings, error reports with file, line and source
// line, a main script that calls debug() held and stepped, Pause, and
// nothing of it with debug mode off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/debug_bind.h"
#include "host/virtual_machine.h"
#include "script/bytecode/gml0.h"
#include "script/compiler/compile_log.h"
#include "script/compiler/unit.h"
#include "script/thread.h"
#include "temp_folder.h"

namespace {

void Register(gmMachine* machine) {
    velm::RegisterDebugGlobal(machine);
    velm::RegisterDebugLibrary(machine);
}

// A scratch folder with common/gm/Core.gm and a settings file.
class ScriptDebuggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system("mkdir -p common/gm"), 0);
        testing::internal::CaptureStdout();
    }
    // Standard output stays captured during a test and is shown when the test fails. A capture
    // must be running here, so a test that collects the output itself has to start a new one.
    void TearDown() override {
        m_stdout = testing::internal::GetCapturedStdout();
        if (HasFailure()) std::fputs(m_stdout.c_str(), stderr);
    }
    // The main script as the build makes it: a library with its debug
    // information and source (gm build -g), or as plain source.
    void WriteMain(const std::string& text, bool library) {
        // Opening truncates, so a test can call this repeatedly and each call replaces the script.
        std::ofstream out("common/gm/Core.gm", std::ios::binary);
        if (!library) {
            out << text;
            return;
        }
        velm::compiler::VectorLog log;
        velm::bytecode::CompiledUnit unit;
        ASSERT_EQ(velm::compiler::CompileText(text, true, &log, &unit), 0);
        std::vector<uint8_t> bytes;
        // The source text goes into the library as well, which lets an error report quote the
        // failing line without a source file.
        ASSERT_TRUE(velm::bytecode::WriteLibrary(unit, true, text, &bytes));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    velm::Settings DebugSettings(const char* value) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before Load reads it. The value carries its own line ends; "" leaves the
        // section empty.
        std::ofstream("main.ini") << "[VirtualMachine]\n" << value;
        return velm::Settings::Load("main.ini");
    }
    WorkingFolder m_folder{"velm_dbg"};
    std::string m_stdout;
};

TEST_F(ScriptDebuggerTest, RunTimeErrorsNameFileLineAndSourceLineInDebugMode) {
    const std::string text = "global a = 1;\nglobal b = null;\nglobal c = b.x.y;  // fails here\n";
    struct Case {
        bool library;
        const char* debugMode;
        const char* expected;  // in the report; "" for none of the line
    };
    const Case cases[] = {
        {true, "DebugMode = 1\n", "common/gm/Core.gm(3) : global c = b.x.y;  // fails here"},
        {false, "DebugMode = 1\n", "common/gm/Core.gm(3) : global c = b.x.y;  // fails here"},
        {true, "", "unknown(0) : "},  // off: no lines kept, as before
        {true, "DebugMode = 0\n", "unknown(0) : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library ? "library, " : "source, ") + c.debugMode);
        WriteMain(text, c.library);
        // A new machine for each case, so the console text searched below holds one report and the
        // settings are read afresh.
        velm::VirtualMachine vm(Register, DebugSettings(c.debugMode));
        vm.Start();
        vm.Update();  // reports the error
        const std::string& console = vm.m_console.m_text;
        EXPECT_NE(console.find("[GM Run-time Error]:"), std::string::npos) << console;
        EXPECT_NE(console.find(c.expected), std::string::npos) << console;
        const bool on = std::string(c.debugMode) == "DebugMode = 1\n";
        EXPECT_NE(console.find(std::string("VM Debug Mode: ") + (on ? "1" : "0") + ", VM Run Byte-Code: 1"),
                  std::string::npos);
        // The debugger object exists just in debug mode, so code that uses m_debugger must allow
        // for null.
        EXPECT_EQ(vm.m_debugger != nullptr, on);
        EXPECT_EQ(vm.m_machine->GetDebugMode(), on);
    }
}

// The tests below check these line numbers, so adding or moving a line changes what they must
// expect. The value of step tells how far the script has run.
const char kStepped[] =
    "global step = 0;\n"       // 1
    "debug();\n"               // 2
    "step = 1;\n"              // 3
    "step = 2;\n"              // 4
    "print(\"after \" + step);\n";  // 5

TEST_F(ScriptDebuggerTest, DebugHoldsTheThreadAndStepsAndContinueLetItGo) {
    WriteMain(kStepped, true);
    velm::VirtualMachine vm(Register, DebugSettings("DebugMode = 1\n"));
    int sessionsBegun = 0;
    static int* s_begun = nullptr;
    // The callback captures nothing and reaches the local counter through a static pointer, which
    // is set anew on each run of the test.
    s_begun = &sessionsBegun;
    vm.m_debuggerSessionBegin = [] { ++*s_begun; };
    vm.Start();
    ASSERT_NE(vm.m_debugger, nullptr);
    velm::ScriptDebugger& debugger = *vm.m_debugger;
    EXPECT_FALSE(debugger.IsHolding());
    // Start alone does not begin the session; the debugger takes hold of the thread during Update.
    vm.Update();
    ASSERT_TRUE(debugger.IsHolding());
    EXPECT_EQ(debugger.m_stoppedThread, vm.m_mainThreadId);
    EXPECT_EQ(debugger.m_line, 3);
    EXPECT_TRUE(debugger.m_scrollToLine);
    EXPECT_EQ(sessionsBegun, 1);
    EXPECT_TRUE(vm.m_console.m_visible);
    EXPECT_NE(vm.m_console.m_text.find("Begin debugger session"), std::string::npos);
    EXPECT_EQ(vm.m_machine->GetGlobal("g_debuggerOn").m_int, 1);
    // Frames go by without the script moving.
    for (int i = 0; i < 3; ++i) vm.Update();
    EXPECT_EQ(vm.m_machine->GetGlobal("step").m_int, 0);
    // Pause while held: refused.
    debugger.RequestBreak();
    EXPECT_NE(vm.m_console.m_text.find("Cannot break while debugger is running"), std::string::npos);

    debugger.StepOver();
    vm.Update();
    EXPECT_EQ(debugger.m_line, 4);
    EXPECT_EQ(vm.m_machine->GetGlobal("step").m_int, 1);
    debugger.StepOver();
    vm.Update();
    EXPECT_EQ(debugger.m_line, 5);
    EXPECT_EQ(vm.m_machine->GetGlobal("step").m_int, 2);
    // Being held is the debugger's affair and not a thread state: the machine still calls the
    // thread RUNNING.
    EXPECT_EQ(std::string(velm::ScriptDebugger::StateName(debugger.HeldThread()->GetState())), "RUNNING");

    debugger.Continue();
    vm.Update();  // the session ends; the script runs on
    EXPECT_FALSE(debugger.IsHolding());
    EXPECT_NE(vm.m_console.m_text.find("End debugger session"), std::string::npos);
    // The script global follows the session: 1 while it lasts, 0 once it has ended. The console
    // shown at its start is hidden again too.
    EXPECT_EQ(vm.m_machine->GetGlobal("g_debuggerOn").m_int, 0);
    EXPECT_FALSE(vm.m_console.m_visible);
    // The main thread has run its last line and is gone, so the same Update that ended the session
    // also let the script go on.
    EXPECT_EQ(vm.m_machine->LookupThread(vm.m_mainThreadId), nullptr);
    // Throws away the output so far and starts a new capture, because TearDown collects one.
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
}

TEST_F(ScriptDebuggerTest, AStepThatSleepsLetsTheMachineRunUntilItStopsAgain) {
    WriteMain("global s = 0;\ndebug();\nsleep(0.05);\ns = 1;\n", true);
    velm::VirtualMachine vm(Register, DebugSettings("DebugMode = 1\n"));
    vm.Start();
    velm::ScriptDebugger& debugger = *vm.m_debugger;
    vm.Update();
    ASSERT_TRUE(debugger.IsHolding());
    EXPECT_EQ(debugger.m_line, 3);
    // Stopped at a line, the debugger holds up the whole machine, so machine time does not pass
    // either.
    EXPECT_TRUE(debugger.FreezesMachine());
    debugger.StepOver();
    vm.Update();  // the step runs into the sleep
    ASSERT_TRUE(debugger.IsHolding());
    EXPECT_EQ(debugger.HeldThread()->GetState(), GM_THREAD_SLEEPING);
    // A sleeping thread wakes by machine time. If the machine stayed frozen here, the sleep would
    // not end and the step could not finish.
    EXPECT_FALSE(debugger.FreezesMachine());
    // Machine time goes on (one step a frame) until the thread wakes and stops.
    for (int i = 0; i < 20 && debugger.m_line != 4; ++i) vm.Update();
    // The loop above gives up after 20 frames, so a thread that does not wake fails here instead
    // of hanging the test.
    EXPECT_EQ(debugger.m_line, 4);
    EXPECT_TRUE(debugger.FreezesMachine());
    EXPECT_EQ(vm.m_machine->GetGlobal("s").m_int, 0);
}

TEST_F(ScriptDebuggerTest, PauseStopsARunningThreadAndAnErrorIsHeldUntilKilled) {
    WriteMain("global n = 0;\nthread(function() {\n  while (true) {\n    n = n + 1;\n    yield();\n  }\n});\n",
              true);
    velm::VirtualMachine vm(Register, DebugSettings("DebugMode = 1\n"));
    static bool s_pause = false;
    // The key is a function the host asks, so a test can press it by setting a static flag.
    vm.m_pauseKey = [] { return s_pause; };
    vm.Start();
    velm::ScriptDebugger& debugger = *vm.m_debugger;
    vm.Update();
    // The key is down for one Update only. That one makes the request, and the thread stops later,
    // when it reaches a line.
    s_pause = true;
    vm.Update();  // asks
    s_pause = false;
    vm.Update();  // the thread stops at its next line
    vm.Update();
    ASSERT_TRUE(debugger.IsHolding());
    EXPECT_GE(debugger.m_line, 3);
    EXPECT_LE(debugger.m_line, 5);
    // The count reached before the pause is not fixed, so the test compares it with itself after
    // another frame.
    const int n = vm.m_machine->GetGlobal("n").m_int;
    vm.Update();
    EXPECT_EQ(vm.m_machine->GetGlobal("n").m_int, n);
    // Takes effect at once, without an Update: the session is over and the thread is gone from the
    // machine.
    debugger.KillHeld();
    EXPECT_FALSE(debugger.IsHolding());
    EXPECT_EQ(vm.m_machine->GetNumThreads(), 0);

    // A failing thread is held in EXCEPTION, and stays until killed.
    int id = 0;
    ASSERT_EQ(vm.m_machine->RunText("local a = null;\na.b = 1;\n", &id), 0);
    vm.Update();
    vm.Update();
    ASSERT_TRUE(debugger.IsHolding());
    EXPECT_EQ(debugger.m_stoppedThread, id);
    EXPECT_EQ(debugger.m_line, 2);
    // Outside the debugger a failed thread would be gone. Here it is kept so that its state and
    // line can still be looked at.
    EXPECT_EQ(debugger.HeldThread()->GetState(), GM_THREAD_EXCEPTION);
    EXPECT_NE(vm.m_console.m_text.find("Exception in Thread " + std::to_string(id)), std::string::npos);
    debugger.KillHeld();
    EXPECT_EQ(vm.m_machine->LookupThread(id), nullptr);
    // Pause with nothing running: said on standard output only.
    s_pause = true;
    // The failed thread was killed above, so the request finds nothing to stop and no session
    // begins.
    vm.Update();
    s_pause = false;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Couldn't break. No RUNNING threads!\n"), std::string::npos);
    // The output was collected for the check above, so a new capture has to be running for
    // TearDown.
    testing::internal::CaptureStdout();
}

TEST_F(ScriptDebuggerTest, ASpinningThreadStoppedByTheTimeLimitIsHeldWhereItWas) {
    WriteMain("global t = 0;\n", true);
    velm::VirtualMachine vm(Register, DebugSettings("DebugMode = 1\nScriptTimeLimitMs = 40\n"));
    vm.Start();
    velm::ScriptDebugger& debugger = *vm.m_debugger;
    int id = 0;
    // With false the endless loop does not run inside RunText but in the Update below, where the
    // 40 ms limit cuts it off.
    ASSERT_EQ(vm.m_machine->RunText("global t = 0;\nwhile (1) {\n  t = t + 1;\n}\n", &id, false), 0);
    vm.Update();  // runs until the limit stops it
    vm.Update();  // the debugger takes it
    ASSERT_TRUE(debugger.IsHolding());
    EXPECT_EQ(debugger.m_stoppedThread, id);
    EXPECT_GE(debugger.m_line, 2);
    EXPECT_LE(debugger.m_line, 4);
    gmThread* t = vm.m_machine->LookupThread(id);
    ASSERT_NE(t, nullptr);
    // Reaching the limit is no exception here: the thread is held still RUNNING, and the usual
    // time limit message is not reported.
    EXPECT_EQ(t->GetState(), GM_THREAD_RUNNING);
    EXPECT_EQ(vm.m_console.m_text.find("script ran longer than"), std::string::npos) << vm.m_console.m_text;
    // Above 0 proves that the loop really ran. The same count after another Update proves that the
    // held thread gets no more time.
    const int count = vm.m_machine->GetGlobal("t").m_int;
    EXPECT_GT(count, 0);
    vm.Update();
    EXPECT_EQ(vm.m_machine->GetGlobal("t").m_int, count);
    debugger.KillHeld();
    EXPECT_EQ(vm.m_machine->LookupThread(id), nullptr);
}

TEST_F(ScriptDebuggerTest, WithDebugModeOffDebugAndBreakDoNothing) {
    WriteMain("global step = 0;\ndebug();\nDebug.Break();\nstep = 1;\nprint(\"ran on\");\n", true);
    velm::VirtualMachine vm(Register, DebugSettings(""));
    // The pause key counts as down for the whole test, so pausing is covered along with the two
    // script calls.
    static bool s_pause = true;
    vm.m_pauseKey = [] { return s_pause; };
    vm.Start();
    EXPECT_EQ(vm.m_debugger, nullptr);
    vm.Update();
    vm.Update();
    // step is set after both calls, so 1 means that neither debug() nor Debug.Break() held the
    // script.
    EXPECT_EQ(vm.m_machine->GetGlobal("step").m_int, 1);
    // Null and not 0: without a debugger the global is not set at all.
    EXPECT_TRUE(vm.m_machine->GetGlobal("g_debuggerOn").IsNull());
    // No line hook is installed either, so the debugger is not called for script lines when debug
    // mode is off.
    EXPECT_EQ(vm.m_machine->GetDebugHooks().m_line, nullptr);
    EXPECT_EQ(vm.m_console.m_text.find("debugger"), std::string::npos);
}

}  // namespace
