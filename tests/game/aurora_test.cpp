// The aurora: the strip it builds, what Draw sends and leaves behind, the
// pixels it fills, and the script type's calls with their messages.
#include "script_fixture.h"
#include "game/aurora.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "arg_case.h"
#include "game/aurora_bind.h"
#include "render/gl_env.h"
#include "scenery_test_util.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;
using scenery_test::ReadPositions;

namespace {

// Each test gets its own Aurora, held by a single StrongHandle and built after ResetState.
// TearDown drops the handle itself, so the object is let go before the fixture's destructor runs.
class AuroraTest : public ::testing::Test {
protected:
    void SetUp() override {
        velm_test::ResetState();
        aurora = new Aurora();
    }
    void TearDown() override { aurora.Reset(); }

    StrongHandle<Aurora> aurora;
};

TEST_F(AuroraTest, StripPairsFootAndTopInStepsOfOneSixtyFourth) {
    // Sixty-four steps need 65 columns, and two vertices in each make 130. The stride of 8 is two
    // 4-byte floats with no gap between vertices.
    const Vbo& vbo = *aurora->m_vbo;
    EXPECT_EQ(vbo.m_vertexCount, 130);
    EXPECT_EQ(vbo.m_stride, 8);
    EXPECT_EQ(vbo.m_usage, static_cast<uint32_t>(GL_STATIC_DRAW));
    ASSERT_EQ(vbo.m_layout->m_attribs.size(), 1u);
    const VertexAttrib& a = vbo.m_layout->m_attribs[0];
    EXPECT_EQ(a.kind, VertexAttrib::kPosition);
    EXPECT_EQ(a.type, kAttribFloat);
    EXPECT_EQ(a.components, 2);
    EXPECT_EQ(a.stride, 8);
    EXPECT_EQ(a.offset, 0);

    const std::vector<Vec2> v = ReadPositions(vbo);
    ASSERT_EQ(v.size(), 130u);
    struct Case {
        int vertex;
        float x, y;
    };
    // Even vertices are feet (y = 0) and odd ones tops (y = 1); x is the column, vertex / 2, over
    // 64. Vertex 101 is the top of column 50, so x = 50 / 64 = 0.78125. Multiples of 1/64 are
    // exact in a float, so plain equality works.
    const Case cases[] = {{0, 0.0f, 0.0f},       {1, 0.0f, 1.0f},   {2, 0.015625f, 0.0f},
                          {3, 0.015625f, 1.0f},  {64, 0.5f, 0.0f},  {65, 0.5f, 1.0f},
                          {101, 0.78125f, 1.0f}, {128, 1.0f, 0.0f}, {129, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(v[c.vertex].x, c.x) << c.vertex;
        EXPECT_EQ(v[c.vertex].y, c.y) << c.vertex;
    }
    for (int i = 0; i <= 64; ++i) {
        EXPECT_EQ(v[2 * i].x, static_cast<float>(i) / 64.0f) << i;
        EXPECT_EQ(v[2 * i + 1].x, v[2 * i].x) << i;
        EXPECT_EQ(v[2 * i].y, 0.0f) << i;
        EXPECT_EQ(v[2 * i + 1].y, 1.0f) << i;
    }
}

TEST_F(AuroraTest, DrawIsOneStripOf128TrianglesAndUnbindsAfter) {
    velm_test::ScreenSpace screen;
    glLoadIdentity();
    glScalef(640.0f, 100.0f, 1.0f);
    // A strip of n vertices gives n - 2 triangles, here 130 - 2 = 128, each seen as one polygon
    // token. Comparing the total as well catches any other primitive drawn along with them.
    const auto prims = velm_test::Capture([&] { aurora->Draw(); });
    EXPECT_EQ(velm_test::CountOf(prims, GL_POLYGON_TOKEN), 128);
    EXPECT_EQ(static_cast<int>(prims.size()), 128);
    GLint buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    glLoadIdentity();
}

TEST_F(AuroraTest, DrawFillsTheUnitSquareAsTheScriptPlacesIt) {
    velm_test::ScreenSpace screen;
    glLoadIdentity();
    glTranslatef(100.0f, 50.0f, 0.0f);
    glScalef(200.0f, 100.0f, 1.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    aurora->Draw();
    struct Probe {
        int x, y;
        int r;
    };
    // The transform puts the square at x 100 to 300 and y 50 to 150. The probes sit 2 or 3 pixels
    // inside or outside those edges, so rounding at an edge can't change the result. The colour is
    // white, so red alone tells filled from empty.
    const Probe probes[] = {{102, 52, 255}, {200, 100, 255}, {297, 147, 255},  // inside, corner to corner
                            {98, 100, 0},   {303, 100, 0},   {200, 47, 0},    {200, 153, 0}};
    for (const Probe& p : probes) EXPECT_EQ(velm_test::ReadPixel(p.x, p.y).r, p.r) << p.x << "," << p.y;
    glLoadIdentity();
}

TEST_F(AuroraTest, NativeBytesAreTheStripWhileItIsItsOwn) {
    EXPECT_EQ(aurora->NativeBytes(), 130u * 8u);
    // Alone, the strip counts as 130 x 8 = 1040 bytes. A second handle makes it shared, and the
    // same call must then report 0.
    StrongHandle<Vbo> shared = aurora->m_vbo;
    EXPECT_EQ(aurora->NativeBytes(), 0u);
}

class AuroraScript : public scenery_test::ScriptFixture {
protected:
    void RegisterTypes(gmMachine* machine) override { RegisterAuroraType(machine); }
};

// Surplus arguments are accepted. Update insists on a float first, and the integer 1 is refused,
// not converted. The last two rows take the method off its object and call it with no Aurora
// named.
const ArgCase kArgCases[] = {
    {"a = Aurora()", ""},
    {"a = Aurora(1, \"extra\")", ""},
    {"a = Aurora(); a.Draw(); a.Draw(3)", ""},
    {"a = Aurora(); a.Update(0.016)", ""},
    {"a = Aurora(); a.Update(0.016, 5)", ""},
    {"a = Aurora(); a.Update()", "expecting 1 param(s)"},
    {"a = Aurora(); a.Update(1)", "expecting param 0 as float"},
    {"a = Aurora(); a.Update(null)", "expecting param 0 as float"},
    {"a = Aurora(); a.Update(v2(1.0, 1.0))", "expecting param 0 as float"},
    {"a = Aurora(); f = a.Update; f(0.5)", "-"},
    {"a = Aurora(); f = a.Draw; f()", "-"},
};

TEST_F(AuroraScript, ArgumentChecks) {
    RunArgCases(kArgCases);
}

TEST_F(AuroraScript, UpdateLeavesTheStripAndTheCollectorCountsIt) {
    ASSERT_EQ(Run("global a = Aurora(); global b = Aurora();"), "");
    const gmVariable a = Global("a");
    ASSERT_EQ(a.m_type, gmTypeId<Aurora>(m.get()));
    Aurora* aurora = static_cast<Aurora*>(a.GetUserObject()->m_user);
    EXPECT_EQ(aurora->m_refCount, 1);
    EXPECT_NE(aurora, Global("b").GetUserObject()->m_user);
    EXPECT_EQ(gmNativeMemory(m.get()), 2u * 130u * 8u);

    const std::vector<Vec2> before = ReadPositions(*aurora->m_vbo);
    ASSERT_EQ(Run("a.Update(0.016); a.Update(1000.0); a.Update(-3.5);"), "");
    const std::vector<Vec2> after = ReadPositions(*aurora->m_vbo);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x) << i;
        EXPECT_EQ(after[i].y, before[i].y) << i;
    }

    ASSERT_EQ(Run("global a = null;"), "");
    // Clearing the global only drops the reference; the collection frees the object, and the count
    // falls from 2080 to the 1040 bytes of b. The raw pointer taken above must not be used after
    // this.
    m->FullCollect();
    EXPECT_EQ(gmNativeMemory(m.get()), 130u * 8u);
}

}  // namespace
