// The star field: where construction puts each star (worked out from the
// generator's own sequence), its vertices, the ranges DrawRange draws, the
// script's star program drawing them into pixels, and the script type's
// calls with their messages.
#include "script_fixture.h"
#include "game/stars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "arg_case.h"
#include "core/error_box.h"
#include "game/scenery_random.h"
#include "game/stars_bind.h"
#include "render/gl_env.h"
#include "render/shader_program.h"
#include "scenery_test_util.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;
using scenery_test::ReferenceRandom;

namespace {

// The machine's generator and ReferenceRandom both start from this value, so a test can work out
// each star's position without asking the code under test.
constexpr uint32_t kSeed = 4242;

// Copies the whole buffer back from GL, sized by m_vertexCount, so an empty field gives an empty
// vector. It leaves no array buffer bound, which means a test that checks the binding must not
// call this between the action and the check.
std::vector<Stars::Vertex> ReadVertices(const Vbo& vbo) {
    std::vector<Stars::Vertex> out(static_cast<size_t>(vbo.m_vertexCount));
    glBindBuffer(GL_ARRAY_BUFFER, vbo.m_glId);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(out.size() * sizeof(Stars::Vertex)), out.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
}

// Gives each test a machine with a freshly seeded generator. The seed is set once in SetUp, so a
// second field built in the same test carries on in the sequence and gets other positions than the
// first.
class StarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        velm_test::ResetState();
        machine = std::make_unique<gmMachine>();
        gmSrand(machine.get(), kSeed);
    }
    void TearDown() override { machine.reset(); }
    SceneryRandom Random() { return SceneryRandom(machine.get()); }

    std::unique_ptr<gmMachine> machine;
};

// The count may be zero or negative, and a need not be the lower corner: the stars are spread from
// a towards b, whichever way that runs.
struct FieldCase {
    int count;
    Vec2 a, b;
};

class StarsField : public StarsTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(StarsField, EachStarIsFourVerticesAtItsDrawnPoint) {
    const FieldCase& fc = GetParam();
    StrongHandle<Stars> stars(new Stars(fc.count, fc.a, fc.b, Random()));
    // A negative count is expected to behave as zero: -3 gives m_count 0, no vertices and no
    // draws.
    const int n = fc.count > 0 ? fc.count : 0;
    EXPECT_EQ(stars->m_count, n);
    // The corners are kept as given, not sorted. With the swapped case m_cornerA.x stays 50
    // although m_cornerB.x is -10.
    EXPECT_EQ(stars->m_cornerA.x, fc.a.x);
    EXPECT_EQ(stars->m_cornerB.y, fc.b.y);
    const Vbo& vbo = *stars->m_vbo;
    EXPECT_EQ(vbo.m_vertexCount, 4 * n);
    // A vertex is five floats, x, y, s, t and index, so 5 x 4 = 20 bytes. The position takes the
    // first 8 and the other three travel together as one texture coordinate from offset 8.
    EXPECT_EQ(vbo.m_stride, 20);
    EXPECT_EQ(vbo.m_usage, static_cast<uint32_t>(GL_STATIC_DRAW));
    ASSERT_EQ(vbo.m_layout->m_attribs.size(), 2u);
    const VertexAttrib& p = vbo.m_layout->m_attribs[0];
    const VertexAttrib& t = vbo.m_layout->m_attribs[1];
    EXPECT_EQ(p.kind, VertexAttrib::kPosition);
    EXPECT_EQ(p.type, kAttribFloat);
    EXPECT_EQ(p.components, 2);
    EXPECT_EQ(p.stride, 20);
    EXPECT_EQ(p.offset, 0);
    EXPECT_EQ(t.kind, VertexAttrib::kTexCoord0);
    EXPECT_EQ(t.type, kAttribFloat);
    EXPECT_EQ(t.components, 3);
    EXPECT_EQ(t.stride, 20);
    EXPECT_EQ(t.offset, 8);

