// The ring of a line graph and what its two draw calls emit.
#include "render/line_graph.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gl_env.h"

using namespace velm;
using namespace velm_test;

namespace {

class LineGraphs : public ::testing::Test {
protected:
    void SetUp() override { ResetState(); }
};

}  // namespace

TEST_F(LineGraphs, RingWrapsOverTheOldestValue) {
    LineGraph g(0, 10, 200, 100, 4);
    struct Step {
        float push;
        std::vector<float> values;
        // Index of the oldest value, which is also the slot the next push overwrites once the ring
        // is full. It stays 0 while the ring grows; pushing 5 replaces slot 0 and moves it to 1,
        // and pushing 8 replaces slot 3 and wraps it to 0.
        int head;
    } steps[] = {{1, {1}, 0},          {2, {1, 2}, 0},       {3, {1, 2, 3}, 0},
                 {4, {1, 2, 3, 4}, 0}, {5, {5, 2, 3, 4}, 1}, {6, {5, 6, 3, 4}, 2},
                 {7, {5, 6, 7, 4}, 3}, {8, {5, 6, 7, 8}, 0}};
    for (const Step& s : steps) {
        g.PushVal(s.push);
        EXPECT_EQ(g.m_values, s.values) << "after " << s.push;
        EXPECT_EQ(g.m_head, s.head) << "after " << s.push;
    }
    // The head goes back to 0 along with the values, so refilling starts as in a new graph.
    g.Clear();
    EXPECT_TRUE(g.m_values.empty());
    EXPECT_EQ(g.m_head, 0);
    g.PopVal();  // nothing to remove
    EXPECT_TRUE(g.m_values.empty());
    g.PushVal(1);
    g.PushVal(2);
    // The newest value goes, not the oldest.
    g.PopVal();
    EXPECT_EQ(g.m_values, std::vector<float>{1});
}

TEST_F(LineGraphs, DrawRunsOldestToNewestFromTheLeftEdge) {
    ScreenSpace cam;
    LineGraph g(0, 10, 200, 100, 4);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) g.PushVal(v);  // storage 5 2 3 4, head 1
    // Blue beforehand, so the yellow checked below can only come from Draw.
    glColor3f(0, 0, 1);
    auto prims = Capture([&] { g.Draw(50, 300); });
    ASSERT_EQ(prims.size(), 3u);  // four points, three segments
    // Values 2, 3, 4, 5 at x, x + w/4, x + w/2, x + 3w/4; y from the bottom 200.
    const float xs[] = {50, 100, 150, 200}, ys[] = {220, 230, 240, 250};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(prims[k].v[0].x, xs[k], 1e-3) << k;
        EXPECT_NEAR(prims[k].v[0].y, ys[k], 1e-3) << k;
        EXPECT_NEAR(prims[k].v[1].x, xs[k + 1], 1e-3) << k;
        EXPECT_NEAR(prims[k].v[1].y, ys[k + 1], 1e-3) << k;
        EXPECT_EQ(prims[k].v[0].r, 1.0f) << "yellow";
        EXPECT_EQ(prims[k].v[0].g, 1.0f) << "yellow";
        EXPECT_EQ(prims[k].v[0].b, 0.0f) << "yellow";
    }
    // Line width is GL state that outlives the call, so later lines depend on it being 1 here.
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
}

