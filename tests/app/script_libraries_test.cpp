// The registration order fixes the user type ids scripts see: every engine
// type and every game type stays where it is, whatever is built yet.
#include "app/script_libraries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/machine.h"

namespace {

TEST(ScriptLibraries, TypeIdsFollowTheRegistrationOrder) {
    auto m = std::make_unique<gmMachine>();
    velm::RegisterScriptLibraries(m.get());
    const char* const names[] = {
        "file",          "fileFind",     "fileInfo",      "array",         "Cam2d",
        "Cam3d",         "Perlin2d",     "Sound",         "SoundRecorder", "MicrophoneRecorder",
        "Texture",       "VertexShader", "FragShader",    "Vbo",           "Fbo",
        "ShaderProgram", "LineGraph",    "CubicSpline2d", "Particles2d",   "Font",
        "Waves",         "Island",       "Tree",          "TreeBud",       "Aurora",
        "WaterRipples",  "Stars",        "Lantern",       "InterestCurve"};
    int id = 9;
    for (const char* name : names) {
        const gmStringObject* s = m->GetTypes().TypeNameObject(id);
        ASSERT_NE(s, nullptr) << id;
        EXPECT_EQ(std::string(s->GetString()), name) << "type " << id;
        ++id;
    }
    EXPECT_EQ(id, 38);
    EXPECT_EQ(m->GetTypes().TypeNameObject(38), nullptr);
}

}  // namespace
