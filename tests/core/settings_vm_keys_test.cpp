// The opt-in keys of [VirtualMachine]: "DebugMode" is off unless a number
// other than 0 says otherwise, "ScriptTimeLimitMs" is off (0) unless a
// usable number says otherwise; an unusable value is off, with a warning
// naming the key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings.h"

namespace {

// Loads `ini` from a scratch file and checks the key's warning: `warning` is
// what follows "Warning: <file>: ", "" for none. Returns what was loaded.
velm::Settings LoadAndCheckWarning(const char* ini, const char* key, const char* warning) {
    char name[] = "/tmp/velm_vm_keys_XXXXXX";
    close(mkstemp(name));
    std::ofstream(name, std::ios::binary) << ini;
    velm::Settings s = velm::Settings::Load(name);
    std::remove(name);
    const std::vector<std::string> lines = s.ProblemsIn("VirtualMachine", key);
    if (warning[0] == '\0') {
        EXPECT_TRUE(lines.empty());
    } else if (lines.size() != 1u) {
        ADD_FAILURE() << "expected one warning, got " << lines.size();
    } else {
        EXPECT_EQ(lines[0], std::string("Warning: ") + name + ": " + warning);
    }
    return s;
}

TEST(SettingsDebugMode, DebugModeIsOffUnlessSet) {
    struct Case {
        const char* ini;
        bool on;
        const char* warning;
    };
    const Case cases[] = {
        {"[VirtualMachine]\n", false, ""},
        {"[VirtualMachine]\nDebugMode = 0\n", false, ""},
        {"[VirtualMachine]\nDebugMode = 1\n", true, ""},
        {"[VirtualMachine]\nDebugMode = 1 ; the debugger\n", true, ""},
        {"[VirtualMachine]\nDebugMode = yes\n", false,
         "[VirtualMachine] DebugMode = \"yes\" is not a number; using off"},
        {"[VirtualMachine]\nDebugMode = 99999999999\n", false,
         "[VirtualMachine] DebugMode = \"99999999999\" is out of range; using off"},
        // In another section it is not this key.
        {"[Window]\nDebugMode = 1\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        EXPECT_EQ(LoadAndCheckWarning(c.ini, "DebugMode", c.warning).virtualMachine.debugMode, c.on);
    }
}

TEST(SettingsTimeLimit, ScriptTimeLimitMsIsOptInAndUnusableValuesAreOff) {
    struct Case {
        const char* ini;
        int32_t limit;
        const char* warning;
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
        EXPECT_EQ(LoadAndCheckWarning(c.ini, "ScriptTimeLimitMs", c.warning).virtualMachine.scriptTimeLimitMs,
                  c.limit);
    }
}

}  // namespace
