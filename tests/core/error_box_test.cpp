/*
 * Exercises ShowErrorBox through the replaceable sink that receives its caption and formatted
 * text. SetErrorBoxSink returns the sink it replaces, and the tests that capture messages in
 * memory use that to put the old one back. The later fixture installs a null sink to select the
 * default box, then runs it against scripted dialog tools in a private PATH. The returned bool is
 * followed throughout these later tests: it says whether the user was actually made to wait.
 */
#include "core/error_box.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The installed lambda holds this object's address, so the object must stay where it is until its
// destructor reinstates the previous sink.
struct CaptureSink {
    CaptureSink() {
        m_old = velm::SetErrorBoxSink([this](const std::string& c, const std::string& t) {
            ++calls;
            caption = c;
            text = t;
        });
    }
    ~CaptureSink() { velm::SetErrorBoxSink(m_old); }
    int calls = 0;
    std::string caption, text;
    velm::ErrorBoxSink m_old;
};

TEST(ShowErrorBox, FormatsIntoTheSink) {
    CaptureSink sink;
    velm::ShowErrorBox("FMOD Error", "Error 0x%X, %s", 0x2Au, "result");
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(sink.caption, "FMOD Error");
    EXPECT_EQ(sink.text, "Error 0x2A, result");
}

TEST(ShowErrorBox, CutsLongTextTo254Characters) {
    CaptureSink sink;
    std::string log(1000, 'e');
    // The limit applies to the formatted result: a two-character format expands to 1000
    // characters, of which 254 arrive.
    velm::ShowErrorBox("Shader Compile Error", "%s", log.c_str());
    EXPECT_EQ(sink.text, std::string(254, 'e'));
}

TEST(ShowErrorBox, NullFormatDoesNothing) {
    CaptureSink sink;
    velm::ShowErrorBox("GM Compile Error", nullptr);
    EXPECT_EQ(sink.calls, 0);
}

}  // namespace

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

TEST(ShowErrorBox, SaysWhetherItsSinkWaits) {
    for (bool modal : {false, true}) {
        int calls = 0;
        velm::ErrorBoxSink old =
            velm::SetErrorBoxSink([&](const std::string&, const std::string&) { ++calls; }, modal);
        EXPECT_EQ(velm::ShowErrorBox("GM Compile Error", "'%s': broken", "a.gm"), modal);
        // With a null format nothing is shown, so even a modal sink reports no wait and the count
        // stays at one.
        EXPECT_FALSE(velm::ShowErrorBox("GM Compile Error", nullptr));
        EXPECT_EQ(calls, 1);
        // The lambda refers to this iteration's counter, so it has to be removed before the
        // counter goes out of scope.
        velm::SetErrorBoxSink(old);
    }
}

// The default box with the environment it looks at: DISPLAY, and PATH holding
// stand-ins for the dialog tools that record their arguments and exit with a
// given status.
class DefaultErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/velm_box_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
        for (const char* var : {"PATH", "DISPLAY"}) {
            const char* v = std::getenv(var);
            // nullopt keeps an unset variable apart from an empty one, so that TearDown can unset
            // it again.
            m_saved.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
        }
        // PATH is replaced, not extended, so that a real zenity or xmessage on the machine cannot
        // be found.
        setenv("PATH", m_dir.c_str(), 1);
        velm::SetErrorBoxSink(nullptr);
    }
    void TearDown() override {
        for (auto& [var, value] : m_saved) {
            if (value)
                setenv(var.c_str(), value->c_str(), 1);
            else
                unsetenv(var.c_str());
        }
        // PATH has been restored by now; before the loop above, the shell would look for rm in the
        // scratch folder.
        std::system(("rm -rf " + m_dir).c_str());
    }
    // The script writes one argument per line to <name>.args and exits with the given status. The
    // stream is closed before chmod, so the finished file can be executed.
    void Tool(const std::string& name, int status) {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << m_dir << "/" << name
                            << ".args\nexit " << status << "\n";
        chmod(path.c_str(), 0755);
    }
    std::string Args(const std::string& name) const {
        std::ifstream f(m_dir + "/" + name + ".args");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::string m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Success is status 0 from zenity but 101 from xmessage. The cases without a display still offer
// both tools with those statuses, so a false result there shows that DISPLAY decides. In the last
// case xmessage would fail, so true can only come from zenity.
TEST_F(DefaultErrorBoxTest, WaitedOnlyWhenAToolShowedItAndTheUserAnswered) {
    struct Case {
        const char* name;
        const char* display;  // null: unset
        int zenity, xmessage;  // exit status of the stand-in, -1: no such tool
        bool waited;
    } cases[] = {
        {"no display", nullptr, 0, 101, false},
        {"empty display", "", 0, 101, false},
        {"no tool", ":99", -1, -1, false},
        {"xmessage OK", ":99", -1, 101, true},
        {"xmessage cannot open the display", ":99", -1, 1, false},
        {"zenity OK", ":99", 0, -1, true},
        {"zenity failed", ":99", 255, -1, false},
        {"zenity comes first", ":99", 0, 1, true},
    };
    const std::string text = "'a.gm': it's \"odd\"; $(x) `y`";
    for (const Case& c : cases) {
        // Tools left from the previous case would make -1 mean something other than absent. The
        // .args files stay, for the checks after the loop.
        std::remove((m_dir + "/zenity").c_str());
        std::remove((m_dir + "/xmessage").c_str());
        if (c.zenity >= 0) Tool("zenity", c.zenity);
        if (c.xmessage >= 0) Tool("xmessage", c.xmessage);
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        testing::internal::CaptureStderr();
        bool waited = velm::ShowErrorBox("GM Compile Error", "%s", text.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(waited, c.waited) << c.name;
        // Always reported on stderr, once.
        EXPECT_EQ(err, "GM Compile Error: " + text + "\n") << c.name;
    }
    // The text reaches the tool as one argument, untouched by any shell.
    EXPECT_NE(Args("zenity").find("--text=" + text + "\n"), std::string::npos) << Args("zenity");
    // xmessage gets the text as a bare argument, hence a whole line with no option prefix.
    EXPECT_NE(Args("xmessage").find("\n" + text + "\n"), std::string::npos) << Args("xmessage");
}

}  // namespace
