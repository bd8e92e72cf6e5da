// "DebugMode" of [VirtualMachine]: off unless a number other than 0 says
// otherwise; an unreadable value is off, with a warning naming the key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings.h"

namespace {

TEST(SettingsDebugMode, DebugModeIsOffUnlessSet) {
    struct Case {
        const char* ini;
        bool on;
        const char* warning;  // after "Warning: <file>: "; "" for none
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
        char name[] = "/tmp/velm_debug_mode_XXXXXX";
        close(mkstemp(name));
        std::ofstream(name, std::ios::binary) << c.ini;
        const velm::Settings s = velm::Settings::Load(name);
        std::remove(name);
        EXPECT_EQ(s.virtualMachine.debugMode, c.on);
        const std::vector<std::string> lines = s.ProblemsIn("VirtualMachine", "DebugMode");
        if (c.warning[0] == '\0') {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], std::string("Warning: ") + name + ": " + c.warning);
        }
    }
}

}  // namespace
