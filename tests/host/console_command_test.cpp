// The console's command line without a window: running a command on its own
// thread, what it prints, and the history the arrow keys walk.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/console.h"
#include "script/machine.h"

namespace {

// The print hook below captures nothing and finds the running test's m_printed through this
// pointer. It is valid from SetUp to TearDown.
std::vector<std::string>* g_printed = nullptr;

class ConsoleCommandTest : public ::testing::Test {
protected:
    // The capture starts before the console is made because the constructor already prints its
    // greeting.
    void SetUp() override {
        testing::internal::CaptureStdout();
        m_console = std::make_unique<velm::Console>("", "");
        g_printed = &m_printed;
        m_machine.GetHooks().m_print = [](gmMachine*, const char* text) { g_printed->push_back(text); };
    }
    void TearDown() override {
        g_printed = nullptr;
        testing::internal::GetCapturedStdout();
    }
    // What the console gained while `run` ran.
    std::string Added(const std::function<void()>& run) {
        // Relies on m_text not shrinking while run works: substr throws if before lies past the
        // end. With nothing added it returns "".
        const size_t before = m_console->m_text.size();
        run();
        return m_console->m_text.substr(before);
    }
    // Returns just the console's text. What a script prints arrives in m_printed instead, so tests
    // check the two apart.
    std::string Run(const std::string& command) {
        return Added([&] { m_console->RunCommand(m_machine, command); });
    }

