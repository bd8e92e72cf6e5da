/*
 * Each test writes ini text to a scratch file, parses it with ConfigFile and then asks for values
 * by key and section. The table of integer cases goes through GetInt, which answers 0 when there
 * is nothing numeric to return, while the separate tests look at text through Find and GetTitle,
 * at missing input and at overlong lines. Find returns a pointer that is null for an absent key,
 * so it can tell absence from an empty or zero value.
 */
#include "core/config_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

using velm::ConfigFile;

namespace {

// Writes `text` to a scratch file and reads it back as a configuration.
class IniFile {
public:
    // mkstemp overwrites the X characters in place, which is why the name is a local array and not
    // a pointer to a literal. Its descriptor is closed at once because the text is written by
    // path.
    explicit IniFile(const std::string& text) {
        char name[] = "/tmp/velm_ini_XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        m_path = name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a ConfigFile opens it.
        std::ofstream(m_path, std::ios::binary) << text;
    }
    // The file goes with the object, so an IniFile has to stay in scope until its path has been
    // read.
    ~IniFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// An expected 0 shows only that no number was read: a missing key and a value without leading
// digits give the same result.
struct IntCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    int expected;
};

class ConfigIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ConfigIntTest, ReadsValue) {
    const IntCase& c = GetParam();
    IniFile f(c.text);
    ConfigFile ini(f.path());
    EXPECT_EQ(ini.GetInt(c.key, c.section), c.expected) << c.name;
}

// A semicolon opens a remark only as the first non-blank character of a line. In "FPS = 30;
// thirty" it stays in the value, and 30 comes out because the conversion stops at it. Likewise "K
// = 3=4" splits at the first equals sign, leaving "3=4", which reads as 3. A repeated header
// discards the earlier block, so FPS = 30 is gone once the second [Window] starts.
const IntCase kIntCases[] = {
    {"plain", "[Window]\nFPS=60\n", "Window", "FPS", 60},
    {"blanks around equals", "[Window]\n  FPS \t=  30\n", "Window", "FPS", 30},
    {"trailing remark after semicolon", "[Window]\nFPS = 30; thirty\n", "Window", "FPS", 30},
    {"commented key", "[Window]\n;FPS = 30\n", "Window", "FPS", 0},
    {"commented key after blanks", "[Window]\n   ; FPS = 30\n", "Window", "FPS", 0},
    {"keys are case-sensitive", "[Window]\nfps = 30\n", "Window", "FPS", 0},
    {"sections are case-sensitive", "[window]\nFPS = 30\n", "Window", "FPS", 0},
    {"missing section", "[Window]\nFPS = 30\n", "Other", "FPS", 0},
    {"missing key", "[Window]\nFPS = 30\n", "Window", "Width", 0},
    {"key before any section is not in Window", "FPS = 30\n[Window]\n", "Window", "FPS", 0},
    {"key before any section lives under the empty name", "FPS = 30\n[Window]\n", "", "FPS", 30},
    {"repeated section: last block wins", "[Window]\nFPS = 30\nWidth = 5\n[Other]\n[Window]\nHeight = 7\n",
     "Window", "FPS", 0},
    {"repeated section keeps the later keys", "[Window]\nFPS = 30\n[Window]\nHeight = 7\n", "Window",
     "Height", 7},
    {"later value replaces earlier", "[Window]\nFPS = 30\nFPS = 45\n", "Window", "FPS", 45},
    {"atoi: leading digits", "[Window]\nFPS = 12abc\n", "Window", "FPS", 12},
    {"atoi: sign", "[Window]\nFPS = -7\n", "Window", "FPS", -7},
    {"atoi: no digits", "[Window]\nFPS = abc\n", "Window", "FPS", 0},
    {"empty value", "[Window]\nFPS =   \n", "Window", "FPS", 0},
    {"CR LF line ends", "[Window]\r\nFPS = 50\r\nWidth = 9\r\n", "Window", "Width", 9},
    {"CR LF in a header", "[Window]\r\nFPS = 50\r\n", "Window", "FPS", 50},
    {"no newline at the end", "[Window]\nFPS = 25", "Window", "FPS", 25},
    {"header with text after it defines no key", "[Window] junk = 5\nFPS = 1\n", "Window", "junk", 0},
    {"header with text after it sets the section", "[Window] junk = 5\nFPS = 1\n", "Window", "FPS", 1},
    {"section name is not trimmed", "[ Window ]\nFPS = 1\n", " Window ", "FPS", 1},
    {"line without equals is ignored", "[Window]\nFPS 30\nX = 2\n", "Window", "X", 2},
    {"value keeps further equals", "[S]\nK = 3=4\n", "S", "K", 3},
};

