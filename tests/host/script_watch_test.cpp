// Hot reload's eyes: which changes count, and that looks are spaced.
#include "host/script_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using velm::ScriptWatch;

namespace {

// Builds a small script tree, one script at the top and one in a subfolder, plus a hidden folder.
// The tree is complete before a test creates its watch, so the watch starts from a known state.
class ScriptWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velm_watch_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        mkdir((m_root + "/lib").c_str(), 0755);
        mkdir((m_root + "/.git").c_str(), 0755);
        Write("main.gm", "print(1);\n");
        Write("lib/util.gm", "global f = 1;\n");
    }
    void TearDown() override { std::system(("rm -rf '" + m_root + "'").c_str()); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(m_root + "/" + name) << text; }
    // Each look is due: the clock moves on by the spacing every call.
    bool Look(ScriptWatch& watch) {
        m_now += ScriptWatch::kLookEveryMs;
        return watch.Changed(m_now);
    }
    std::string m_root;
    // A made-up clock in milliseconds, passed to the watch, so the tests need no sleeping.
    int64_t m_now = 1000;
};

}  // namespace

TEST_F(ScriptWatchTest, ScriptChangesCount) {
    ScriptWatch watch(m_root);
    EXPECT_FALSE(Look(watch)) << "what is there at the start is not a change";
    // The new text has another length, so the edit does not rest on the file's time stamp having
    // moved on since SetUp.
    Write("main.gm", "print(2); // longer\n");
    EXPECT_TRUE(Look(watch)) << "an edit";
    EXPECT_FALSE(Look(watch)) << "seen once";
    Write("lib/more.gm", "x");
    EXPECT_TRUE(Look(watch)) << "a new script in a subfolder";
    std::remove((m_root + "/lib/util.gm").c_str());
    EXPECT_TRUE(Look(watch)) << "a script removed";
}

// Four files, each left out for its own reason: another extension, an extension after .gm, a
// hidden folder, a hidden name. One look covers them together.
TEST_F(ScriptWatchTest, OtherFilesAndHiddenFoldersDoNot) {
    ScriptWatch watch(m_root);
    Write("notes.txt", "x");
    Write("main.gm.swp", "x");
    Write(".git/x.gm", "x");
    Write(".hidden.gm", "x");
    EXPECT_FALSE(Look(watch));
}

TEST_F(ScriptWatchTest, AChangeWaitsForTheNextDueLook) {
    ScriptWatch watch(m_root);
    // Looks at time 1000 and leaves m_now there. With a spacing of k, the call at 1000 + k - 1 is
    // too early and the one at 1000 + k is due; the early call must not lose the change.
    ASSERT_FALSE(watch.Changed(m_now));
    Write("main.gm", "print(3); // another length\n");
    EXPECT_FALSE(watch.Changed(m_now + ScriptWatch::kLookEveryMs - 1));
    EXPECT_TRUE(watch.Changed(m_now + ScriptWatch::kLookEveryMs));
}