    const std::vector<Stars::Vertex> v = ReadVertices(vbo);
    ReferenceRandom r(kSeed);
    // The swapped corners need the min and max here: x then runs from 50 down to -10, and
    // comparing with a and b directly would fail.
    const float minX = std::min(fc.a.x, fc.b.x), maxX = std::max(fc.a.x, fc.b.x);
    const float minY = std::min(fc.a.y, fc.b.y), maxY = std::max(fc.a.y, fc.b.y);
    // Goes round the square in order. Vertex k of a star must have corner k, because that is all
    // that tells its four vertices apart.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < n; ++i) {
        // x is drawn before y, and swapping the two would shift the whole sequence. A fraction can
        // reach exactly 1, so a star may lie on b's edge. With the swapped corners a fraction of
        // 0.5 gives x = 50 - 60 x 0.5 = 20.
        const float x = fc.a.x + (fc.b.x - fc.a.x) * r.Fraction();
        const float y = fc.a.y + (fc.b.y - fc.a.y) * r.Fraction();
        EXPECT_GE(x, minX);
        EXPECT_LE(x, maxX);
        EXPECT_GE(y, minY);
        EXPECT_LE(y, maxY);
        for (int k = 0; k < 4; ++k) {
            const Stars::Vertex& s = v[static_cast<size_t>(4 * i + k)];
            EXPECT_FLOAT_EQ(s.x, x) << i << "," << k;
            EXPECT_FLOAT_EQ(s.y, y) << i << "," << k;
            EXPECT_EQ(s.s, corners[k][0]) << i << "," << k;
            EXPECT_EQ(s.t, corners[k][1]) << i << "," << k;
            EXPECT_EQ(s.index, static_cast<float>(i)) << i << "," << k;
        }
    }
    // Two draws per star and no more.
    EXPECT_EQ(gmRand(machine.get()), r.Next());
    // Four vertices of 20 bytes make 80 bytes a star, so the field of 300 reports 24000 and an
    // empty one 0.
    EXPECT_EQ(stars->NativeBytes(), static_cast<size_t>(n) * 80u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StarsField,
                         ::testing::Values(FieldCase{10, {0.0f, 0.0f}, {100.0f, 50.0f}},
                                           FieldCase{1, {-5.0f, 3.0f}, {5.0f, 4.0f}},
                                           FieldCase{37, {50.0f, 20.0f}, {-10.0f, -30.0f}},  // corners swapped
                                           FieldCase{300, {-1.0f, -1.0f}, {1.0f, 1.0f}},
                                           FieldCase{4, {7.0f, 7.0f}, {7.0f, 7.0f}},  // all at one point
                                           FieldCase{0, {0.0f, 0.0f}, {1.0f, 1.0f}},
                                           FieldCase{-3, {0.0f, 0.0f}, {1.0f, 1.0f}}));

// Vertex 2 is the (1, 1) corner, where s and t are both non-zero, so a mix-up with the index shows
// for stars 3 and 9. Star 3 has it at vertex 4 x 3 + 2 = 14.
TEST_F(StarsTest, VertexTwoOfEachStarCarriesItsIndex) {
    StrongHandle<Stars> stars(new Stars(10, {0.0f, 0.0f}, {100.0f, 50.0f}, Random()));
    const std::vector<Stars::Vertex> v = ReadVertices(*stars->m_vbo);
    for (int i : {0, 3, 9}) {
        const Stars::Vertex& s = v[static_cast<size_t>(4 * i + 2)];
        EXPECT_EQ(s.s, 1.0f);
        EXPECT_EQ(s.t, 1.0f);
        EXPECT_EQ(s.index, static_cast<float>(i));
    }
}

// from and to are fractions of the field, while first and vertices count vertices, four to a star.
// When vertices is not positive the test checks the sign alone, so first and the exact number in
// such a row serve only to show the arithmetic.
struct RangeCase {
    int count;
    float from, to;
    int first, vertices;  // vertices <= 0: nothing drawn
};

