#include "render/cubic_spline2d.h"

#include <cmath>
#include <utility>

namespace velm {

Vec2 CubicSpline2d::Tangent(int32_t i) const {
    const int32_t n = NumControlPts();
    const std::vector<Vec2>& p = m_points;
    if (i == 0) return {p[1].x - p[0].x, p[1].y - p[0].y};
    if (i == n - 1) return {p[n - 1].x - p[n - 2].x, p[n - 1].y - p[n - 2].y};
    const float g = 1.0f / static_cast<float>(n - 1);
    const float tPrev = static_cast<float>(i - 1) * g, t = static_cast<float>(i) * g;
    const float tNext = static_cast<float>(i + 1) * g;
    const float a = 2.0f * (tNext - t), b = 2.0f * (t - tPrev);
    return {(p[i + 1].x - p[i].x) / a + (p[i].x - p[i - 1].x) / b,
            (p[i + 1].y - p[i].y) / a + (p[i].y - p[i - 1].y) / b};
}

Vec2 CubicSpline2d::CalcPosAt(float t) const {
    const int32_t n = NumControlPts();
    if (n < 2) return {-1.0f, -1.0f};
    // NaN clamps to 0 as well.
    t = t >= 0.0f ? (t <= 1.0f ? t : 1.0f) : 0.0f;
    const float g = 1.0f / static_cast<float>(n - 1);
    int32_t l;
    float s;
    if (t >= 1.0f) {
        l = n - 2;
        s = 1.0f;
    } else {
        l = static_cast<int32_t>(t / g);
        s = std::fmod(t, g) / g;
        // Rounding can put t / g on the last point: stay in the last segment.
        if (l > n - 2) {
            l = n - 2;
            s = 1.0f;
        }
    }
    const Vec2 a = m_points[l], b = m_points[l + 1];
    const float dx = b.x - a.x;
    const Vec2 m0 = Tangent(l), m1 = Tangent(l + 1);
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f, h01 = 3.0f * s2 - 2.0f * s3;
    const float h10 = s3 - 2.0f * s2 + s, h11 = s3 - s2;
    return {a.x * h00 + b.x * h01 + m0.x * (dx * h10) + m1.x * (dx * h11),
            a.y * h00 + b.y * h01 + m0.y * (dx * h10) + m1.y * (dx * h11)};
}

namespace {

// Exchange sort in place; equal keys are not swapped.
template <class Key>
void ExchangeSort(std::vector<Vec2>& p, Key key) {
    const size_t n = p.size();
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (key(p[i]) > key(p[j])) std::swap(p[i], p[j]);
}

}  // namespace

void CubicSpline2d::SortByX() {
    ExchangeSort(m_points, [](const Vec2& v) { return v.x; });
}

void CubicSpline2d::SortByY() {
    ExchangeSort(m_points, [](const Vec2& v) { return v.y; });
}

}  // namespace velm
