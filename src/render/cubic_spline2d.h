#pragma once
// An ordered list of 2D control points with a smooth Hermite curve through
// them, evaluated by t from 0 to 1. Tangents are scaled by each segment's x
// extent, so the curve behaves best with the points sorted by x. The GUI's
// spline editor edits one of these.
#include <cstdint>
#include <vector>

#include "core/handle.h"
#include "render/vec.h"

namespace velm {

class CubicSpline2d : public HandledObj<CubicSpline2d> {
public:
    // The point at t (clamped to 0..1); (-1, -1) with fewer than two points.
    Vec2 CalcPosAt(float t) const;
    // The tangent at control point i (one-sided at the ends).
    Vec2 Tangent(int32_t i) const;

    // The most control points a spline holds: evaluating is constant time,
    // a sort of a full list takes about a tenth of a second on a busy two-core
    // machine (the 20,000 points the old quadratic sort managed took it over
    // a second), and a script that adds points without end cannot grow the
    // list, or the editor's per-frame work, without bound.
    static constexpr int32_t kMaxControlPts = 65536;

    // Appends p; true when added. At kMaxControlPts the point is not added,
    // and the first such refusal says so on the console.
    bool AddControlPt(Vec2 p);
    // Removes the last point, if any.
    void RemoveControlPt() {
        if (!m_points.empty()) m_points.pop_back();
    }
    // Sorted by key, in O(n log n); points with equal keys end in the order
    // an exchange sort (for each i < j, swap when point i's key is greater)
    // leaves them, which is not their original order. A NaN key stays where
    // it is.
    void SortByX();
    void SortByY();

    int32_t NumControlPts() const { return static_cast<int32_t>(m_points.size()); }

    std::vector<Vec2> m_points;
    // Whether a refused point has been reported (once per spline).
    bool m_refusalTold = false;
};

}  // namespace velm
