// The table GL that common/gm/gl.gm gives pieces: every name is a GL
// enumerant without its prefix and holds that enumerant's value, and the
// table holds exactly the names listed here, so a typo on either side shows.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "render/gl.h"
#include "script/machine.h"
#include "script/string_object.h"
#include "script/table_object.h"

namespace {

// Each name written once: the script key and the macro it must equal.
#define VELM_GL_ENUM(name) {#name, GL_##name}
const std::map<std::string, long long> kExpected = {
    // Capabilities
    VELM_GL_ENUM(ALPHA_TEST),
    VELM_GL_ENUM(BLEND),
    VELM_GL_ENUM(COLOR_MATERIAL),
    VELM_GL_ENUM(CULL_FACE),
    VELM_GL_ENUM(DEPTH_TEST),
    VELM_GL_ENUM(DITHER),
    VELM_GL_ENUM(FOG),
    VELM_GL_ENUM(LIGHTING),
    VELM_GL_ENUM(LIGHT0),
    VELM_GL_ENUM(LINE_SMOOTH),
    VELM_GL_ENUM(LINE_STIPPLE),
    VELM_GL_ENUM(MULTISAMPLE),
    VELM_GL_ENUM(NORMALIZE),
    VELM_GL_ENUM(POINT_SMOOTH),
    VELM_GL_ENUM(POINT_SPRITE),
    VELM_GL_ENUM(POLYGON_OFFSET_FILL),
    VELM_GL_ENUM(POLYGON_OFFSET_LINE),
    VELM_GL_ENUM(POLYGON_SMOOTH),
    VELM_GL_ENUM(SCISSOR_TEST),
    VELM_GL_ENUM(STENCIL_TEST),
    VELM_GL_ENUM(TEXTURE_2D),
    VELM_GL_ENUM(VERTEX_PROGRAM_POINT_SIZE),
    // Blend factors
    VELM_GL_ENUM(ZERO),
    VELM_GL_ENUM(ONE),
    VELM_GL_ENUM(SRC_COLOR),
    VELM_GL_ENUM(ONE_MINUS_SRC_COLOR),
    VELM_GL_ENUM(SRC_ALPHA),
    VELM_GL_ENUM(ONE_MINUS_SRC_ALPHA),
    VELM_GL_ENUM(DST_ALPHA),
    VELM_GL_ENUM(ONE_MINUS_DST_ALPHA),
    VELM_GL_ENUM(DST_COLOR),
    VELM_GL_ENUM(ONE_MINUS_DST_COLOR),
    VELM_GL_ENUM(SRC_ALPHA_SATURATE),
    // Blend equations
    VELM_GL_ENUM(FUNC_ADD),
    VELM_GL_ENUM(FUNC_SUBTRACT),
    VELM_GL_ENUM(FUNC_REVERSE_SUBTRACT),
    VELM_GL_ENUM(MIN),
    VELM_GL_ENUM(MAX),
    // Primitive kinds
    VELM_GL_ENUM(POINTS),
    VELM_GL_ENUM(LINES),
    VELM_GL_ENUM(LINE_LOOP),
    VELM_GL_ENUM(LINE_STRIP),
    VELM_GL_ENUM(TRIANGLES),
    VELM_GL_ENUM(TRIANGLE_STRIP),
    VELM_GL_ENUM(TRIANGLE_FAN),
    VELM_GL_ENUM(QUADS),
    VELM_GL_ENUM(QUAD_STRIP),
    VELM_GL_ENUM(POLYGON),
    // Buffer bits
    VELM_GL_ENUM(COLOR_BUFFER_BIT),
    VELM_GL_ENUM(DEPTH_BUFFER_BIT),
    VELM_GL_ENUM(STENCIL_BUFFER_BIT),
    // Matrix modes
    VELM_GL_ENUM(MODELVIEW),
    VELM_GL_ENUM(PROJECTION),
    VELM_GL_ENUM(TEXTURE),
    // Faces
    VELM_GL_ENUM(FRONT),
    VELM_GL_ENUM(BACK),
    VELM_GL_ENUM(FRONT_AND_BACK),
};
#undef VELM_GL_ENUM

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the script on a bare machine and lists every way its table GL differs
// from kExpected; empty when they agree.
std::vector<std::string> Differences(const std::string& source) {
    gmMachine machine;
    if (machine.RunText(source.c_str()) != 0) return {"the script does not compile"};
    const gmVariable gl = machine.GetGlobal("GL");
    if (gl.m_type != GM_TABLE) return {"no table GL"};

    std::vector<std::string> out;
    std::set<std::string> seen;
    const gmTableObject* table = gl.GetTableObject();
    int pos = GM_TABLE_ITER_START;
    gmVariable key, value;
    while (table->Iterate(pos, &key, &value)) {
        if (!key.IsString()) {
            out.push_back("a key that is not a name");
            continue;
        }
        const std::string name = key.GetStringObject()->GetString();
        seen.insert(name);
        const auto it = kExpected.find(name);
        if (it == kExpected.end()) {
            out.push_back(name + ": not a GL enumerant listed here");
        } else if (!value.IsInt()) {
            out.push_back(name + ": not an int");
        } else if (static_cast<long long>(static_cast<uint32_t>(value.m_int)) != it->second) {
            out.push_back(name + ": " + std::to_string(value.m_int) + " instead of " + std::to_string(it->second));
        }
    }
    for (const auto& [name, v] : kExpected)
        if (!seen.count(name)) out.push_back(name + ": missing");
    return out;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

const char* kGlScript = "common/gm/gl.gm";

}  // namespace

TEST(GlConstants, EveryNameHoldsItsGlValue) {
    const std::string source = ReadFile(kGlScript);
    ASSERT_FALSE(source.empty()) << "cannot read " << kGlScript;
    EXPECT_EQ(Joined(Differences(source)), "");
}

// The comparison itself: the script altered in each way must be told apart
// from the real one, naming the entry that is wrong.
TEST(GlConstants, AnAlteredTableIsReported) {
    const std::string source = ReadFile(kGlScript);
    ASSERT_FALSE(source.empty()) << "cannot read " << kGlScript;
    const struct {
        const char* from;
        const char* to;
        const char* named;
    } cases[] = {
        {"BLEND = 0x0BE2,", "BLEND = 0x0BE3,", "BLEND: "},                          // a wrong value
        {"  ZERO = 0,\n", "", "ZERO: missing"},                                     // a name left out
        {"  ONE = 1,\n", "  ONE = 1,\n  ONE_MINUS_ONE = 2,\n", "ONE_MINUS_ONE: "},  // a name not listed
        {"SRC_ALPHA = 0x0302,", "SRC_ALPA = 0x0302,", "SRC_ALPA: "},                // a misspelt name
        {"MIN = 0x8007,", "MIN = 32775.0,", "MIN: not an int"},                     // the value as a float
    };
    for (const auto& c : cases) {
        std::string altered = source;
        const size_t at = altered.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        altered.replace(at, std::string(c.from).size(), c.to);
        const std::string said = Joined(Differences(altered));
        EXPECT_NE(said.find(c.named), std::string::npos) << "altering '" << c.from << "' reported:\n" << said;
    }
}
