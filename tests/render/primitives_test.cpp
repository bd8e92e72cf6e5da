// What each primitive sends to GL, read back through GL feedback, and a few
// pixels of the filled shapes.
#include "render/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gl_env.h"

using namespace velm;
using namespace velm_test;

namespace {

// Tolerance in window pixels, for the rounding of the sines, cosines and transforms on both sides
// of a comparison.
constexpr float kTol = 2e-3f;

class Primitives : public ::testing::Test {
protected:
    void SetUp() override { ResetState(); }
};

::testing::AssertionResult Near(const FbVertex& v, float x, float y) {
    // Only x and y are compared; a test that cares about depth has to look at z itself.
    if (std::fabs(v.x - x) <= kTol && std::fabs(v.y - y) <= kTol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "vertex (" << v.x << ", " << v.y << ") expected (" << x << ", " << y << ")";
}

// A triangle matches when its three vertices are the expected three in any
// order: GL may start a feedback triangle at another corner, and turns every
// other triangle of a strip round to keep the winding.
::testing::AssertionResult SameTriangle(const FbPrimitive& p, const Vec2 (&e)[3]) {
    if (p.kind != GL_POLYGON_TOKEN || p.v.size() != 3)
        return ::testing::AssertionFailure() << "not a triangle";
    // All six orders of three corners are accepted, the three reversed ones included, so a match
    // says nothing about the winding.
    const int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    for (const auto& perm : perms) {
        bool all = true;
        for (int k = 0; k < 3; ++k) all = all && Near(p.v[perm[k]], e[k].x, e[k].y);
        if (all) return ::testing::AssertionSuccess();
    }
    auto f = ::testing::AssertionFailure() << "triangle";
    for (const auto& v : p.v) f << " (" << v.x << ", " << v.y << ")";
    f << " expected";
    for (const auto& v : e) f << " (" << v.x << ", " << v.y << ")";
    return f;
}

// The angle is in radians, from the positive x axis towards positive y.
Vec2 Rim(Vec2 c, float r, float angle) { return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)}; }

// Window coordinates of a feedback vertex back in the object space of a
// draw made with identity projection and a uniform modelview scale.
Vec3 ToObject(const FbVertex& v, float scale) {
    // Undoes the viewport first, taking 0..width to -1..1, then the scale. At scale 0.5 a vertex
    // at three quarters of the width is 0.5 in clip units and 1.0 in object space. Depth 0..1 goes
    // back the same way, without a change of sign, which holds only while the projection is the
    // identity.
    return {(2.0f * v.x / WindowWidth() - 1.0f) / scale, (2.0f * v.y / WindowHeight() - 1.0f) / scale,
            (2.0f * v.z - 1.0f) / scale};
}

bool Near3(Vec3 a, Vec3 b) {
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f;
}

}  // namespace

TEST_F(Primitives, FilledCircleIsAFanClosingOnItsFirstRimPoint) {
    const Vec2 c{400, 300};
    for (int segments : {32, 8, 3}) {
        ScreenSpace cam;
        auto prims = Capture([&] {
            if (segments == 32)
                DrawCircle(c, 100.0f);  // the default count
            else
                DrawCircle(c, 100.0f, segments);
        });
        // n + 2 fan vertices make n triangles.
        ASSERT_EQ(static_cast<int>(prims.size()), segments) << segments;
        // The constant is slightly less than a full turn, so the last rim point misses the first
        // by about 0.0001 pixel at radius 100, well inside kTol.
        const float step = 6.283184f / static_cast<float>(segments);
        for (int k = 0; k < segments; ++k) {
            // Triangle k spans the centre and rim points k and k + 1. For the last k the second
            // rim point is a full turn on, which checks that the fan closes.
            const Vec2 tri[3] = {c, Rim(c, 100, k * step), Rim(c, 100, (k + 1) * step)};
            EXPECT_TRUE(SameTriangle(prims[k], tri)) << "segments " << segments << " triangle " << k;
        }
    }
}

