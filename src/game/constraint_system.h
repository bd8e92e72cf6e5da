#pragma once
// A 2D skeleton of nodes joined by constraints. Each constraint keeps a rest
// length and a rest angle relative to its parent constraint's direction, so a
// branching shape holds itself up and springs back after it is pushed. The
// owner builds the nodes and constraints and moves nodes directly (touches);
// Solve relaxes everything back toward the rest pose.
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/vec.h"

namespace velm {

// The scenery's angles, in the engine's single-precision constants: pi, and
// straight up (+y) as half of it.
constexpr float kPi = 3.14159f;
constexpr float kUp = 1.570795f;

struct ConstraintNode {
    float x = 0.0f;
    float y = 0.0f;
    float pin = 0.0f;  // 1: fixed; 0: free; between: corrections move it that much less
};

struct Constraint {
    static constexpr uint32_t kNoParent = 0xFFFFFFFFu;

    uint32_t nodeA = 0;           // nearer the root
    uint32_t nodeB = 0;           // further out
    uint32_t parent = kNoParent;  // whose direction restAngle is relative to; none: absolute
    float restLength = 0.0f;
    float restAngle = 0.0f;  // radians
    float stiffness = 0.0f;  // 0..1: how far nodeB goes toward its rest position per pass
};

inline float NodeDistance(const ConstraintNode& a, const ConstraintNode& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The outline's two vertices at a constraint's outer node b: halfWidth to
// either side of the line from a to b (left first, looking from b to a).
inline void OutlineAt(const ConstraintNode& a, const ConstraintNode& b, float halfWidth, Vec2 out[2]) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    const float nx = dy / len, ny = -dx / len;
    out[0] = {b.x + halfWidth * nx, b.y + halfWidth * ny};
    out[1] = {b.x - halfWidth * nx, b.y - halfWidth * ny};
}

class ConstraintSystem {
public:
    // m_iterations passes; each pulls every constraint's outer node toward
    // where its rest angle and length put it, then corrects the distance
    // between the two nodes, in array order with positions written at once.
    void Solve();
    // The current pose becomes the rest pose: lengths, and angles relative to
    // the parents' directions (absolute for constraints without a parent).
    void CaptureRestPose();
    // Constraints as red lines, nodes as magenta 5-pixel points, drawn with
    // no shader program. The point size stays 5.
    void DrawDebug() const;

    // Distance between a constraint's two nodes now.
    float ActiveLength(uint32_t constraint) const;
    // Direction of a constraint (nodeA to nodeB) as an angle.
    float Direction(const Constraint& c) const;

    int32_t m_iterations = 2;
    std::vector<ConstraintNode> m_nodes;
    std::vector<Constraint> m_constraints;
};

}  // namespace velm
