// Points on the curve from the Hermite form with segment-scaled tangents,
// the end rules and the exchange sort.
#include "render/cubic_spline2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// The exchange sort written out: for each i < j, swap when i's key is
// greater. What the fast sort must give, point for point.
std::vector<Vec2> ExchangeSorted(std::vector<Vec2> p, bool byY) {
    auto key = [byY](const Vec2& v) { return byY ? v.y : v.x; };
    for (size_t i = 0; i + 1 < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j)
            if (key(p[i]) > key(p[j])) std::swap(p[i], p[j]);
    return p;
}

// Same points in the same places; NaN counts as equal to NaN.
void ExpectSame(const std::vector<Vec2>& got, const std::vector<Vec2>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        const bool same = (got[i].x == want[i].x || (std::isnan(got[i].x) && std::isnan(want[i].x))) &&
                          (got[i].y == want[i].y || (std::isnan(got[i].y) && std::isnan(want[i].y))) &&
                          std::signbit(got[i].x) == std::signbit(want[i].x) &&
                          std::signbit(got[i].y) == std::signbit(want[i].y);
        ASSERT_TRUE(same) << what << ": place " << i << " holds (" << got[i].x << ", " << got[i].y << "), want ("
                          << want[i].x << ", " << want[i].y << ")";
    }
}

CubicSpline2d Of(const std::vector<Vec2>& points) {
    CubicSpline2d s;
    for (const Vec2& p : points) EXPECT_TRUE(s.AddControlPt(p));
    return s;
}

}  // namespace

// Ties: the exchange sort does not keep equal keys in their order, and the
// fast sort gives its order all the same. The other coordinate tells the
// points apart.
TEST(CubicSpline2d, SortGivesTheExchangeSortsOrderWithTies) {
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* what;
        std::vector<Vec2> byY;  // sorted by y; x names the point
        std::vector<float> wantX;
    } cases[] = {
        {"a smaller key after two equal ones", {{0, 2}, {1, 2}, {2, 1}}, {2, 1, 0}},
        {"three equal, then one smaller", {{0, 2}, {1, 2}, {2, 2}, {3, 1}}, {3, 1, 2, 0}},
        {"three equal, then two smaller", {{0, 2}, {1, 2}, {2, 2}, {3, 1}, {4, 1}}, {3, 4, 2, 0, 1}},
        {"two equal, then two smaller", {{0, 2}, {1, 2}, {2, 1}, {3, 1}}, {2, 3, 0, 1}},
        {"a greater key first", {{0, 3}, {1, 2}, {2, 2}, {3, 1}}, {3, 2, 1, 0}},
        {"already sorted with ties", {{0, 1}, {1, 1}, {2, 2}, {3, 2}}, {0, 1, 2, 3}},
        {"all equal", {{0, 5}, {1, 5}, {2, 5}, {3, 5}}, {0, 1, 2, 3}},
        {"NaN stays in place", {{0, 2}, {1, nan}, {2, 2}, {3, 1}}, {3, 1, 2, 0}},
        {"NaN first", {{0, nan}, {1, 3}, {2, 1}}, {0, 2, 1}},
        {"zero and minus zero are equal", {{0, 0.0f}, {1, -0.0f}, {2, -1}}, {2, 1, 0}},
        {"infinities", {{0, inf}, {1, -inf}, {2, inf}, {3, 0}}, {1, 3, 2, 0}},
        {"descending with pairs", {{0, 3}, {1, 3}, {2, 2}, {3, 2}, {4, 1}, {5, 1}}, {4, 5, 2, 3, 0, 1}},
        {"one point", {{0, 1}}, {0}},
    };
    for (const auto& c : cases) {
        // The written-out answer is the exchange sort's.
        const std::vector<Vec2> reference = ExchangeSorted(c.byY, true);
        ASSERT_EQ(reference.size(), c.wantX.size()) << c.what;
        for (size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(reference[i].x, c.wantX[i]) << c.what << " " << i;
        CubicSpline2d s = Of(c.byY);
        s.SortByY();
        ExpectSame(s.m_points, reference, c.what);
        // The same table sorted by x: swap the coordinates.
        std::vector<Vec2> swapped;
        for (const Vec2& p : c.byY) swapped.push_back({p.y, p.x});
        CubicSpline2d sx = Of(swapped);
        sx.SortByX();
        ExpectSame(sx.m_points, ExchangeSorted(swapped, false), c.what + std::string(" (by x)"));
    }
}

// Many small keys make many ties; long lists with ties, NaN and signed zeros
// against the exchange sort itself.
TEST(CubicSpline2d, SortMatchesTheExchangeSortOnRandomLists) {
    std::mt19937 random(27);
    const float values[] = {0.0f, -0.0f, 1.0f, 2.0f, 3.0f, -1.0f, INFINITY, std::nanf("")};
    for (int round = 0; round < 3000; ++round) {
        const size_t n = round < 2990 ? random() % 24 : 3000;
        const size_t kinds = 1 + random() % 8;
        std::vector<Vec2> points;
        for (size_t i = 0; i < n; ++i) points.push_back({float(i), values[random() % kinds]});
        CubicSpline2d s;
        s.m_points = points;
        s.SortByY();
        ExpectSame(s.m_points, ExchangeSorted(points, true), "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

// Past the bound a point is refused with one console line; removing one
// makes room again.
TEST(CubicSpline2d, ControlPointsAreBounded) {
    CubicSpline2d s;
    for (int i = 0; i < CubicSpline2d::kMaxControlPts; ++i) ASSERT_TRUE(s.AddControlPt({float(i), 0}));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(s.AddControlPt({-1, -1}));
    EXPECT_FALSE(s.AddControlPt({-2, -2}));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "CubicSpline2d: AddControlPt: the spline holds " + std::to_string(CubicSpline2d::kMaxControlPts) +
                        " control points, the most it can; the point is not added (nor are further ones, "
                        "without another message)\n");
    EXPECT_EQ(s.NumControlPts(), CubicSpline2d::kMaxControlPts);
    EXPECT_EQ(s.m_points.back().x, float(CubicSpline2d::kMaxControlPts - 1));
    s.RemoveControlPt();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(s.AddControlPt({5, 5}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(s.m_points.back().x, 5.0f);
    // A full list of equal and descending keys sorts (no time is asserted;
    // the old sort took minutes at a million points).
    s.m_points.assign(1000000, Vec2{0, 0});
    for (size_t i = 0; i < s.m_points.size(); ++i) s.m_points[i] = {float(i), float((s.m_points.size() - i) / 3)};
    s.SortByY();
    for (size_t i = 1; i < s.m_points.size(); ++i) ASSERT_LE(s.m_points[i - 1].y, s.m_points[i].y) << i;
}
