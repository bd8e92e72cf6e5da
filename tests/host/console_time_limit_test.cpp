// A console command that runs on and on is stopped at the command time limit
// and reported as any failed command; the console and machine go on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/console.h"
#include "script/machine.h"

namespace {

class ConsoleTimeLimitTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        m_console = std::make_unique<velm::Console>("", "");
    }
    void TearDown() override { testing::internal::GetCapturedStdout(); }
    std::string Run(const std::string& command) {
        const size_t before = m_console->m_text.size();
        m_console->RunCommand(m_machine, command);
        return m_console->m_text.substr(before);
    }

    gmMachine m_machine;
    std::unique_ptr<velm::Console> m_console;
};

TEST_F(ConsoleTimeLimitTest, ASpinningCommandFailsAndTheNextOneRuns) {
    static_assert(velm::Console::kCommandTimeLimitMs >= 1000 && velm::Console::kCommandTimeLimitMs <= 10000,
                  "a few seconds");
    // The machine's own limit, when longer or off, is what it was afterwards;
    // a shorter own limit is the one that stops the command.
    struct Case {
        int machineLimit;
        const char* command;
    };
    const Case cases[] = {
        {0, "while (1) {}"},
        {60000, "for (i = 0; i < 10; i += 1) { i = 0; }"},
        {20, "f = function() { while (1) {} }; f()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        m_machine.SetRunTimeLimit(c.machineLimit);
        EXPECT_EQ(Run(c.command), "Error: Command Failed\n");
        EXPECT_EQ(m_machine.GetRunTimeLimit(), c.machineLimit);
        EXPECT_EQ(m_machine.GetNumThreads(), 0);
        EXPECT_EQ(Run("return 6*7"), "42\n");
    }
}

}  // namespace