// The first star is trunc(count x from), held within 0 .. count, and the last is trunc(count x
// to), at most count - 1 and itself not drawn. The vertex count is 4 x (last - first); if the two
// are equal, the range runs to the end of the field instead. For 10 stars, 0.25 .. 0.75 gives 4 x
// (7 - 2) = 20 from vertex 8, and 0.5 .. 0.5 gives 4 x (10 - 5) = 20 from vertex 20.
const RangeCase kRanges[] = {
    {10, 0.0f, 1.0f, 0, 36},    // the cap is n - 1: the last star is left out
    {10, 0.0f, 0.5f, 0, 20},    // stars 0 .. 4
    {10, 0.0f, 0.0f, 0, 40},    // empty from star 0: the whole field
    {10, 0.8f, 0.2f, 32, -24},  // backwards: nothing
    {10, 0.25f, 0.75f, 8, 20},  // trunc(2.5) = 2 .. trunc(7.5) = 7
    {10, -0.5f, 0.3f, 0, 12},   // a negative start is star 0
    {10, 0.0f, 2.0f, 0, 36},    // past the end: capped
    {10, 0.0f, -0.05f, 0, 40},  // trunc(-0.5) = 0: empty from star 0
    {10, 0.0f, -0.2f, 0, -8},   // trunc(-2) = -2: nothing
    {10, 0.5f, 0.5f, 20, 20},   // empty part-way: from its first star to the end, inside the buffer
    {10, 0.95f, 0.95f, 36, 4},  // the same for the last star
    {10, 1.0f, 1.0f, 40, -4},   // first star past the cap: nothing
    {10, 3.0f, 3.0f, 40, -4},
    {7, 0.0f, 1.0f, 0, 24},
    {7, 0.3f, 0.6f, 8, 8},   // trunc(2.1) = 2 .. trunc(4.2) = 4
    {1, 0.0f, 1.0f, 0, 4},   // one star: last = 0, an empty range, so the whole field
    {0, 0.0f, 1.0f, 0, -4},  // no stars: nothing
    {10, -1e30f, 1e30f, 0, 36},
    {10, 1e30f, 1e30f, 40, -4},
    {10, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0, 20},
    {10, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0, -4},
};

TEST_F(StarsTest, RangeFollowsTheTruncationRules) {
    for (const RangeCase& c : kRanges) {
        // The generator runs on from row to row, which does no harm because no position is checked
        // here.
        StrongHandle<Stars> stars(new Stars(c.count, {0.0f, 0.0f}, {1.0f, 1.0f}, Random()));
        const Stars::VertexRange r = stars->Range(c.from, c.to);
        const std::string what =
            std::to_string(c.count) + ": " + std::to_string(c.from) + " .. " + std::to_string(c.to);
        if (c.vertices > 0) {
            EXPECT_EQ(r.m_first, c.first) << what;
            EXPECT_EQ(r.m_count, c.vertices) << what;
            // Guards the empty ranges that run to the end: for 0.95 .. 0.95 of 10 stars, 36 + 4 =
            // 40 is exactly the buffer's end.
            EXPECT_LE(r.m_first + r.m_count, 4 * c.count) << what << ": inside the buffer";
        } else {
            EXPECT_LE(r.m_count, 0) << what;
        }
    }
}

// The engine's star program from the game's shader folder.
class StarsDraw : public StarsTest {
protected:
    void SetUp() override {
        StarsTest::SetUp();
        // The sink has to be in place before the shaders are created, so that errors reported
        // while loading or linking end up in boxes and the assertion below can print them.
        SetErrorBoxSink(
            [this](const std::string& caption, const std::string& text) { boxes += caption + ": " + text + "\n"; });
        program = new ShaderProgram();
        program->AttachVertexShader(new Shader(GL_VERTEX_SHADER, "game/shoal/shader/stars.vp"));
        program->AttachFragShader(new Shader(GL_FRAGMENT_SHADER, "game/shoal/shader/stars.fp"));
        program->Link();
        ASSERT_EQ(boxes, "");
        ASSERT_TRUE(program->m_linked);
        // Looks the uniform up by name; location stays -1 if the program has none called stars,
        // and the assertion after the loop stops the test.
        for (const ShaderProgram::Uniform& u : program->Uniforms())
            if (u.name == "stars") location = u.location;
        ASSERT_GE(location, 0) << "the program's one uniform";
    }
    void TearDown() override {
        program.Reset();
        // The sink set in SetUp captures this, so it must be replaced before the fixture is
        // destroyed; a later error box would otherwise write to a dead object.
        SetErrorBoxSink([](const std::string&, const std::string&) {});
        StarsTest::TearDown();
    }
    // Largest half size 6 pixels, no twinkle; additive light on black.
    void Draw(Stars& stars, float from, float to) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glColor3f(1.0f, 1.0f, 1.0f);
        program->Begin();
        // The uniform is set while the program is in use, between Begin and End. The value 6 must
        // agree with the half size the pixel test works out.
        program->SetUniformFloat4(location, 6.0f, 0.0f, 0.0f, 0.0f);
        // DrawRange relies on the buffer and arrays that BeginVbo sets up, so it has to stay
        // between BeginVbo and EndVbo.
        stars.BeginVbo();
        stars.DrawRange(from, to);
        stars.EndVbo();
        program->End();
        glDisable(GL_BLEND);
    }
    int Red(Vec2 p) { return velm_test::ReadPixel(static_cast<int>(p.x), static_cast<int>(p.y)).r; }

    std::string boxes;
    StrongHandle<ShaderProgram> program;
    int location = -1;
};