TEST_F(Primitives, CircleOutlineIsALoopOfNPoints) {
    ScreenSpace cam;
    const Vec2 c{300, 200};
    auto prims = Capture([&] { DrawCircleWire(c, 50.0f); });
    ASSERT_EQ(prims.size(), 32u);
    const float step = 6.283184f / 32;
    for (int k = 0; k < 32; ++k) {
        ASSERT_EQ(prims[k].kind, static_cast<GLenum>(GL_LINE_TOKEN));
        // The index wraps, so segment 31 must run from point 31 back to point 0. A line strip
        // without the closing segment would give only 31 primitives.
        Vec2 a = Rim(c, 50, k * step), b = Rim(c, 50, ((k + 1) % 32) * step);
        EXPECT_TRUE(Near(prims[k].v[0], a.x, a.y)) << k;
        EXPECT_TRUE(Near(prims[k].v[1], b.x, b.y)) << k;
    }
}

TEST_F(Primitives, DonutStripAlternatesInnerAndOuterRadius) {
    ScreenSpace cam;
    const Vec2 c{400, 300};
    const int n = 6;
    auto prims = Capture([&] { DrawDonut(c, 100.0f, 20.0f, n); });
    // n + 1 pairs of points make 2n + 2 strip vertices, and a strip has two triangles fewer than
    // vertices: 14 vertices give 12 triangles for n = 6.
    ASSERT_EQ(static_cast<int>(prims.size()), 2 * n);
    const float step = 6.283184f / n;
    std::vector<Vec2> strip;
    for (int i = 0; i <= n; ++i) {
        // The width lies half on each side of the radius: 100 - 20 / 2 = 90 inside and 100 + 20 /
        // 2 = 110 outside. The first pair is repeated at the full turn to close the ring.
        strip.push_back(Rim(c, 90, i * step));
        strip.push_back(Rim(c, 110, i * step));
    }
    for (int k = 0; k < 2 * n; ++k) {
        const Vec2 tri[3] = {strip[k], strip[k + 1], strip[k + 2]};
        EXPECT_TRUE(SameTriangle(prims[k], tri)) << k;
    }
}

TEST_F(Primitives, ArcEndsExactlyAtItsEndAngleInEitherDirection) {
    ScreenSpace cam;
    const Vec2 c{400, 300};
    struct Case {
        float a0, a1;
        int n;
    } cases[] = {{0.0f, 3.1415927f, 4}, {1.0f, -0.5f, 3}};
    for (const Case& t : cases) {
        auto prims = Capture([&] { DrawArc(c, 80.0f, t.a0, t.a1, t.n); });
        ASSERT_EQ(static_cast<int>(prims.size()), t.n);
        // The step keeps its sign, so an end angle below the start runs backwards: from 1.0 to
        // -0.5 in 3 pieces it is -0.5, giving the angles 1, 0.5, 0 and -0.5. Nothing is wrapped to
        // a positive range.
        const float d = (t.a1 - t.a0) / t.n;
        for (int i = 0; i < t.n; ++i) {
            Vec2 a = Rim(c, 80, t.a0 + i * d), b = Rim(c, 80, t.a0 + (i + 1) * d);
            EXPECT_TRUE(Near(prims[i].v[0], a.x, a.y)) << i;
            EXPECT_TRUE(Near(prims[i].v[1], b.x, b.y)) << i;
        }
        // The end is worked out from a1 itself and not by adding up steps, so an arc that stops
        // one piece short fails here.
        Vec2 end = Rim(c, 80, t.a1);
        EXPECT_TRUE(Near(prims.back().v[1], end.x, end.y));
    }
}

