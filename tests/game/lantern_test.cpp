// The lantern: the box's 24 vertices, how its sides take a texture, the
// pixels it fills, and the script type's calls with their messages.
#include "script_fixture.h"
#include "game/lantern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "arg_case.h"
#include "game/lantern_bind.h"
#include "render/gl_env.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;

namespace {

// Checks a lantern from its vertex buffer up to its script type. The first tests build one
// directly in the LanternTest fixture, read the vertices back from GL, and compare layout,
// positions and texture coordinates with fixed expectations; two more draw it and inspect the
// primitives, the binding state left behind and the pixels. The LanternScript tests go through a
// script machine instead, checking argument messages and the memory the collector is told about.
// Coordinates are compared exactly, so kH must be the very float the lantern stores. The box is 2
// wide, 2 deep and about 3.236 high.
constexpr float kH = 1.618034f;  // half the height

// Copies the whole buffer out of GL, so a later change to it can't alter the result. The size
// comes from m_vertexCount, and the bytes are taken as Lantern::Vertex, which holds only while the
// stride equals that struct's size. Binding 0 afterwards keeps the helper from leaving GL state
// that would disturb a draw.
std::vector<Lantern::Vertex> ReadVertices(const Vbo& vbo) {
    std::vector<Lantern::Vertex> out(static_cast<size_t>(vbo.m_vertexCount));
    glBindBuffer(GL_ARRAY_BUFFER, vbo.m_glId);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(out.size() * sizeof(Lantern::Vertex)), out.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
}

class LanternTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The state reset comes first, so the lantern creates its buffer in a known GL state.
        velm_test::ResetState();
        lantern = new Lantern();
    }
    // Drops the fixture's reference at the end of each test rather than leaving it to the
    // fixture's destructor.
    void TearDown() override { lantern.Reset(); }

    StrongHandle<Lantern> lantern;
};

TEST_F(LanternTest, BufferLayoutIsPositionThenTextureCoordinate) {
    const Vbo& vbo = *lantern->m_vbo;
    EXPECT_EQ(vbo.m_vertexCount, 24);
    // Three position floats and two texture floats make 12 + 8 = 20 bytes, which is also why the
    // texture coordinate starts at offset 12.
    EXPECT_EQ(vbo.m_stride, 20);
    EXPECT_EQ(vbo.m_usage, static_cast<uint32_t>(GL_STATIC_DRAW));
    ASSERT_EQ(vbo.m_layout->m_attribs.size(), 2u);
    const VertexAttrib& p = vbo.m_layout->m_attribs[0];
    const VertexAttrib& t = vbo.m_layout->m_attribs[1];
    EXPECT_EQ(p.kind, VertexAttrib::kPosition);
    EXPECT_EQ(p.type, kAttribFloat);
    EXPECT_EQ(p.components, 3);
    EXPECT_EQ(p.stride, 20);
    EXPECT_EQ(p.offset, 0);
    EXPECT_EQ(t.kind, VertexAttrib::kTexCoord0);
    EXPECT_EQ(t.type, kAttribFloat);
    EXPECT_EQ(t.components, 2);
    EXPECT_EQ(t.stride, 20);
    EXPECT_EQ(t.offset, 12);
    EXPECT_EQ(lantern->NativeBytes(), 480u);
    // The 480 bytes are 24 vertices of 20. Once a second handle holds the buffer, the lantern
    // reports none of them, so shared memory isn't charged to it.
    StrongHandle<Vbo> shared = lantern->m_vbo;
    EXPECT_EQ(lantern->NativeBytes(), 0u);
}

