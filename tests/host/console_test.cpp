#include "host/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/velm_log_XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        m_path = name;
    }
    void TearDown() override { std::remove(m_path.c_str()); }
    std::string m_path;
};

TEST_F(ConsoleTest, GreetsWithLocalTimeInAsctimeLayout) {
    testing::internal::CaptureStdout();
    velm::Console console("", false);
    std::string out = testing::internal::GetCapturedStdout();
    std::regex expected(
        "\\[CONSOLE\\] Hello Professor!\n"
        "\\[CONSOLE\\] The current local time is: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] "
        "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n\n");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
    EXPECT_TRUE(console.m_scrollToEnd);
}

TEST_F(ConsoleTest, LogGoesToStdoutTextAndFile) {
    testing::internal::CaptureStdout();
    auto* console = new velm::Console(m_path, false);
    console->m_text.clear();
    console->m_scrollToEnd = false;
    console->Log("one");
    console->Log("two", false);
    console->Log(nullptr);
    console->Append("three\r\n");
    std::string text = console->m_text;
    bool scrolled = console->m_scrollToEnd;
    // Flushed line by line: the file holds everything while the console lives.
    std::string file = ReadFile(m_path);
    delete console;
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(text, "one\ntwothree\r\n");
    EXPECT_TRUE(scrolled);
    EXPECT_NE(file.find("Hello Professor!\n"), std::string::npos);
    const std::string tail = "one\ntwothree\r\n";
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
    EXPECT_NE(out.find("[CONSOLE] one\ntwothree\r\n"), std::string::npos) << out;
}

TEST_F(ConsoleTest, UnwritableLogFileIsNoObstacle) {
    testing::internal::CaptureStdout();
    velm::Console console("/nonexistent/dir/LOG.txt", false);
    console.Log("still works");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.m_logFile, nullptr);
    EXPECT_NE(console.m_text.find("still works\n"), std::string::npos);
}

}  // namespace
