#pragma once
// One row of a table of script calls and what each must do, shared by the
// binding tests: "" runs through; "-" fails with no message of its own (only
// the machine's error); anything else is the one message it fails with.
#include <gtest/gtest.h>

#include <string>

struct ArgCase {
    const char* call;
    const char* expect;
};

// Checks a call against its row: `log` is what the machine logged, `done`
// whether the script went on past the call.
inline void ExpectArgCase(const ArgCase& c, const std::string& log, bool done) {
    const std::string expect = c.expect;
    if (expect.empty()) {
        EXPECT_EQ(log, "") << c.call;
        EXPECT_TRUE(done) << c.call;
    } else if (expect == "-") {
        EXPECT_FALSE(done) << c.call;
        EXPECT_NE(log, "") << c.call << ": a failing call ends the thread with an error";
        EXPECT_EQ(log.find("expecting"), std::string::npos) << c.call << ": " << log;
    } else {
        EXPECT_FALSE(done) << c.call;
        EXPECT_EQ(log.rfind(expect + "\r\n", 0), 0u) << c.call << ": " << log;
        EXPECT_EQ(log.find("expecting", 1), std::string::npos) << c.call << ": one message only: " << log;
    }
}