TEST_F(Primitives, RectanglesStartAtTheRightEdgeOfTheBottom) {
    ScreenSpace cam;
    const Vec2 pos{100, 50}, size{40, 30};
    // Filled: one quad, which GL splits into two triangles its own way; both
    // stay on the four corners and together use all of them. The outline
    // below shares the vertex order.
    auto filled = Capture([&] { DrawRect(pos, size); });
    ASSERT_EQ(filled.size(), 2u);
    const Vec2 corners[4] = {{140, 50}, {100, 50}, {100, 80}, {140, 80}};
    // Being on a corner is not enough, as two triangles could share three corners and leave the
    // fourth out. Marking each corner that is hit catches a quad with a missing or doubled corner.
    bool used[4] = {};
    for (const auto& tri : filled) {
        ASSERT_EQ(tri.v.size(), 3u);
        for (const auto& v : tri.v) {
            bool onCorner = false;
            for (int k = 0; k < 4; ++k)
                if (Near(v, corners[k].x, corners[k].y)) onCorner = used[k] = true;
            EXPECT_TRUE(onCorner) << v.x << "," << v.y;
        }
    }
    for (bool u : used) EXPECT_TRUE(u);

    auto wire = Capture([&] { DrawRectWire(pos, size); });
    // The first corner is repeated at the end, so edge k runs from loop[k] to loop[k + 1] and the
    // fourth edge has to close the outline.
    const Vec2 loop[5] = {{140, 50}, {100, 50}, {100, 80}, {140, 80}, {140, 50}};
    ASSERT_EQ(wire.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(Near(wire[k].v[0], loop[k].x, loop[k].y)) << k;
        EXPECT_TRUE(Near(wire[k].v[1], loop[k + 1].x, loop[k + 1].y)) << k;
    }
}

TEST_F(Primitives, TexturedRectangleCarriesItsCoordinatesPerCorner) {
    ScreenSpace cam;
    struct Case {
        bool defaults;
        Vec2 uvMin, uvMax;
    } cases[] = {{true, {0, 0}, {1, 1}}, {false, {0.25f, 0.5f}, {0.75f, 1.0f}}};
    // The first case leaves the coordinates out and so fixes the defaults at the full 0..1 range.
    // The second uses a part with four different edges, so swapped or mirrored coordinates cannot
    // go unnoticed.
    for (const Case& c : cases) {
        auto prims = Capture([&] {
            if (c.defaults)
                DrawRectTexCoords({10, 20}, {30, 40});
            else
                DrawRectTexCoords({10, 20}, {30, 40}, c.uvMin, c.uvMax);
        });
        ASSERT_EQ(prims.size(), 2u);
        // Row uvMax.y lies along y, row uvMin.y along y + h.
        struct Corner {
            float x, y, s, t;
        } expect[] = {{40, 20, c.uvMax.x, c.uvMax.y},
                      {10, 20, c.uvMin.x, c.uvMax.y},
                      {10, 60, c.uvMin.x, c.uvMin.y},
                      {40, 60, c.uvMax.x, c.uvMin.y}};
        // Vertices are looked up by position, because it is up to GL which diagonal splits the
        // quad and two corners then appear in both triangles.
        for (const auto& prim : prims)
            for (const auto& v : prim.v) {
                bool found = false;
                for (const auto& e : expect)
                    if (Near(v, e.x, e.y)) {
                        found = true;
                        EXPECT_NEAR(v.s, e.s, 1e-5) << e.x << "," << e.y;
                        EXPECT_NEAR(v.t, e.t, 1e-5) << e.x << "," << e.y;
                    }
                EXPECT_TRUE(found) << v.x << "," << v.y;
            }
    }
}