TEST_F(StarsDraw, TheProgramSpreadsEachDrawnStarIntoADotAtItsPoint) {
    const int n = 8;
    StrongHandle<Stars> stars(new Stars(n, {60.0f, 60.0f}, {560.0f, 400.0f}, Random()));
    ReferenceRandom r(kSeed);
    std::vector<Vec2> at;
    for (int i = 0; i < n; ++i) {
        // The same formula as in the field test with this field's corners put in: 560 - 60 = 500
        // wide and 400 - 60 = 340 high.
        const float x = 60.0f + 500.0f * r.Fraction();
        const float y = 60.0f + 340.0f * r.Fraction();
        at.push_back({x, y});
    }
    // The dark probe sits 14 beside a star. With neighbours more than 30 away it is still over 16
    // from any other star, while a square of half size 6 reaches only about 8.5 at its corners. A
    // new seed or field size has to keep this distance.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            ASSERT_GT(std::hypot(at[i].x - at[j].x, at[i].y - at[j].y), 30.0f) << "the seed keeps the stars apart";

    struct Case {
        float from, to;
        int lit0, lit1;  // stars lit0 .. lit1 - 1 are drawn
    };
    // The same range rules with 8 stars: 0 .. 1 stops at the cap of 7, so star 7 stays dark, while
    // the empty range 0 .. 0 lights all eight. For 0.25 .. 0.5 the stars are 2 and 3.
    const Case cases[] = {
        {0.0f, 1.0f, 0, 7}, {0.0f, 0.0f, 0, 8}, {0.5f, 1.0f, 4, 7}, {0.25f, 0.5f, 2, 4}, {0.8f, 0.2f, 0, 0}};
    for (const Case& c : cases) {
        // Each case needs a black frame to start from, since light left by the case before would
        // fail the checks for exactly 0.
        velm_test::ResetState();
        velm_test::ScreenSpace screen;
        glLoadIdentity();
        Draw(*stars, c.from, c.to);
        for (int i = 0; i < n; ++i) {
            const bool lit = i >= c.lit0 && i < c.lit1;
            // Each star has its own size, from half of the 6 pixels up to just under the full 6.
            // Star 0 gets 3, and star 1 gets 6 x (0.5 + 0.5 x 0.618) = 4.85. This has to follow
            // the star program's own formula, as the corner probe depends on it.
            const float half = 6.0f * (0.5f + 0.5f * std::fmod(static_cast<float>(i) * 0.618034f, 1.0f));
            if (lit) {
                EXPECT_GE(Red(at[i]), 200) << c.from << ".." << c.to << " star " << i << " at its point";
                // The square's corner lies outside the round dot.
                EXPECT_LE(Red({at[i].x + half * 0.9f, at[i].y + half * 0.9f}), 40) << "star " << i;
            } else {
                EXPECT_EQ(Red(at[i]), 0) << c.from << ".." << c.to << " star " << i << " not drawn";
            }
            // Well beside every star: dark.
            EXPECT_EQ(Red({at[i].x + 14.0f, at[i].y}), 0) << "star " << i;
        }
    }
    // Starts at -1 so that a query that writes nothing cannot pass for the expected 0. These
    // checks make sure the drawing above left no buffer bound and no array enabled.
    GLint buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

TEST_F(StarsTest, BeginVboEnablesTheTwoArraysAndEndVboClears) {
    StrongHandle<Stars> stars(new Stars(3, {0.0f, 0.0f}, {1.0f, 1.0f}, Random()));
    // The texture coordinate array's state belongs to the active client texture unit, so unit 0,
    // the one the layout feeds, is selected before it is queried.
    glClientActiveTexture(GL_TEXTURE0);
    stars->BeginVbo();
    GLint buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(static_cast<GLuint>(buffer), stars->m_vbo->m_glId);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    GLint size = 0;
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &size);
    // Three components: s, t and the star's index.
    EXPECT_EQ(size, 3);
    stars->EndVbo();
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

class StarsScript : public scenery_test::ScriptFixture {
protected:
    void RegisterTypes(gmMachine* machine) override { RegisterStarsType(machine); }
    // Run puts this before every script, so the cases can use A and B without declaring them, and
    // a second Run on the same machine sets them again.
    const char* Prelude() const override { return "global A = v2(0.0, 0.0); global B = v2(100.0, 50.0);\n"; }
};

// The rows pin down how strict the calls are: parameters are numbered from 0, extra arguments are
// accepted, and ints and floats are not converted, so 10.0 is refused as a count and 0 as a range
// start. The last two rows call a method that was taken off its object.
const ArgCase kArgCases[] = {
    {"s = Stars(10, A, B)", ""},
    {"s = Stars(0, A, B); s = Stars(-4, B, A); s = Stars(2, A, B, \"extra\")", ""},
    {"s = Stars()", "expecting 3 param(s)"},
    {"s = Stars(10, A)", "expecting 3 param(s)"},
    {"s = Stars(10.0, A, B)", "expecting param 0 as int"},
    {"s = Stars(\"10\", A, B)", "expecting param 0 as int"},
    {"s = Stars(10, 1.0, B)", "expecting param 1 as vec2"},
    {"s = Stars(10, v3(1.0, 2.0, 3.0), B)", "expecting param 1 as vec2"},
    {"s = Stars(10, A, null)", "expecting param 2 as vec2"},
    {"s = Stars(10, A, 5)", "expecting param 2 as vec2"},
    {"s = Stars(10, A, B); s.BeginVbo(); s.DrawRange(0.0, 1.0); s.DrawRange(0.5, 0.5); s.EndVbo()", ""},
    {"s = Stars(10, A, B); s.BeginVbo(1); s.EndVbo(2, 3)", ""},
    {"s = Stars(10, A, B); s.DrawRange(0.0, 1.0, 7)", ""},
    {"s = Stars(10, A, B); s.DrawRange()", "expecting 2 param(s)"},
    {"s = Stars(10, A, B); s.DrawRange(0.0)", "expecting 2 param(s)"},
    {"s = Stars(10, A, B); s.DrawRange(0, 1.0)", "expecting param 0 as float"},
    {"s = Stars(10, A, B); s.DrawRange(A, 1.0)", "expecting param 0 as float"},
    {"s = Stars(10, A, B); s.DrawRange(0.0, 1)", "expecting param 1 as float"},
    {"s = Stars(10, A, B); s.DrawRange(0.0, null)", "expecting param 1 as float"},
    {"s = Stars(10, A, B); f = s.DrawRange; f(0.0, 1.0)", "-"},
    {"s = Stars(10, A, B); f = s.BeginVbo; f()", "-"},
};

TEST_F(StarsScript, ArgumentChecks) {
    // RunArgCases calls SetUp and TearDown around each case, replacing the machine the framework
    // had already made. The framework's own TearDown afterwards only resets an empty pointer.
    RunArgCases(kArgCases);
}

TEST_F(StarsScript, FieldFromTheScriptsSeedAndCountedByTheCollector) {
    ASSERT_EQ(Run("randseed(77); global s = Stars(10, A, B);"), "");
    const gmVariable s = Global("s");
    // Must stop the test if it fails, because the cast below is valid only for a Stars object.
    ASSERT_EQ(s.m_type, gmTypeId<Stars>(m.get()));
    const Stars* stars = static_cast<const Stars*>(s.GetUserObject()->m_user);
    EXPECT_EQ(stars->m_refCount, 1);
    EXPECT_EQ(stars->m_count, 10);
    // 10 stars x 80 bytes, the same figure NativeBytes gives, now counted in the machine's total.
    EXPECT_EQ(gmNativeMemory(m.get()), 800u);
    const std::vector<Stars::Vertex> v = ReadVertices(*stars->m_vbo);
    ReferenceRandom r(77);
    for (int i = 0; i < 10; ++i) {
        // A is the origin and B is (100, 50), so the general formula shrinks to a plain product.
        const float x = 100.0f * r.Fraction();
        const float y = 50.0f * r.Fraction();
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(4 * i + 3)].x, x) << i;
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(4 * i + 3)].y, y) << i;
    }
    // Drops the script's last reference, so the full collection can free the field and take its
    // 800 bytes off the total. The stars pointer must not be used after that.
    ASSERT_EQ(Run("global s = null;"), "");
    m->FullCollect();
    EXPECT_EQ(gmNativeMemory(m.get()), 0u);
}

}  // namespace