// Each array element becomes a test of its own, numbered by position, so inserting a case
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rules, ConfigIntTest, ::testing::ValuesIn(kIntCases));

TEST(ConfigFile, TitleKeepsSemicolonAndInnerBlanks) {
    IniFile f("[Window]\nTitle =   my ; piece  of work \t\n");
    ConfigFile ini(f.path());
    EXPECT_STREQ(ini.GetTitle(), "my ; piece  of work");
}

TEST(ConfigFile, TitleAbsentIsEmpty) {
    IniFile f("[Window]\nFPS = 60\n");
    ConfigFile ini(f.path());
    EXPECT_STREQ(ini.GetTitle(), "");
}

TEST(ConfigFile, KeyWithInnerBlanksStaysWhole) {
    IniFile f("[S]\n  my key  = some value ; with remark  \n");
    ConfigFile ini(f.path());
    const std::string* v = ini.Find("my key", "S");
    // ASSERT leaves the test here on null, before the pointer is dereferenced below.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, "some value ; with remark");
}

TEST(ConfigFile, MissingFileIsEmpty) {
    ConfigFile ini("/nonexistent/velm/main.ini");
    EXPECT_EQ(ini.GetInt("FPS", "Window"), 0);
    EXPECT_STREQ(ini.GetTitle(), "");
}

TEST(ConfigFile, OverlongLineKeepsTheRestOfTheFile) {
    // The long line is cut to 127 characters; nothing of its tail becomes a
    // line of its own, and the lines after it are still read.
    std::string longValue(300, '7');
    std::string text = "[Window]\nLong = " + longValue + "\nTail = 1\nFPS = 42\n[Other]\nX = 3\n";
    IniFile f(text);
    ConfigFile ini(f.path());
    EXPECT_EQ(ini.GetInt("FPS", "Window"), 42);
    EXPECT_EQ(ini.GetInt("Tail", "Window"), 1);
    EXPECT_EQ(ini.GetInt("X", "Other"), 3);
    const std::string* v = ini.Find("Long", "Window");
    ASSERT_NE(v, nullptr);
    // The limit covers the whole line, key included: "Long = " takes 7 of the 127 characters, so
    // 120 of the 300 sevens remain.
    EXPECT_EQ(v->size(), 127u - std::string("Long = ").size());
}

TEST(ConfigFile, OverlongLineTailCannotForgeAKey) {
    // The remark has 202 characters before " FPS = 99", so the cut at 127 falls among the x's. If
    // the tail were read as a new line, FPS would come out as 99.
    std::string text = "[Window]\n; " + std::string(200, 'x') + " FPS = 99\nWidth = 3\n";
    IniFile f(text);
    ConfigFile ini(f.path());
    EXPECT_EQ(ini.GetInt("FPS", "Window"), 0);
    EXPECT_EQ(ini.GetInt("Width", "Window"), 3);
}

TEST(ConfigFile, ShippedSettingsHaveWorkingDefaults) {
    ConfigFile ini;  // common/ini/main.ini, tests run from the repository root
    EXPECT_EQ(ini.GetInt("WindowWidth", "Window"), 1280);
    EXPECT_EQ(ini.GetInt("WindowHeight", "Window"), 720);
    EXPECT_EQ(ini.GetInt("FPS", "Window"), 60);
    EXPECT_STRNE(ini.GetTitle(), "");
    EXPECT_GT(ini.GetInt("GC_WorkPerIncrement", "VirtualMachine"), 0);
    EXPECT_GT(ini.GetInt("MemUsageHard", "VirtualMachine"), ini.GetInt("MemUsageSoft", "VirtualMachine"));
}

}  // namespace