TEST_F(Primitives, LinesAndTrianglesIn2dAnd3d) {
    ScreenSpace cam;
    auto line2 = Capture([] { DrawLine(Vec2{1, 2}, Vec2{300, 400}); });
    ASSERT_EQ(line2.size(), 1u);
    EXPECT_TRUE(Near(line2[0].v[0], 1, 2));
    EXPECT_TRUE(Near(line2[0].v[1], 300, 400));

    // The two ends have opposite z, so their depths differ and the direction of the depth mapping
    // can be checked as well.
    auto line3 = Capture([] { DrawLine(Vec3{5, 6, 10}, Vec3{50, 60, -10}); });
    ASSERT_EQ(line3.size(), 1u);
    EXPECT_TRUE(Near(line3[0].v[0], 5, 6));
    EXPECT_TRUE(Near(line3[0].v[1], 50, 60));
    // Depth follows z: the ortho maps z 10 nearer than z -10.
    EXPECT_LT(line3[0].v[0].z, line3[0].v[1].z);

    auto tri2 = Capture([] { DrawTriangle(Vec2{10, 10}, Vec2{100, 10}, Vec2{10, 100}); });
    const Vec2 e2[3] = {{10, 10}, {100, 10}, {10, 100}};
    ASSERT_EQ(tri2.size(), 1u);
    EXPECT_TRUE(SameTriangle(tri2[0], e2));

    // The three depths differ, but SameTriangle looks only at x and y, so the expected corners of
    // the 2d triangle serve here too.
    auto tri3 = Capture([] { DrawTriangle(Vec3{10, 10, 1}, Vec3{100, 10, 2}, Vec3{10, 100, 3}); });
    ASSERT_EQ(tri3.size(), 1u);
    EXPECT_TRUE(SameTriangle(tri3[0], e2));
}

TEST_F(Primitives, BoxFacesComeInTheirFixedOrder) {
    const Vec3 h{0.5f, 0.25f, 0.75f};
    const float scale = 0.5f;
    glScalef(scale, scale, scale);
    auto prims = Capture([&] { DrawCube(h); });
    // Six quads split into two triangles each, so triangles 2f and 2f + 1 belong to face f.
    ASSERT_EQ(prims.size(), 12u);
    // (a, b) pairs of each face in the order (-,-), (-,+), (+,+), (+,-).
    const float s[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    std::vector<Vec3> faces[6];
    for (int k = 0; k < 4; ++k) {
        // The faces are expected as +z, -z, -x, +x, -y, +y. The three half extents differ, so a
        // box with two axes exchanged puts its corners somewhere else.
        faces[0].push_back({s[k][0] * h.x, s[k][1] * h.y, h.z});
        faces[1].push_back({s[k][0] * h.x, s[k][1] * h.y, -h.z});
        faces[2].push_back({-h.x, s[k][0] * h.y, s[k][1] * h.z});
        faces[3].push_back({h.x, s[k][0] * h.y, s[k][1] * h.z});
        faces[4].push_back({s[k][0] * h.x, -h.y, s[k][1] * h.z});
        faces[5].push_back({s[k][0] * h.x, h.y, s[k][1] * h.z});
    }
    for (int f = 0; f < 6; ++f) {
        for (int t = 0; t < 2; ++t) {
            // Each vertex only has to be one of the four corners of its face. This fixes the order
            // of the faces, not the order of the corners or the winding within one.
            for (const FbVertex& v : prims[2 * f + t].v) {
                const Vec3 o = ToObject(v, scale);
                bool onFace = false;
                for (const Vec3& corner : faces[f]) onFace = onFace || Near3(o, corner);
                EXPECT_TRUE(onFace) << "face " << f << " has (" << o.x << ", " << o.y << ", " << o.z << ")";
            }
        }
    }
}

TEST_F(Primitives, BoxEdgesGoRoundBothCapsThenAlongZ) {
    const Vec3 h{0.5f, 0.25f, 0.75f};
    const float scale = 0.5f;
    glScalef(scale, scale, scale);
    auto prims = Capture([&] { DrawCubeWire(h); });
    ASSERT_EQ(prims.size(), 12u);
    const float s[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    std::vector<std::pair<Vec3, Vec3>> expect;
    // The first eight edges go round the +z cap and then the -z cap, each closing through the
    // index modulo 4. The first one runs from (-0.5, -0.25, 0.75) to (-0.5, 0.25, 0.75).
    for (float z : {h.z, -h.z})
        for (int k = 0; k < 4; ++k)
            expect.push_back({{s[k][0] * h.x, s[k][1] * h.y, z}, {s[(k + 1) % 4][0] * h.x, s[(k + 1) % 4][1] * h.y, z}});
    // The last four edges join the caps at the same corners, running from -z to +z. The direction
    // counts, because start and end points are compared separately below.
    for (int k = 0; k < 4; ++k)
        expect.push_back({{s[k][0] * h.x, s[k][1] * h.y, -h.z}, {s[k][0] * h.x, s[k][1] * h.y, h.z}});
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_TRUE(Near3(ToObject(prims[i].v[0], scale), expect[i].first)) << "edge " << i;
        EXPECT_TRUE(Near3(ToObject(prims[i].v[1], scale), expect[i].second)) << "edge " << i;
    }
}

TEST_F(Primitives, MayaPlaneIsAUnitGridClosedOnItsFarEdges) {
    const float scale = 0.5f;
    // The scale keeps the grids inside the clip volume: the 3-cell plane reaches 1.5, which
    // becomes 0.75. Unscaled it would be clipped at 1 and the feedback would show cut lines.
    glScalef(scale, scale, scale);
    auto prims = Capture([] { DrawMayaPlane(2); });
    // Two lines per cell, then the two closing lines.
    ASSERT_EQ(prims.size(), 10u);
    std::vector<std::pair<Vec3, Vec3>> expect;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // The grid is centred on the origin, so with two cells a side the first cell starts at
            // -1. Each cell draws only the two edges leaving its lowest corner, one along x and
            // then one along z, and neighbours supply the others.
            float x = -1.0f + i, z = -1.0f + j;
            expect.push_back({{x, 0, z}, {x + 1, 0, z}});
            expect.push_back({{x, 0, z}, {x, 0, z + 1}});
        }
    // No cell draws the edges at x = 1 and z = 1, so these two lines run the whole length of the
    // grid to close it.
    expect.push_back({{1, 0, -1}, {1, 0, 1}});
    expect.push_back({{-1, 0, 1}, {1, 0, 1}});
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_TRUE(Near3(ToObject(prims[i].v[0], scale), expect[i].first)) << "line " << i;
        EXPECT_TRUE(Near3(ToObject(prims[i].v[1], scale), expect[i].second)) << "line " << i;
    }
    // An odd count stays centred: 3 cells run from -1.5 to 1.5.
    auto odd = Capture([] { DrawMayaPlane(3); });
    ASSERT_EQ(odd.size(), 3u * 3 * 2 + 2);
    EXPECT_TRUE(Near3(ToObject(odd[0].v[0], scale), {-1.5f, 0, -1.5f}));
    EXPECT_TRUE(Near3(ToObject(odd.back().v[1], scale), {1.5f, 0, 1.5f}));
}

