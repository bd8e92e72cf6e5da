// The opt-in script time limit of [VirtualMachine]: off unless a usable
// number says otherwise, with a warning naming the key for an unusable one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings.h"

namespace {

TEST(SettingsTimeLimit, ScriptTimeLimitMsIsOptInAndUnusableValuesAreOff) {
    struct Case {
        const char* ini;
        int32_t limit;
        const char* warning;  // after "Warning: <file>: "; "" for none
    };
    const Case cases[] = {
        {"[VirtualMachine]\n", 0, ""},
        {"[VirtualMachine]\nScriptTimeLimitMs = 0\n", 0, ""},
        {"[VirtualMachine]\nScriptTimeLimitMs = 250\n", 250, ""},
        {"[VirtualMachine]\nScriptTimeLimitMs = 5000 ; five seconds\n", 5000, ""},
        {"[VirtualMachine]\nScriptTimeLimitMs = soon\n", 0,
         "[VirtualMachine] ScriptTimeLimitMs = \"soon\" is not a number; using 0 (no limit)"},
        {"[VirtualMachine]\nScriptTimeLimitMs = -1\n", 0,
         "[VirtualMachine] ScriptTimeLimitMs = \"-1\" is out of range (0 or more); using 0 (no limit)"},
        {"[VirtualMachine]\nScriptTimeLimitMs = 99999999999\n", 0,
         "[VirtualMachine] ScriptTimeLimitMs = \"99999999999\" is out of range (0 or more); using 0 (no limit)"},
        // In another section it is not this key.
        {"[Window]\nScriptTimeLimitMs = 100\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        char name[] = "/tmp/velm_time_limit_XXXXXX";
        close(mkstemp(name));
        std::ofstream(name, std::ios::binary) << c.ini;
        const velm::Settings s = velm::Settings::Load(name);
        std::remove(name);
        EXPECT_EQ(s.virtualMachine.scriptTimeLimitMs, c.limit);
        const std::vector<std::string> lines = s.ProblemsIn("VirtualMachine", "ScriptTimeLimitMs");
        if (c.warning[0] == '\0') {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], std::string("Warning: ") + name + ": " + c.warning);
        }
    }
}

}  // namespace
