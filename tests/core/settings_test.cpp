#include "core/settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "core/config_file.h"

using velm::ConfigFile;
using velm::Settings;

namespace {

// A scratch settings file holding `text`.
class IniFile {
public:
    explicit IniFile(const std::string& text) {
        char name[] = "/tmp/velm_settings_XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        m_path = name;
        std::ofstream(m_path, std::ios::binary) << text;
    }
    ~IniFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

TEST(Settings, EveryKeyWithItsType) {
    IniFile f(
        "[Window]\n"
        "WindowWidth = 800\n"
        "WindowHeight = 600\n"
        "Fullscreen = 1\n"
        "ShowConsole = 1\n"
        "Title =  my ; piece \n"
        "FPS = 50\n"
        "ShowAnalytics = 1\n"
        "GLCheckError = 1\n"
        "[VirtualMachine]\n"
        "LogConsoleToFile = 1\n"
        "GC_WorkPerIncrement = 16000\n"
        "GC_DestructPerIncrement = 3000\n"
        "MemUsageSoft = 67108864\n"
        "MemUsageHard = 167772160\n");
    Settings s = Settings::Load(f.path());
    EXPECT_EQ(s.file, f.path());
    EXPECT_EQ(s.window.width, 800);
    EXPECT_EQ(s.window.height, 600);
    EXPECT_TRUE(s.window.fullscreen);
    EXPECT_TRUE(s.window.showConsole);
    EXPECT_EQ(s.window.title, "my ; piece");
    EXPECT_EQ(s.window.fps, 50);
    EXPECT_TRUE(s.window.showAnalytics);
    EXPECT_TRUE(s.window.glCheckError);
    EXPECT_TRUE(s.virtualMachine.logConsoleToFile);
    EXPECT_EQ(s.virtualMachine.gcWorkPerIncrement, 16000);
    EXPECT_EQ(s.virtualMachine.gcDestructPerIncrement, 3000);
    EXPECT_EQ(s.virtualMachine.memUsageSoft, 67108864);
    EXPECT_EQ(s.virtualMachine.memUsageHard, 167772160);
}

// Every key absent: what a missing file, an empty one and keys in the wrong
// place all give.
void ExpectAllAbsent(const Settings& s, const std::string& why) {
    EXPECT_EQ(s.window.width, 0) << why;
    EXPECT_EQ(s.window.height, 0) << why;
    EXPECT_FALSE(s.window.fullscreen) << why;
    EXPECT_FALSE(s.window.showConsole) << why;
    EXPECT_EQ(s.window.title, "") << why;
    EXPECT_EQ(s.window.fps, 0) << why;
    EXPECT_FALSE(s.window.showAnalytics) << why;
    EXPECT_FALSE(s.window.glCheckError) << why;
    EXPECT_FALSE(s.virtualMachine.logConsoleToFile) << why;
    EXPECT_EQ(s.virtualMachine.gcWorkPerIncrement, 0) << why;
    EXPECT_EQ(s.virtualMachine.gcDestructPerIncrement, 0) << why;
    EXPECT_EQ(s.virtualMachine.memUsageSoft, 0) << why;
    EXPECT_EQ(s.virtualMachine.memUsageHard, 0) << why;
}

TEST(Settings, MissingKeysReadAsZero) {
    ExpectAllAbsent(Settings(), "made by hand");
    EXPECT_EQ(Settings().file, "");
    Settings missing = Settings::Load("/nonexistent/velm/main.ini");
    ExpectAllAbsent(missing, "missing file");
    EXPECT_EQ(missing.file, "/nonexistent/velm/main.ini");
    IniFile empty("");
    ExpectAllAbsent(Settings::Load(empty.path()), "empty file");
    // Each section's keys under the other section, in lower case, or commented out.
    IniFile misplaced(
        "WindowWidth = 1\n"
        "[VirtualMachine]\nWindowWidth = 1\nFPS = 60\nTitle = x\n"
        "[Window]\nfps = 60\n;ShowAnalytics = 1\nGC_WorkPerIncrement = 5\nLogConsoleToFile = 1\n");
    ExpectAllAbsent(Settings::Load(misplaced.path()), "misplaced keys");
}

TEST(Settings, ValuesReadLikeAtoiAndFlagsByTheirRule) {
    struct Case {
        const char* line;     // under its section
        const char* section;
        std::function<int(const Settings&)> field;
        int expected;
    } cases[] = {
        {"FPS = 30fps", "Window", [](const Settings& s) { return s.window.fps; }, 30},
        {"FPS = fast", "Window", [](const Settings& s) { return s.window.fps; }, 0},
        {"FPS =", "Window", [](const Settings& s) { return s.window.fps; }, 0},
        {"WindowWidth = -640", "Window", [](const Settings& s) { return s.window.width; }, -640},
        {"WindowHeight = 4.8e2", "Window", [](const Settings& s) { return s.window.height; }, 4},
        // Only exactly 1 shows the analytics.
        {"ShowAnalytics = 2", "Window", [](const Settings& s) { return int(s.window.showAnalytics); }, 0},
        {"ShowAnalytics = 1 ; on", "Window", [](const Settings& s) { return int(s.window.showAnalytics); }, 1},
        {"ShowAnalytics = yes", "Window", [](const Settings& s) { return int(s.window.showAnalytics); }, 0},
        // Any non-zero number is on for the others.
        {"Fullscreen = -1", "Window", [](const Settings& s) { return int(s.window.fullscreen); }, 1},
        {"Fullscreen = on", "Window", [](const Settings& s) { return int(s.window.fullscreen); }, 0},
        {"GLCheckError = 0x1", "Window", [](const Settings& s) { return int(s.window.glCheckError); }, 0},
        {"GLCheckError = 7", "Window", [](const Settings& s) { return int(s.window.glCheckError); }, 1},
        {"ShowConsole = 0", "Window", [](const Settings& s) { return int(s.window.showConsole); }, 0},
        {"LogConsoleToFile = 2", "VirtualMachine",
         [](const Settings& s) { return int(s.virtualMachine.logConsoleToFile); }, 1},
        {"LogConsoleToFile = true", "VirtualMachine",
         [](const Settings& s) { return int(s.virtualMachine.logConsoleToFile); }, 0},
        {"MemUsageSoft = 64 MB", "VirtualMachine", [](const Settings& s) { return s.virtualMachine.memUsageSoft; },
         64},
        {"MemUsageHard = +9", "VirtualMachine", [](const Settings& s) { return s.virtualMachine.memUsageHard; }, 9},
        {"GC_WorkPerIncrement = 1,000", "VirtualMachine",
         [](const Settings& s) { return s.virtualMachine.gcWorkPerIncrement; }, 1},
        {"GC_DestructPerIncrement = -3", "VirtualMachine",
         [](const Settings& s) { return s.virtualMachine.gcDestructPerIncrement; }, -3},
    };
    for (const Case& c : cases) {
        IniFile f(std::string("[") + c.section + "]\n" + c.line + "\n");
        EXPECT_EQ(c.field(Settings::Load(f.path())), c.expected) << c.line;
    }
}

TEST(Settings, FromAConfigFileAsItWasRead) {
    // Only the last block of a repeated section counts, as the reader keeps it.
    IniFile f("[Window]\nFPS = 30\nTitle = first\n[Window]\nTitle = second\n");
    ConfigFile ini(f.path());
    Settings s(ini);
    EXPECT_EQ(s.file, f.path());
    EXPECT_EQ(s.window.fps, 0);
    EXPECT_EQ(s.window.title, "second");
}

TEST(Settings, ShippedFileLoadsByDefault) {
    Settings s = Settings::Load();  // common/ini/main.ini, tests run from the repository root
    EXPECT_EQ(s.file, "common/ini/main.ini");
    EXPECT_EQ(s.window.fps, 60);
    EXPECT_GT(s.window.width, 0);
    EXPECT_GT(s.virtualMachine.memUsageHard, s.virtualMachine.memUsageSoft);
}

}  // namespace