TEST_F(LineGraphs, PartialAndDegenerateGraphs) {
    ScreenSpace cam;
    LineGraph empty(0, 1, 100, 50);
    // A marker colour: if blue is still current after the draw, Draw returned before touching the
    // colour.
    glColor3f(0, 0, 1);
    EXPECT_TRUE(Capture([&] { empty.Draw(0, 100); }).empty());
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[2], 1.0f) << "an empty graph does not even set the colour";

    LineGraph one(0, 1, 100, 50);
    one.PushVal(0.5f);
    EXPECT_TRUE(Capture([&] { one.Draw(0, 100); }).empty()) << "a one-point strip shows nothing";

    // Not full yet: the points cover only the start of the panel (128 slots).
    LineGraph partial(0, 1, 128, 50);
    for (int i = 0; i < 3; ++i) partial.PushVal(1.0f);
    auto pts = partial.Points(0, 100);
    ASSERT_EQ(pts.size(), 3u);
    // Slots are 128 / 128 = 1 pixel wide, which puts the third point at x = 2. The value equals
    // the maximum, so y is the top edge.
    EXPECT_FLOAT_EQ(pts[2].x, 2.0f);
    EXPECT_FLOAT_EQ(pts[2].y, 100.0f);

    // No range: a flat line through the middle, never NaN.
    LineGraph flat(3, 3, 100, 50, 8);
    // With minimum equal to maximum, scaling would divide by zero. Both values, even 7 outside the
    // range, land at 100 - 50 / 2 = 75.
    flat.PushVal(3);
    flat.PushVal(7);
    for (const Vec2& p : flat.Points(0, 100)) {
        EXPECT_TRUE(std::isfinite(p.y));
        EXPECT_FLOAT_EQ(p.y, 75.0f);
    }
}

TEST_F(LineGraphs, BackgroundIsAPanelAndAFourByFourGrid) {
    ScreenSpace cam;
    LineGraph g(0, 1, 200, 100);
    auto prims = Capture([&] { g.DrawBG(50, 300); });
    // The panel is one quad, which feedback delivers as two triangles.
    ASSERT_EQ(CountOf(prims, GL_POLYGON_TOKEN), 2);
    // Four cells a side need five lines in each direction.
    ASSERT_EQ(CountOf(prims, GL_LINE_TOKEN), 10);
    for (const auto& p : prims) {
        if (p.kind == GL_POLYGON_TOKEN) {
            for (const auto& v : p.v) {
                EXPECT_TRUE(v.x == 50 || v.x == 250) << v.x;
                EXPECT_TRUE(v.y == 200 || v.y == 300) << v.y;
                EXPECT_FLOAT_EQ(v.r, 0.2f);
                EXPECT_FLOAT_EQ(v.a, 0.8f);
            }
        }
    }
    // Vertical then horizontal line, five times, a quarter apart.
    std::vector<FbPrimitive> lines;
    // Drawing order is kept, which the pairing by 2i and 2i + 1 below depends on.
    for (const auto& p : prims)
        if (p.kind == GL_LINE_TOKEN) lines.push_back(p);
    for (int i = 0; i < 5; ++i) {
        const auto& vert = lines[2 * i];
        const auto& horz = lines[2 * i + 1];
        // The steps are 200 / 4 = 50 across and 100 / 4 = 25 up, so i = 4 reaches the far edges, x
        // = 250 and y = 300.
        EXPECT_NEAR(vert.v[0].x, 50 + 50 * i, 1e-3);
        EXPECT_NEAR(vert.v[0].y, 200, 1e-3);
        EXPECT_NEAR(vert.v[1].y, 300, 1e-3);
        EXPECT_NEAR(horz.v[0].y, 200 + 25 * i, 1e-3);
        EXPECT_NEAR(horz.v[0].x, 50, 1e-3);
        EXPECT_NEAR(horz.v[1].x, 250, 1e-3);
        EXPECT_FLOAT_EQ(vert.v[0].a, 0.1f);
        EXPECT_FLOAT_EQ(vert.v[0].r, 1.0f);
    }
    // The panel and grid are translucent, but blending must not stay on for whatever is drawn
    // next.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

namespace {

TEST(LineGraphBounds, CapacityIsHeldToTheBound) {
    // The largest int as a capacity is cut to kMaxValues, while a request below the bound is kept
    // as given.
    LineGraph huge(0.0f, 1.0f, 100, 50, 2147483647);
    EXPECT_EQ(huge.m_maxValues, LineGraph::kMaxValues);
    LineGraph small(0.0f, 1.0f, 100, 50, 7);
    EXPECT_EQ(small.m_maxValues, 7);
}

}  // namespace
