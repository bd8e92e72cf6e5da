// Points on the curve from the Hermite form with segment-scaled tangents,
// the end rules and the exchange sort.
#include "render/cubic_spline2d.h"

#include <gtest/gtest.h>

#include <initializer_list>

using velm::CubicSpline2d;
using velm::Vec2;

namespace {

CubicSpline2d Spline(std::initializer_list<Vec2> points) {
    CubicSpline2d s;
    for (const Vec2& p : points) s.AddControlPt(p);
    return s;
}

}  // namespace

TEST(CubicSpline2d, PointsOnTheCurve) {
    const struct {
        std::initializer_list<Vec2> points;
        float t;
        Vec2 want;
    } cases[] = {
        {{{0, 0}, {1, 1}}, 0.5f, {0.5f, 0.5f}},
        {{{0, 0}, {1, 2}, {2, 0}}, 0.5f, {1, 2}},
        {{{0, 0}, {1, 2}, {2, 0}}, 0.0f, {0, 0}},
        {{{0, 0}, {1, 2}, {2, 0}}, 1.0f, {2, 0}},
        {{{0, 0}, {1, 2}, {2, 0}}, -3.0f, {0, 0}},
        {{{0, 0}, {1, 2}, {2, 0}}, 7.0f, {2, 0}},
        // s = 0.5 in the first segment: A/2 + B/2 + m0 dx/8 - m1 dx/8 with
        // m0 = (1, 2) and m1 = (2, 0): (0.375, 1.25).
        {{{0, 0}, {1, 2}, {2, 0}}, 0.25f, {0.375f, 1.25f}},
        // Uneven x steps scale the tangents: A=(0,0) B=(3,3), m0=(3,3),
        // m1=((1,-3) + (3,3)) / (2 x 0.5) = (4,0), dx 3, s 0.5:
        // (1.5, 1.5) + (3,3)*3/8 - (4,0)*3/8 = (1.125, 2.625).
        {{{0, 0}, {3, 3}, {4, 0}}, 0.25f, {1.125f, 2.625f}},
        {{{5, 5}}, 0.5f, {-1, -1}},
        {{}, 0.5f, {-1, -1}},
    };
    for (const auto& c : cases) {
        const CubicSpline2d s = Spline(c.points);
        const Vec2 p = s.CalcPosAt(c.t);
        EXPECT_NEAR(p.x, c.want.x, 1e-5f) << "t " << c.t << " of " << s.NumControlPts() << " points";
        EXPECT_NEAR(p.y, c.want.y, 1e-5f) << "t " << c.t << " of " << s.NumControlPts() << " points";
    }
}

TEST(CubicSpline2d, Tangents) {
    const CubicSpline2d s = Spline({{0, 0}, {1, 2}, {2, 0}});
    const Vec2 t0 = s.Tangent(0), t1 = s.Tangent(1), t2 = s.Tangent(2);
    EXPECT_FLOAT_EQ(t0.x, 1);
    EXPECT_FLOAT_EQ(t0.y, 2);
    EXPECT_FLOAT_EQ(t1.x, 2);
    EXPECT_FLOAT_EQ(t1.y, 0);
    EXPECT_FLOAT_EQ(t2.x, 1);
    EXPECT_FLOAT_EQ(t2.y, -2);
}

TEST(CubicSpline2d, SortingAndRemoval) {
    CubicSpline2d s = Spline({{3, 0}, {1, 0}, {2, 0}});
    s.SortByX();
    ASSERT_EQ(s.NumControlPts(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.m_points[i].x, float(i + 1));
    // Equal keys keep their order: exchange sort swaps only on "greater".
    CubicSpline2d y = Spline({{9, 2}, {1, 1}, {5, 2}, {7, 1}});
    y.SortByY();
    const float wantX[] = {1, 7, 5, 9};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(y.m_points[i].x, wantX[i]) << i;
    y.RemoveControlPt();
    EXPECT_EQ(y.NumControlPts(), 3);
    CubicSpline2d empty;
    empty.RemoveControlPt();
    empty.SortByX();
    EXPECT_EQ(empty.NumControlPts(), 0);
}
