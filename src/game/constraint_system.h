#pragma once
// A 2D skeleton of nodes joined by constraints. Each constraint keeps a rest
// length and a rest angle relative to its parent constraint's direction, so a
// branching shape holds itself up and springs back after it is pushed. The
// owner builds the nodes and constraints and moves nodes directly (touches);
// Solve relaxes everything back toward the rest pose.
#include <cstdint>
#include <vector>

namespace velm {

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