TEST_F(Primitives, ScreenQuadMapsNormalisedScreenUnitsAndDisablesDepthTest) {
    struct Case {
        bool whole;
        Vec2 pos, size;
    } cases[] = {{true, {0, 0}, {1, 1}}, {false, {0.25f, 0.5f}, {0.5f, 0.25f}}};
    const float W = static_cast<float>(WindowWidth()), H = static_cast<float>(WindowHeight());
    for (const Case& c : cases) {
        // Switched on anew for each case, since the call leaves it off and the check below would
        // otherwise pass the second time without the call doing anything.
        glEnable(GL_DEPTH_TEST);
        auto prims = Capture([&] {
            if (c.whole)
                DrawScreenUV();
            else
                DrawScreenUV(c.pos, c.size);
        });
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        ASSERT_EQ(prims.size(), 2u);
        // y runs down in screen units, up in window pixels.
        const float left = c.pos.x * W, right = (c.pos.x + c.size.x) * W;
        const float top = (1 - c.pos.y) * H, bottom = (1 - c.pos.y - c.size.y) * H;
        // The texture coordinates run over the full 0..1 even when the quad covers only part of
        // the screen, with t = 1 on the upper edge.
        struct Corner {
            float x, y, s, t;
        } expect[] = {{right, bottom, 1, 0}, {left, bottom, 0, 0}, {left, top, 0, 1}, {right, top, 1, 1}};
        for (const auto& prim : prims)
            for (const auto& v : prim.v) {
                bool found = false;
                for (const auto& e : expect)
                    if (std::fabs(v.x - e.x) < 0.01f && std::fabs(v.y - e.y) < 0.01f) {
                        found = true;
                        EXPECT_EQ(v.s, e.s);
                        EXPECT_EQ(v.t, e.t);
                    }
                EXPECT_TRUE(found) << v.x << "," << v.y;
            }
    }
}