TEST_F(LanternTest, TheSixQuadsVertexByVertex) {
    // Four vertices a quad, in the order x = 1, x = -1, z = -1, z = 1, top, bottom. The order is
    // part of what is pinned, since the drawing test further down relies on z = 1 coming after z =
    // -1.
    const Lantern::Vertex expected[24] = {
        {1, kH, 1, 0, 0},         {1, kH, -1, 1, 0},         {1, -kH, -1, 1, 1},       {1, -kH, 1, 0, 1},
        {-1, -kH, 1, 1, 1},       {-1, -kH, -1, 0, 1},       {-1, kH, -1, 0, 0},       {-1, kH, 1, 1, 0},
        {1, kH, -1, 0, 0},        {-1, kH, -1, 1, 0},        {-1, -kH, -1, 1, 1},      {1, -kH, -1, 0, 1},
        {1, -kH, 1, 1, 1},        {-1, -kH, 1, 0, 1},        {-1, kH, 1, 0, 0},        {1, kH, 1, 1, 0},
        {1, kH, 1, 0.5f, 0.5f},   {-1, kH, 1, 0.5f, 0.5f},   {-1, kH, -1, 0.5f, 0.5f}, {1, kH, -1, 0.5f, 0.5f},
        {1, -kH, -1, 0.5f, 0.5f}, {-1, -kH, -1, 0.5f, 0.5f}, {-1, -kH, 1, 0.5f, 0.5f}, {1, -kH, 1, 0.5f, 0.5f},
    };
    const std::vector<Lantern::Vertex> v = ReadVertices(*lantern->m_vbo);
    ASSERT_EQ(v.size(), 24u);
    for (size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(v[i].x, expected[i].x) << i;
        EXPECT_EQ(v[i].y, expected[i].y) << i;
        EXPECT_EQ(v[i].z, expected[i].z) << i;
        EXPECT_EQ(v[i].u, expected[i].u) << i;
        EXPECT_EQ(v[i].v, expected[i].v) << i;
    }
}

TEST_F(LanternTest, EachQuadIsOneFaceAndTheSidesMapTheWholeTexture) {
    const std::vector<Lantern::Vertex> v = ReadVertices(*lantern->m_vbo);
    ASSERT_EQ(v.size(), 24u);
    // Which coordinate each quad holds fixed, and at what value.
    struct Face {
        int axis;  // 0 x, 1 y, 2 z
        float at;
        bool side;
    };
    // Indexed by quad number, so the rows must follow the buffer order: quad 2, for instance, is
    // vertices 8 to 11 and lies at z = -1.
    const Face faces[6] = {{0, 1, true}, {0, -1, true}, {2, -1, true}, {2, 1, true}, {1, kH, false}, {1, -kH, false}};
    for (int q = 0; q < 6; ++q) {
        // A set drops repeats, so a side that used one texture corner twice would end with fewer
        // than four pairs.
        std::set<std::pair<float, float>> uv;
        for (int k = 0; k < 4; ++k) {
            const Lantern::Vertex& p = v[static_cast<size_t>(4 * q + k)];
            const float c[3] = {p.x, p.y, p.z};
            EXPECT_EQ(c[faces[q].axis], faces[q].at) << q << "," << k;
            // Every vertex a corner of the box.
            EXPECT_EQ(std::abs(p.x), 1.0f);
            EXPECT_EQ(std::abs(p.y), kH);
            EXPECT_EQ(std::abs(p.z), 1.0f);
            if (faces[q].side) {
                EXPECT_EQ(p.v, p.y > 0 ? 0.0f : 1.0f) << q << "," << k << ": v = 0 at the top";
                uv.insert({p.u, p.v});
            } else {
                // The two ends take the single point in the middle of the texture at all four
                // vertices, so they show one flat colour.
                EXPECT_EQ(p.u, 0.5f);
                EXPECT_EQ(p.v, 0.5f);
            }
        }
        if (faces[q].side) {
            EXPECT_EQ(uv.size(), 4u) << q << ": the four texture corners";
        }
    }
}

TEST_F(LanternTest, DrawIsSixQuadsAndUnbindsAfter) {
    velm_test::ScreenSpace screen;
    glLoadIdentity();
    glTranslatef(300.0f, 200.0f, 0.0f);
    glRotatef(30.0f, 1.0f, 1.0f, 0.0f);  // no face edge-on
    glScalef(40.0f, 40.0f, 40.0f);
    const auto prims = velm_test::Capture([&] { lantern->Draw(); });
    EXPECT_EQ(velm_test::CountOf(prims, GL_POLYGON_TOKEN), 12) << "each quad as two triangles";
    // Starts at -1 so that a query which wrote nothing can't pass for the expected 0.
    GLint buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    glLoadIdentity();
}