    gmMachine m_machine;
    std::unique_ptr<velm::Console> m_console;
    std::vector<std::string> m_printed;
};

// A result is shown in its text form with a line end, and null adds nothing, not even an empty
// line. "a = 3" and the empty command have no return value and count as null.
TEST_F(ConsoleCommandTest, FinishedCommandPrintsItsNonNullResult) {
    struct Case {
        const char* command;
        const char* added;  // console text it adds
    };
    const Case cases[] = {
        {"return 6*7", "42\n"},
        {"return 1.5", "1.5\n"},
        {"return \"hi\" + 2", "hi2\n"},
        {"return null", ""},
        {"a = 3", ""},
        {"", ""},
        {"x = 5; return x * x", "25\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Run(c.command), c.added);
        // The id outlives its thread: after a success it stays non-zero although LookupThread no
        // longer finds it. Zero is kept for a failed command.
        EXPECT_NE(m_console->m_commandThreadId, 0);
        EXPECT_EQ(m_machine.LookupThread(m_console->m_commandThreadId), nullptr) << "a finished thread is gone";
        EXPECT_TRUE(m_machine.GetLog().empty());
    }
    EXPECT_TRUE(m_printed.empty());
}

TEST_F(ConsoleCommandTest, PrintGoesToThePrintOutputNotTheConsole) {
    EXPECT_EQ(Run("print(6*7)"), "");
    ASSERT_EQ(m_printed.size(), 1u);
    // print puts a space after its argument, hence "42 ". The command itself returns null, so the
    // console gains nothing.
    EXPECT_EQ(m_printed[0], "42 ");
}

TEST_F(ConsoleCommandTest, ExceptionPrintsCommandFailedAndNothingElse) {
    // A callback installed before keeps receiving the events, and stays.
    static int exceptions = 0;
    // A static keeps its value when the test is repeated in one process, so it is reset here. It
    // is static so that the callback can count without a capture.
    exceptions = 0;
    m_machine.GetHooks().m_machineCallback = [](gmMachine*, int event, gmThread*) {
        if (event == GM_MACHINE_EXCEPTION) ++exceptions;
        return false;
    };
    // Kept for the comparison after the loop: whatever RunCommand does to watch for a failure, the
    // hook must be this same callback again when it returns.
    const gmMachineCallback before = m_machine.GetHooks().m_machineCallback;
    for (const char* command : {"x = null; x()", "return 1 + {}", "y = 2; undefinedFunction(y); return 3"}) {
        SCOPED_TRACE(command);
        // A made-up id, so that the 0 expected below must have been written by RunCommand and
        // cannot be a leftover initial value.
        m_console->m_commandThreadId = 99;
        EXPECT_EQ(Run(command), "Error: Command Failed\n");
        EXPECT_EQ(m_console->m_commandThreadId, 0);
        EXPECT_TRUE(m_machine.GetLog().empty()) << "the thread's own messages are dropped";
    }
    // One exception for each of the three commands, so the earlier callback saw every failure even
    // while RunCommand was watching for it.
    EXPECT_EQ(exceptions, 3);
    EXPECT_EQ(m_machine.GetHooks().m_machineCallback, before);
    EXPECT_TRUE(m_printed.empty());
    // The next command runs normally.
    EXPECT_EQ(Run("return 1"), "1\n");
}

TEST_F(ConsoleCommandTest, ErrorOfAnotherThreadIsNotTheCommandsFailure) {
    // The command starts a thread that fails when it runs: the command itself finishes.
    EXPECT_EQ(Run("thread(function() { x = null; x(); }); return 7"), "7\n");
    // Non-zero means the command counted as finished. The started thread has not failed yet at
    // this point.
    EXPECT_NE(m_console->m_commandThreadId, 0);
    // Gives the started thread its turn. Its failure now lands in the machine's log, unlike a
    // command's own messages, which are dropped.
    m_machine.Advance(16);
    EXPECT_FALSE(m_machine.GetLog().empty()) << "the other thread's error is reported as usual";
}

TEST_F(ConsoleCommandTest, CompileErrorLeavesItsMessagesAndStaysInHistory) {
    // Planted to tell two failures apart: a command that fails while running sets the id to 0,
    // while one that does not compile leaves the old id alone.
    m_console->m_commandThreadId = 5;
    EXPECT_EQ(Run("1+"), "");
    EXPECT_FALSE(m_machine.GetLog().empty()) << "left for the next report";
    EXPECT_EQ(m_console->m_commandThreadId, 5) << "no thread ran";
    // The command is remembered although it did not compile, so the arrow keys can bring it back
    // for correction.
    ASSERT_EQ(m_console->m_history.size(), 1u);
    EXPECT_EQ(m_console->m_history.back(), "1+");
    EXPECT_EQ(m_machine.GetNumThreads(), 0);
}

TEST_F(ConsoleCommandTest, CommandThatYieldsGoesOnInLaterSteps) {
    // RunCommand returns at the yield without waiting for the rest. The console gains nothing, and
    // the id names a thread that is still alive.
    EXPECT_EQ(Run("yield(); print(\"later\"); return 5"), "");
    const int id = m_console->m_commandThreadId;
    ASSERT_NE(id, 0);
    EXPECT_NE(m_machine.LookupThread(id), nullptr);
    EXPECT_TRUE(m_printed.empty());
    // The next machine step resumes the thread after its yield. It prints, returns and is gone,
    // with no further call on the console.
    m_machine.Advance(16);
    EXPECT_EQ(m_machine.LookupThread(id), nullptr);
    ASSERT_EQ(m_printed.size(), 1u);
    EXPECT_EQ(m_printed[0], "later ");
}

TEST_F(ConsoleCommandTest, SubmitEchoesRunsAndEmptiesTheLine) {
    m_console->m_commandLine = "return 6*7";
    // Submitting adds the echo first, "> " plus the line, and then what the command itself adds.
    // The line is emptied, but its text stays in the history.
    const std::string added = Added([&] { m_console->SubmitCommandLine(m_machine); });
    EXPECT_EQ(added, "> return 6*7\n42\n");
    EXPECT_TRUE(m_console->m_commandLine.empty());
    ASSERT_EQ(m_console->m_history.size(), 1u);
    EXPECT_EQ(m_console->m_history[0], "return 6*7");
}

TEST_F(ConsoleCommandTest, LongCommandCompilesWholeWhileEchoAndResultAreCut) {
    // 400 characters exceed both the echo limit and the result limit, so each cut shows
    // separately.
    const std::string payload(400, 'x');
    m_console->m_commandLine = "return \"" + payload + "\"";
    const std::string added = Added([&] { m_console->SubmitCommandLine(m_machine); });
    // Echo: 63 bytes of "> return \"xxx..." then the line end.
    const std::string echo = ("> " + m_console->m_history.back()).substr(0, velm::Console::kEchoBytes - 1) + "\n";
    // The 63 bytes kept are "> " (2), the word return with its space and quote (8), and 53 of the
    // x's.
    ASSERT_EQ(added.compare(0, echo.size(), echo), 0) << added;
    // The result is the whole string, cut to 127 bytes: the command was not.
    EXPECT_EQ(added.substr(echo.size()), std::string(velm::Console::kResultBytes - 1, 'x') + "\n");
    // The 9 extra bytes are the 8 before the payload and the closing quote. History therefore
    // stores the uncut line.
    EXPECT_EQ(m_console->m_history.back().size(), payload.size() + 9);
    EXPECT_TRUE(m_machine.GetLog().empty());
}

TEST_F(ConsoleCommandTest, EchoIsNotCutInsideACharacter) {
    // "> " + 60 ASCII bytes, then a two-byte character straddling byte 63.
    const std::string head(60, 'a');
    // C3 A9 is one character in UTF-8. Behind "> " and 60 letters it takes bytes 63 and 64, so a
    // plain cut at 63 would keep C3 alone.
    const std::string command = head + "\xC3\xA9" + "bc";
    ASSERT_EQ(std::string("> ").size() + head.size(), 62u);
    m_console->m_commandLine = command;
    const std::string added = Added([&] { m_console->SubmitCommandLine(m_machine); });
    // Looks at the echo alone; whatever running this text adds comes after the first line end.
    const std::string firstLine = added.substr(0, added.find('\n'));
    EXPECT_EQ(firstLine, "> " + head) << "the first byte of the character alone does not fit";
}

TEST_F(ConsoleCommandTest, HistoryKeepsTheLast17AndArrowsStayInside) {
    // Twenty commands go in, "c = 0" to "c = 19", and the oldest three drop out. Entry i then
    // holds "c = " followed by i + 3.
    for (int i = 0; i < 20; ++i) Run("c = " + std::to_string(i));
    ASSERT_EQ(m_console->m_history.size(), 17u);
    EXPECT_EQ(m_console->m_history.front(), "c = 3");
    EXPECT_EQ(m_console->m_history.back(), "c = 19");
    // One past the newest entry, which is index 16. Each command puts the position back here.
    EXPECT_EQ(m_console->m_historyPos, 17);

    struct Step {
        int step;
        int pos;
        const char* line;
    };
    // Each step starts from the position the one before left. From 17 the first +1 is clamped to
    // 16 instead of moving past the end, and the first -1 reaches 15, where 15 + 3 gives "c = 18".
    const Step steps[] = {
        {+1, 16, "c = 19"},  // DOWN right after a command: the newest, and no further
        {+1, 16, "c = 19"},
        {-1, 15, "c = 18"},
        {-1, 14, "c = 17"},
        {+1, 15, "c = 18"},
    };
    for (const Step& s : steps) {
        m_console->StepHistory(s.step);
        EXPECT_EQ(m_console->m_historyPos, s.pos);
        EXPECT_EQ(m_console->m_commandLine, s.line);
    }
    // Thirty steps are more than the 17 entries, so the position must be stopped at 0 and not run
    // negative.
    for (int i = 0; i < 30; ++i) m_console->StepHistory(-1);
    EXPECT_EQ(m_console->m_historyPos, 0) << "UP at the oldest stays there";
    EXPECT_EQ(m_console->m_commandLine, "c = 3");
    m_console->StepHistory(-1);
    EXPECT_EQ(m_console->m_historyPos, 0);
    EXPECT_EQ(m_console->m_commandLine, "c = 3");

    // UP right after a command gives that command.
    Run("d = 1");
    // The new command pushes out the oldest entry, so the size stays 17 while the position returns
    // to 17. One step back is then index 16, the new command.
    EXPECT_EQ(m_console->m_history.size(), 17u);
    m_console->StepHistory(-1);
    EXPECT_EQ(m_console->m_commandLine, "d = 1");
}

TEST_F(ConsoleCommandTest, EmptyHistoryLeavesTheLineAlone) {
    // Stands for text the user has not submitted: with no entry to show, neither direction may
    // overwrite it or move the position.
    m_console->m_commandLine = "typed";
    m_console->StepHistory(-1);
    m_console->StepHistory(+1);
    EXPECT_EQ(m_console->m_commandLine, "typed");
    EXPECT_EQ(m_console->m_historyPos, 0);
    Run("");
    EXPECT_TRUE(m_console->m_history.empty()) << "an empty command is not remembered";
}

}  // namespace
