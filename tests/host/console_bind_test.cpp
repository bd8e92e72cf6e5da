// The "Console" and "Debug" libraries and the "debug" global, run by the
// script host on its own console.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "arg_case.h"
#include "host/console_bind.h"
#include "host/debug_bind.h"
#include "host/virtual_machine.h"
#include "script/machine.h"

namespace {

void Register(gmMachine* m) {
    velm::RegisterDebugGlobal(m);
    velm::RegisterConsoleLibrary(m);
    velm::RegisterDebugLibrary(m);
}

// A host in a scratch folder (no settings, no main script there).
class ConsoleLibrary : public ::testing::Test {
protected:
    // mkdtemp fills in the X's of name in place, so name holds the real folder afterwards. The
    // chdir has to come before CreateVirtualMachine and Start, so that relative paths resolve in
    // the empty folder and not where the tests were launched.
    void SetUp() override {
        char name[] = "/tmp/velm_console_lib_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
        testing::internal::CaptureStdout();
        vm = velm::CreateVirtualMachine(Register, velm::Settings());
        vm->Start();
    }
    // Undoes SetUp in reverse: the host goes while its output is still captured, and the process
    // leaves the scratch folder before rm deletes it.
    void TearDown() override {
        velm::DestroyVirtualMachine();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(chdir(m_oldCwd.c_str()), 0);
        std::system(("rm -rf " + m_dir).c_str());
    }
    // Runs text; returns what was logged (errors).
    std::string Run(const std::string& text) {
        // Without this, errors of an earlier Run in the same test would be returned again.
        vm->m_machine->ClearLog();
        // The marker sits on its own line, so a trailing // comment in text cannot swallow it.
        // Being last, it is not reached when text fails to compile or stops at an error.
        vm->m_machine->RunText((text + "\nglobal g_done = 1;").c_str());
        std::string log;
        for (const std::string& e : vm->m_machine->GetLog()) log += e;
        return log;
    }
    // Tests the type, not the value: an unset or nulled g_done is not GM_INT.
    bool Done() { return vm->m_machine->GetGlobal("g_done").m_type == GM_INT; }

    velm::VirtualMachine* vm = nullptr;
    std::string m_dir, m_oldCwd;
};

}  // namespace

TEST_F(ConsoleLibrary, LogBuildsLinesInTheConsole) {
    // Drops the greeting so that the comparison below can be exact.
    vm->m_console.m_text.clear();
    // A second argument of 0 leaves the line open, so "one " and "two" join. Leaving the argument
    // out ends the line just as 1 does.
    ASSERT_EQ(Run("Console.Log(\"one \", 0); Console.Log(\"two\"); Console.Log(\"three\", 1);"), "");
    EXPECT_EQ(vm->m_console.m_text, "one two\nthree\n");
}

TEST_F(ConsoleLibrary, EnableShowsAndScrollsOnlyWhenHidden) {
    ASSERT_EQ(Run("global a = Console.IsEnabled(); Console.Enable(1); global b = Console.IsEnabled();"), "");
    EXPECT_EQ(vm->m_machine->GetGlobal("a").m_int, 0);
    EXPECT_EQ(vm->m_machine->GetGlobal("b").m_int, 1);
    EXPECT_TRUE(vm->m_console.m_visible);
    EXPECT_TRUE(vm->m_console.m_scrollToEnd);
    // Cleared by hand so that a second scroll request would show. Enable(5) also counts as on, but
    // the console is visible already.
    vm->m_console.m_scrollToEnd = false;
    ASSERT_EQ(Run("Console.Enable(5);"), "");
    EXPECT_FALSE(vm->m_console.m_scrollToEnd) << "already shown: no scroll";
    ASSERT_EQ(Run("Console.Enable(0); global c = Console.IsEnabled();"), "");
    EXPECT_EQ(vm->m_machine->GetGlobal("c").m_int, 0);
    EXPECT_FALSE(vm->m_console.m_visible);
}

TEST_F(ConsoleLibrary, ArgumentErrorsAndTheDebugCalls) {
    const ArgCase cases[] = {
        {"Console.Log()", "expecting param 0 as string"},
        {"Console.Log(1)", "expecting param 0 as string"},
        {"Console.Log(\"x\", 1.0)", "-"},
        {"Console.Log(\"x\", null)", "-"},
        {"Console.Log(\"x\", 0, \"extra\")", ""},
        {"Console.Enable(0, \"extra\")", ""},
        {"Console.Enable()", "expecting 1 param(s)"},
        {"Console.Enable(1.0)", "expecting param 0 as int"},
        {"Console.IsEnabled(1, 2)", ""},
        {"Debug.Break(); Debug.Break(1)", ""},
        {"debug(); debug(\"x\")", ""},
    };
    for (const auto& c : cases) {
        // Globals outlive a Run, so a g_done left by the previous case would make a failing call
        // look finished.
        vm->m_machine->SetGlobal("g_done", gmVariable::Null());
        const std::string log = Run(std::string(c.call) + ";");
        ExpectArgCase(c, log, Done());
    }
}
