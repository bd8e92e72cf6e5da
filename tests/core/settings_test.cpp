/*
 * Turns ini text into a Settings object, by path through Settings::Load or from a ConfigFile
 * already read, and checks the typed fields. A value that cannot be used ends in one of two ways:
 * most keys get a replacement and a warning, which ProblemsIn finds by section and key, while an
 * unreadable window size fills windowSizeError instead. The frame rate differs from the other
 * replaced values in that its field keeps the number read and FrameRate() supplies the usable one.
 * Settings built without a file start with zeros, empty text and no warnings.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
    // Removing the file here means the object must outlive the Load or ConfigFile call that reads
    // it; the resulting Settings can be used afterwards.
    ~IniFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Absent keys read as zero, off or empty, so each value here is something else: a key that was not
// picked up cannot pass unnoticed. The title also shows that outer blanks are dropped while the
// semicolon stays.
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
    // The reason is added to each message because the same checks run for several inputs, and a
    // failing line alone would not tell which one it was.
    EXPECT_EQ(s.window.width, 0) << why;
    EXPECT_EQ(s.window.height, 0) << why;
    EXPECT_FALSE(s.window.fullscreen) << why;
    EXPECT_FALSE(s.window.showConsole) << why;
    EXPECT_EQ(s.window.title, "") << why;
    // This is the stored field. FrameRate() would give 60 for the same settings.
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
    // A file that cannot be opened is no error at this level: the fields stay at zero and the path
    // asked for is still recorded.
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
    // WindowWidth stands ahead of any header and so belongs to the section with the empty name,
    // and fps differs from FPS by case, so neither reaches a field.
    ExpectAllAbsent(Settings::Load(misplaced.path()), "misplaced keys");
}

// Conversion stops at the first character that cannot continue a decimal integer. So "4.8e2" gives
// 4 and not 480, "1,000" gives 1, and "0x1" gives 0, which leaves GLCheckError off. A leading sign
// is accepted, as "+9" and "-640" show. Flags apply their own rule to the number obtained this
// way: 2 turns LogConsoleToFile on but leaves ShowAnalytics off.
TEST(Settings, ValuesReadLikeAtoiAndFlagsByTheirRule) {
    struct Case {
        const char* line;     // under its section
        const char* section;
        // Reads the one field under test as an int, with flags turned into 0 or 1, so that a
        // single table can cover both kinds.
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
        // Each case gets a file with just its own header and line, so no other key can influence
        // the field.
        IniFile f(std::string("[") + c.section + "]\n" + c.line + "\n");
        EXPECT_EQ(c.field(Settings::Load(f.path())), c.expected) << c.line;
    }
}

TEST(Settings, FromAConfigFileAsItWasRead) {
    // Only the last block of a repeated section counts, as the reader keeps it.
    IniFile f("[Window]\nFPS = 30\nTitle = first\n[Window]\nTitle = second\n");
    ConfigFile ini(f.path());
    Settings s(ini);
    // No path is passed to Settings here, so it has to come from the reader.
    EXPECT_EQ(s.file, f.path());
    EXPECT_EQ(s.window.fps, 0);
    EXPECT_EQ(s.window.title, "second");
}

TEST(Settings, ShippedFileLoadsByDefault) {
    Settings s = Settings::Load();  // common/ini/main.ini, tests run from the repository root
    EXPECT_EQ(s.file, "common/ini/main.ini");
    EXPECT_EQ(s.window.fps, 60);
    EXPECT_GT(s.window.width, 0);
    // Only the order of the two limits is fixed, which leaves the shipped amounts free to change.
    EXPECT_GT(s.virtualMachine.memUsageHard, s.virtualMachine.memUsageSoft);
}

}  // namespace

namespace {

// A value that cannot be used: what the key ends up as, and the one line that says so.
struct UnusableCase {
    const char* ini;
    const char* section;
    const char* key;
    // Takes the whole Settings because the replacement shows up in different places: through
    // FrameRate() for FPS, and in the field itself for the other keys.
    std::function<bool(const Settings&)> check;  // the value used instead
    const char* warning;                          // after "Warning: <file>: "; "" for none
};

// The warnings tell three situations apart: a missing key, text with no leading number, and a
// number out of range. FPS accepts 1 to 1000 inclusive, so 1000 passes without a warning and 1001
// falls back to 60. Text after a number is tolerated, as in "30 ; a remark". A collector value too
// large for an int takes its default, 16000 for GC_WorkPerIncrement, and is not clamped; an absent
// one stays 0 without a warning.
TEST(Settings, UnusableValuesAreNamedAndReplaced) {
    const UnusableCase cases[] = {
        {"[Window]\nFPS = 0\n", "Window", "FPS",
         [](const Settings& s) { return s.window.fps == 0 && s.window.FrameRate() == 60; },
         "[Window] FPS = \"0\" is out of range (1 to 1000); using 60"},
        {"[Window]\nFPS = -5\n", "Window", "FPS", [](const Settings& s) { return s.window.FrameRate() == 60; },
         "[Window] FPS = \"-5\" is out of range (1 to 1000); using 60"},
        {"[Window]\nFPS = 1001\n", "Window", "FPS", [](const Settings& s) { return s.window.FrameRate() == 60; },
         "[Window] FPS = \"1001\" is out of range (1 to 1000); using 60"},
        {"[Window]\nFPS = fast\n", "Window", "FPS", [](const Settings& s) { return s.window.FrameRate() == 60; },
         "[Window] FPS = \"fast\" is not a number; using 60"},
        {"[Window]\nWindowWidth = 1\n", "Window", "FPS", [](const Settings& s) { return s.window.FrameRate() == 60; },
         "[Window] FPS is missing; using 60"},
        {"[Window]\nFPS = 1000\n", "Window", "FPS", [](const Settings& s) { return s.window.FrameRate() == 1000; },
         ""},
        {"[Window]\nFPS = 30 ; a remark\n", "Window", "FPS",
         [](const Settings& s) { return s.window.FrameRate() == 30; }, ""},
        {"[Window]\nFullscreen = yes\n", "Window", "Fullscreen", [](const Settings& s) { return !s.window.fullscreen; },
         "[Window] Fullscreen = \"yes\" is not a number; using off"},
        {"[Window]\nShowAnalytics = 99999999999\n", "Window", "ShowAnalytics",
         [](const Settings& s) { return !s.window.showAnalytics; },
         "[Window] ShowAnalytics = \"99999999999\" is out of range; using off"},
        {"[VirtualMachine]\nGC_WorkPerIncrement = 99999999999999\n", "VirtualMachine", "GC_WorkPerIncrement",
         [](const Settings& s) { return s.virtualMachine.gcWorkPerIncrement == 16000; },
         "[VirtualMachine] GC_WorkPerIncrement = \"99999999999999\" is out of range; using 16000"},
        {"[VirtualMachine]\nGC_DestructPerIncrement = -99999999999\n", "VirtualMachine", "GC_DestructPerIncrement",
         [](const Settings& s) { return s.virtualMachine.gcDestructPerIncrement == 3000; },
         "[VirtualMachine] GC_DestructPerIncrement = \"-99999999999\" is out of range; using 3000"},
        {"[VirtualMachine]\nMemUsageSoft = lots\n", "VirtualMachine", "MemUsageSoft",
         [](const Settings& s) { return s.virtualMachine.memUsageSoft == 67108864; },
         "[VirtualMachine] MemUsageSoft = \"lots\" is not a number; using 67108864"},
        {"[VirtualMachine]\nMemUsageHard = \n", "VirtualMachine", "MemUsageHard",
         [](const Settings& s) { return s.virtualMachine.memUsageHard == 167772160; },
         "[VirtualMachine] MemUsageHard = \"\" is not a number; using 167772160"},
        {"[VirtualMachine]\nLogConsoleToFile = on\n", "VirtualMachine", "LogConsoleToFile",
         [](const Settings& s) { return !s.virtualMachine.logConsoleToFile; },
         "[VirtualMachine] LogConsoleToFile = \"on\" is not a number; using off"},
        // Absent collector keys keep reading as 0, as they always have.
        {"[VirtualMachine]\n", "VirtualMachine", "GC_WorkPerIncrement",
         [](const Settings& s) { return s.virtualMachine.gcWorkPerIncrement == 0; }, ""},
    };
    for (const UnusableCase& c : cases) {
        IniFile f(c.ini);
        const Settings s = Settings::Load(f.path());
        EXPECT_TRUE(c.check(s)) << c.ini;
        // Asking for one key matters because a text can raise other warnings too: the Fullscreen
        // case has no FPS line, so it also lacks a frame rate.
        const std::vector<std::string> lines = s.ProblemsIn(c.section, c.key);
        if (c.warning[0] == '\0') {
            EXPECT_TRUE(lines.empty()) << c.ini << lines.front();
        } else {
            // ASSERT ends the test when there is no line, before lines[0] is read.
            ASSERT_EQ(lines.size(), 1u) << c.ini;
            EXPECT_EQ(lines[0], "Warning: " + f.path() + ": " + c.warning) << c.ini;
        }
        // None of these values may stop the start, and that includes the cases where the window
        // size is simply absent.
        EXPECT_TRUE(s.windowSizeError.empty()) << c.ini;
    }
}

// An unreadable size gets no replacement. The message therefore has neither the "Warning: " prefix
// nor a "using" part, and it is kept in windowSizeError for the caller to act on.
TEST(Settings, AnUnreadableWindowSizeStopsTheStart) {
    const struct {
        const char* ini;
        // Null means that no error is expected, and the loop then compares with an empty string.
        const char* error;  // after "<file>: "
    } cases[] = {
        {"[Window]\nWindowWidth = abc\nWindowHeight = 720\n", "[Window] WindowWidth = \"abc\" is not a number"},
        {"[Window]\nWindowWidth = 640\nWindowHeight = abc\n", "[Window] WindowHeight = \"abc\" is not a number"},
        {"[Window]\nWindowWidth = 640\nWindowHeight = 480\n", nullptr},
        // Absent sizes read as 0; the window's own range check reports them.
        {"[Window]\n", nullptr},
    };
    for (const auto& c : cases) {
        IniFile f(c.ini);
        const Settings s = Settings::Load(f.path());
        if (c.error)
            EXPECT_EQ(s.windowSizeError, f.path() + ": " + c.error) << c.ini;
        else
            EXPECT_EQ(s.windowSizeError, "") << c.ini;
    }
}

// Beyond 32 bits a size saturates instead of wrapping (4294967297 would wrap
// to 1, a size the window accepts), so the window's range check refuses it.
TEST(Settings, WindowSizesBeyondAnIntSaturate) {
    IniFile f("[Window]\nWindowWidth = 4294967297\nWindowHeight = -99999999999\n");
    const Settings s = Settings::Load(f.path());
    EXPECT_EQ(s.window.width, 2147483647);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a wider type.
    EXPECT_EQ(s.window.height, -2147483647 - 1);
    // A saturated size still counts as a readable number, so refusing it is left to the window's
    // range check.
    EXPECT_EQ(s.windowSizeError, "");
}

// Warnings arise from reading a file, so settings made in code have none even though their rate is
// 0. FrameRate() works from the current field at each call: 0 gives 60, and after the assignment
// 40 gives 40.
TEST(Settings, HandMadeSettingsRunAtTheDefaultRateWithoutWarnings) {
    Settings s;
    EXPECT_EQ(s.window.FrameRate(), 60);
    EXPECT_TRUE(s.problems.empty());
    s.window.fps = 40;
    EXPECT_EQ(s.window.FrameRate(), 40);
}

}  // namespace