TEST_F(Primitives, HermiteStripRunsFromP0ToP1) {
    ScreenSpace cam;
    // The arguments alternate point and tangent. The tangents are at right angles and not zero, so
    // the curve bends and the middle point shows whether they are used.
    const Vec2 p0{100, 100}, m0{300, 0}, p1{500, 300}, m1{0, 300};
    auto prims = Capture([&] { DrawSpline(p0, m0, p1, m1); });
    ASSERT_EQ(prims.size(), 32u);  // 33 points
    EXPECT_TRUE(Near(prims.front().v[0], p0.x, p0.y));
    EXPECT_TRUE(Near(prims.back().v[1], p1.x, p1.y));
    // The middle point from the cubic Hermite basis at t = 0.5:
    // h00 = h01 = 0.5, h10 = 0.125, h11 = -0.125.
    const float mx = 0.5f * (p0.x + p1.x) + 0.125f * (m0.x - m1.x);
    const float my = 0.5f * (p0.y + p1.y) + 0.125f * (m0.y - m1.y);
    // Segment 16 of 32 starts at t = 16 / 32 = 0.5, so its first vertex is the middle point.
    EXPECT_TRUE(Near(prims[16].v[0], mx, my));

    // A part of the curve: t from 0.5 to 1 in 4 pieces starts at that middle.
    auto part = Capture([&] { DrawSpline(p0, m0, p1, m1, 0.5f, 1.0f, 4); });
    ASSERT_EQ(part.size(), 4u);
    EXPECT_TRUE(Near(part.front().v[0], mx, my));
    EXPECT_TRUE(Near(part.back().v[1], p1.x, p1.y));

    auto in3d = Capture([&] {
        DrawSpline(Vec3{100, 100, 0}, Vec3{0, 0, 0}, Vec3{200, 150, 0}, Vec3{0, 0, 0}, 0.0f, 1.0f, 10);
    });
    ASSERT_EQ(in3d.size(), 10u);
    EXPECT_TRUE(Near(in3d.front().v[0], 100, 100));
    EXPECT_TRUE(Near(in3d.back().v[1], 200, 150));
}

