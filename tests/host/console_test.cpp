/*
 * Checks where the console's text goes: to standard output, to m_text and, when a path is given,
 * to a log file. The constructor already writes a greeting, so each test starts capturing standard
 * output before it makes a console. Tests of later output either clear the greeting from m_text or
 * search past it. The fixture supplies a fresh temporary file for the log, while an empty path
 * makes a console that is given no log file.
 */
#include "host/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <ctime>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps "\r\n" as written. A file that cannot be opened gives an empty string.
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
        // mkstemp creates the file and opens it. The descriptor is closed at once because the
        // console opens the file by name.
        int fd = mkstemp(name);
        close(fd);
        m_path = name;
    }
    void TearDown() override { std::remove(m_path.c_str()); }
    std::string m_path;
};

TEST_F(ConsoleTest, GreetsWithLocalTimeInAsctimeLayout) {
    testing::internal::CaptureStdout();
    velm::Console console("", "");
    std::string out = testing::internal::GetCapturedStdout();
    const std::string head = "[CONSOLE] Hello Professor!\n[CONSOLE] The current local time is: ";
    ASSERT_EQ(out.rfind(head, 0), 0u) << out;
    // asctime's layout: "Tue Dec 15 12:58:28 2026" with its own line end,
    // then the console's.
    std::string stamp = out.substr(head.size());
    // 24 characters of date and time, asctime's line end and the console's line end make 26.
    ASSERT_EQ(stamp.size(), 26u) << stamp;
    EXPECT_EQ(stamp.substr(24), "\n\n");
    std::tm parsed{};
    // strptime returns the first character it did not use, so pointing at the line end proves that
    // the whole stamp fits the layout. A blank in the format also matches the two blanks before a
    // one-digit day.
    const char* end = strptime(stamp.c_str(), "%a %b %d %H:%M:%S %Y", &parsed);
    ASSERT_NE(end, nullptr) << stamp;
    EXPECT_EQ(*end, '\n');
    EXPECT_TRUE(console.m_scrollToEnd);
}

TEST_F(ConsoleTest, LogGoesToStdoutTextAndFile) {
    testing::internal::CaptureStdout();
    // On the heap so that the file can be read while the console lives. After the delete, closing
    // the file would hide a missing flush.
    auto* console = new velm::Console(m_path, "");
    // The greeting has filled the text and set the scroll flag, so both are reset to see what the
    // calls below do.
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

    // Log ends the line unless told false, a null text adds nothing, not even a line end, and
    // Append adds its text as it is.
    EXPECT_EQ(text, "one\ntwothree\r\n");
    EXPECT_TRUE(scrolled);
    EXPECT_NE(file.find("Hello Professor!\n"), std::string::npos);
    const std::string tail = "one\ntwothree\r\n";
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
    // On standard output "one" carries the prefix, but "two", logged without a line end, does not.
    // The exact comparison of m_text shows that the prefix is not stored there.
    EXPECT_NE(out.find("[CONSOLE] one\ntwothree\r\n"), std::string::npos) << out;
}

TEST_F(ConsoleTest, UnwritableLogFileIsNoObstacle) {
    testing::internal::CaptureStdout();
    velm::Console console("/nonexistent/dir/LOG.txt", "");
    console.Log("still works");
    testing::internal::GetCapturedStdout();
    // A file that cannot be opened leaves a null handle, and later Log calls still reach m_text.
    EXPECT_EQ(console.m_logFile, nullptr);
    EXPECT_NE(console.m_text.find("still works\n"), std::string::npos);
}

}  // namespace

// The renderer's description, passed in by whoever makes the console, is the
// greeting's last line; an empty one leaves the line out.
TEST_F(ConsoleTest, GreetingEndsWithTheRendererDescriptionWhenGiven) {
    testing::internal::CaptureStdout();
    { velm::Console console("", "OpenGL version 9.9\n\tRenderer: test\n"); }
    std::string out = testing::internal::GetCapturedStdout();
    // The description brings its own line end and the console adds another, hence two at the end.
    const std::string line = "[CONSOLE] OpenGL version 9.9\n\tRenderer: test\n\n";
    // Guards the subtraction below, which would wrap around on shorter output.
    ASSERT_GE(out.size(), line.size());
    EXPECT_EQ(out.substr(out.size() - line.size()), line);

    testing::internal::CaptureStdout();
    { velm::Console console("", ""); }
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("OpenGL"), std::string::npos);
}
