// Texture(v2(w, h)) from scripts: a size GL cannot hold is refused with the
// size the script asked for, even beyond the int range.
#include "render/texture_bind.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gl_env.h"
#include "render/texture.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;
using namespace velm_test;

// The refusal is a console line, not a script error: the machine's log stays empty, the script
// runs on, and Width and Height both read back 0.
TEST(TextureBind, ARefusedSizeIsTheSizeAskedFor) {
    ResetState();
    const int max = Texture::MaxSize();
    // Sizes beyond int are reported as the nearest int, so 1.0e12 becomes 2147483647 and -5.0e9
    // becomes -2147483648. A fraction is cut off: 0.5 becomes 0, which is below the minimum of 1
    // and so refused as well.
    const struct {
        const char* size;
        const char* said;
    } cases[] = {
        {"2147483647, 1", "2147483647x1"},
        {"1, 2147483647", "1x2147483647"},
        {"1.0e12, 3", "2147483647x3"},
        {"-5.0e9, 3", "-2147483648x3"},
        {"100000, 100000", "100000x100000"},
        {"-5, 4", "-5x4"},
        {"0.5, 8", "0x8"},
    };
    for (const auto& c : cases) {
        // A new machine for each case, so w, h and the log cannot carry over from the case before.
        auto m = std::make_unique<gmMachine>();
        gmRegisterStandardLibraries(m.get());
        RegisterTextureType(m.get());
        testing::internal::CaptureStdout();
        m->RunText((std::string("global t = Texture(v2(") + c.size + ")); global w = t.Width(); global h = t.Height();")
                       .c_str());
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(m->GetLog().empty()) << c.size;
        EXPECT_EQ(said, std::string("Texture: cannot create a ") + c.said + " texture: sizes run from 1 to " +
                            std::to_string(max) + "\n");
        EXPECT_EQ(m->GetGlobal("w").m_int, 0) << c.size;
        EXPECT_EQ(m->GetGlobal("h").m_int, 0) << c.size;
    }
}