TEST_F(Primitives, SegmentCountsBelowOneDrawNothing) {
    ScreenSpace cam;
    for (int n : {0, -3}) {
        // All five calls share one capture, so a single primitive from any of them makes the check
        // fail.
        auto prims = Capture([n] {
            DrawCircle({100, 100}, 10.0f, n);
            DrawCircleWire({100, 100}, 10.0f, n);
            DrawDonut({100, 100}, 10.0f, 2.0f, n);
            DrawArc({100, 100}, 10.0f, 0.0f, 1.0f, n);
            DrawSpline(Vec2{0, 0}, Vec2{1, 1}, Vec2{2, 2}, Vec2{1, 1}, 0.0f, 1.0f, n);
        });
        EXPECT_TRUE(prims.empty()) << n;
    }
    // The early exit must also leave GL without an error, for example from an unbalanced begin and
    // end.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Primitives, FilledShapesCoverTheirPixels) {
    ScreenSpace cam;
    glColor3f(1, 1, 1);
    DrawRect({100, 100}, {50, 40});
    DrawCircle({400, 300}, 50.0f);
    DrawDonut({700, 300}, 50.0f, 20.0f);
    glColor3f(1, 0, 0);
    DrawTriangle(Vec2{900, 100}, Vec2{1000, 100}, Vec2{900, 200});
    // The probes keep a pixel or more away from the edges, so rasterisation rules do not decide
    // them. For the circle of radius 50, (430, 330) is 42.4 from the centre and lit, while (438,
    // 338) is 53.7 away and dark. The donut covers 40 to 60: distances 50 and 55 are lit, 35, 65
    // and the centre are not.
    struct Probe {
        int x, y;
        bool lit;
    } probes[] = {{120, 120, true},  {101, 101, true},  {99, 120, false},  {151, 120, false},
                  {120, 141, false}, {400, 300, true},  {445, 300, true},  {400, 346, true},
                  {430, 330, true},  {455, 300, false}, {438, 338, false}, {700, 300, false},
                  {750, 300, true},  {700, 245, true},  {735, 300, false}, {765, 300, false}};
    for (const Probe& p : probes) {
        Rgba c = ReadPixel(p.x, p.y);
        EXPECT_EQ(c.r, p.lit ? 255 : 0) << p.x << "," << p.y;
        EXPECT_EQ(c.g, p.lit ? 255 : 0) << p.x << "," << p.y;
    }
    // The slanted side is where the offsets from (900, 100) add up to 100. The first probe has 20
    // + 20 and is inside; the last has 90 + 90 and lies in the bounding box but outside the
    // triangle.
    Rgba red = ReadPixel(920, 120);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(ReadPixel(990, 190).r, 0);
}

namespace {

// Primitives GL assembled while draw ran.
GLuint PrimitivesOf(const std::function<void()>& draw) {
    // The query counts primitives before clipping and stores no vertices, so large counts need no
    // feedback buffer. Reading GL_QUERY_RESULT waits until the count is final. Only one query of
    // this kind can be active, so draw must not start its own.
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    draw();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint count = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}

// Counts from a script are held to what can be drawn; before, the largest
// int never returned.
TEST_F(Primitives, CountsAreHeldToTheirBounds) {
    // The largest int is also the value for which adding the one or two extra vertices of a strip
    // or fan would overflow, so the limit has to be applied before such sums.
    const int huge = 2147483647;
    // Cases at or above a bound must give the count for the bound itself, while those below it
    // must come through unchanged: 1000 segments stay 1000, and 10 cells a side give 2 x 10 x 10 +
    // 2 = 202 lines. The donut makes two triangles per segment, hence twice the bound.
    const struct {
        const char* name;
        std::function<void()> draw;
        GLuint primitives;
    } cases[] = {
        {"circle", [&] { DrawCircle({0, 0}, 0.5f, huge); }, GLuint(kMaxSegments)},
        {"circle at the bound", [&] { DrawCircle({0, 0}, 0.5f, kMaxSegments); }, GLuint(kMaxSegments)},
        {"circle below the bound", [&] { DrawCircle({0, 0}, 0.5f, 1000); }, 1000},
        {"circle wire", [&] { DrawCircleWire({0, 0}, 0.5f, huge); }, GLuint(kMaxSegments)},
        {"donut", [&] { DrawDonut({0, 0}, 0.5f, 0.1f, huge); }, GLuint(2 * kMaxSegments)},
        {"arc", [&] { DrawArc({0, 0}, 0.5f, 0.0f, 3.0f, huge); }, GLuint(kMaxSegments)},
        {"spline 2d", [&] { DrawSpline(Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}, 0.0f, 1.0f, huge); },
         GLuint(kMaxSegments)},
        {"spline 3d", [&] { DrawSpline(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}, 0.0f, 1.0f, huge); },
         GLuint(kMaxSegments)},
        // Two lines per cell and two closing the far edges.
        {"maya plane", [&] { DrawMayaPlane(huge); }, GLuint(2 * kMaxMayaPlaneCells * kMaxMayaPlaneCells + 2)},
        {"maya plane below the bound", [&] { DrawMayaPlane(10); }, 202},
    };
    for (const auto& c : cases) EXPECT_EQ(PrimitivesOf(c.draw), c.primitives) << c.name;
}

}  // namespace
