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

    void AddControlPt(Vec2 p) { m_points.push_back(p); }
    // Removes the last point, if any.
    void RemoveControlPt() {
        if (!m_points.empty()) m_points.pop_back();
    }
    void SortByX();
    void SortByY();

    int32_t NumControlPts() const { return static_cast<int32_t>(m_points.size()); }

    std::vector<Vec2> m_points;
};

}  // namespace velm