TEST_F(LanternTest, FrontFaceShowsTheTextureUprightAcrossTheBox) {
    // Four texels, rows from v = 0: red, green over blue, white.
    const unsigned char texels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // A row is two texels of three bytes, 6 in all. With the default alignment of 4, GL would
    // expect rows 8 bytes apart and read the second one from the wrong place; the default is put
    // back after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The default minifying filter needs mipmaps, and without them the texture would count as
    // incomplete. Nearest sampling also keeps the four colours unblended, so the probes can
    // compare exact values.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    // Replace mode shows the texel itself, whatever the current colour is.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    velm_test::ScreenSpace screen;
    glLoadIdentity();
    glTranslatef(300.0f, 200.0f, 0.0f);
    glScalef(50.0f, 50.0f, 50.0f);
    // Seen along -z the sides x = ±1 and the ends are edge-on; the face
    // z = +1 is drawn after z = -1 and covers it.
    lantern->Draw();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &tex);

    struct Probe {
        int x, y;
        int r, g, b;
    };
    // The box spans x 250 to 350 and y 119.1 to 280.9. Probe (275, 240) therefore has u = 25 / 100
    // = 0.25 and v = 40.9 / 161.8, about 0.25, the middle of the first texel. The last two probes
    // fall just outside and must stay black.
    const Probe probes[] = {
        {275, 240, 255, 0, 0},      // upper left: (u, v) near (0, 0)
        {325, 240, 0, 255, 0},      // upper right
        {275, 160, 0, 0, 255},      // lower left
        {325, 160, 255, 255, 255},  // lower right
        {300, 200 + 83, 0, 0, 0},   // above the top (50 kH = 80.9)
        {353, 200, 0, 0, 0},        // right of the box
    };
    for (const Probe& p : probes) {
        const velm_test::Rgba c = velm_test::ReadPixel(p.x, p.y);
        EXPECT_EQ(c.r, p.r) << p.x << "," << p.y;
        EXPECT_EQ(c.g, p.g) << p.x << "," << p.y;
        EXPECT_EQ(c.b, p.b) << p.x << "," << p.y;
    }
    glLoadIdentity();
}

class LanternScript : public scenery_test::ScriptFixture {
protected:
    void RegisterTypes(gmMachine* machine) override { RegisterLanternType(machine); }
};

// Each row is a script and the message it should give, empty for none. Spare arguments are
// accepted, a missing one is reported by count, and an int is not converted to float, so
// Update(16) fails. The rows with "-" call a method without its object.
const ArgCase kArgCases[] = {
    {"l = Lantern()", ""},
    {"l = Lantern(v2(1.0, 2.0), 3)", ""},
    {"l = Lantern(); l.Draw(); l.Draw(null)", ""},
    {"l = Lantern(); l.Update(0.016)", ""},
    {"l = Lantern(); l.Update(0.016, \"extra\")", ""},
    {"l = Lantern(); l.Update()", "expecting 1 param(s)"},
    {"l = Lantern(); l.Update(16)", "expecting param 0 as float"},
    {"l = Lantern(); l.Update(\"0.016\")", "expecting param 0 as float"},
    {"l = Lantern(); f = l.Update; f(0.016)", "-"},
    {"l = Lantern(); f = l.Draw; f()", "-"},
};

TEST_F(LanternScript, ArgumentChecks) {
    RunArgCases(kArgCases);
}

TEST_F(LanternScript, UpdateLeavesTheBoxAndTheCollectorCountsIt) {
    ASSERT_EQ(Run("global l = Lantern();"), "");
    const gmVariable l = Global("l");
    // The cast below is valid only for this type, so a mismatch has to stop the test here.
    ASSERT_EQ(l.m_type, gmTypeId<Lantern>(m.get()));
    const Lantern* lantern = static_cast<const Lantern*>(l.GetUserObject()->m_user);
    // The script object holds the one reference, which is what lets the collector free the lantern
    // at the end.
    EXPECT_EQ(lantern->m_refCount, 1);
    EXPECT_EQ(gmNativeMemory(m.get()), 480u);
    const std::vector<Lantern::Vertex> before = ReadVertices(*lantern->m_vbo);
    ASSERT_EQ(Run("l.Update(0.016); l.Update(5.0);"), "");
    const std::vector<Lantern::Vertex> after = ReadVertices(*lantern->m_vbo);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x) << i;
        EXPECT_EQ(after[i].y, before[i].y) << i;
        EXPECT_EQ(after[i].u, before[i].u) << i;
    }
    ASSERT_EQ(Run("global l = null;"), "");
    // Clearing the global only makes the object unreachable; the full collection releases it and
    // takes its 480 bytes off the count. The raw lantern pointer must not be used from here on.
    m->FullCollect();
    EXPECT_EQ(gmNativeMemory(m.get()), 0u);
}

}  // namespace
