/*
 * Relaxes a 2D skeleton of nodes toward a stored rest pose. CaptureRestPose writes the lengths and
 * relative angles that Solve then pulls the nodes back to. Solve moves nodes in place, so the
 * order of the constraints affects its result.
 */
#include "game/constraint_system.h"

#include <cmath>

#include "render/gl.h"
#include "render/immediate.h"
#include "render/renderer.h"

namespace velm {

float ConstraintSystem::Direction(const Constraint& c) const {
    const ConstraintNode& a = m_nodes[c.nodeA];
    const ConstraintNode& b = m_nodes[c.nodeB];
    return std::atan2(b.y - a.y, b.x - a.x);
}

float ConstraintSystem::ActiveLength(uint32_t constraint) const {
    const Constraint& c = m_constraints[constraint];
    return NodeDistance(m_nodes[c.nodeA], m_nodes[c.nodeB]);
}

void ConstraintSystem::Solve() {
    for (int32_t pass = 0; pass < m_iterations; ++pass) {
        for (const Constraint& c : m_constraints) {
            ConstraintNode& a = m_nodes[c.nodeA];
            ConstraintNode& b = m_nodes[c.nodeB];
            // The parent's direction as it is now: earlier constraints of
            // this pass have already moved its nodes.
            const float base = c.parent == Constraint::kNoParent ? 0.0f : Direction(m_constraints[c.parent]);
            const float heading = base + c.restAngle;
            const float tx = a.x + c.restLength * std::cos(heading);
            const float ty = a.y + c.restLength * std::sin(heading);
            // Covers a share of the way to the target: with a stiffness of 0.25, a node 8 units
            // off moves 2.
            b.x += c.stiffness * (tx - b.x);
            b.y += c.stiffness * (ty - b.y);

            const float dx = b.x - a.x, dy = b.y - a.y;
            const float dist = std::sqrt(dx * dx + dy * dy);
            // The length error as a share of the distance, positive when stretched. Nodes 12 apart
            // with a rest length of 10 give 2 / 12, so each free node moves 12 * 0.5 / 6 = 1 and
            // the distance is 10 again. With one node pinned only the other moves, leaving 11 for
            // the next pass to reduce.
            const float e = (dist - c.restLength) / dist;
            const float cx = dx * 0.5f * e, cy = dy * 0.5f * e;
            a.x += cx * (1.0f - a.pin);
            a.y += cy * (1.0f - a.pin);
            b.x -= cx * (1.0f - b.pin);
            b.y -= cy * (1.0f - b.pin);
        }
    }
}

void ConstraintSystem::CaptureRestPose() {
    // Nodes are only read here, so the order of the constraints does not matter, unlike in Solve.
    for (Constraint& c : m_constraints) {
        const ConstraintNode& a = m_nodes[c.nodeA];
        const ConstraintNode& b = m_nodes[c.nodeB];
        const float dx = b.x - a.x, dy = b.y - a.y;
        c.restLength = std::sqrt(dx * dx + dy * dy);
        if (c.parent == Constraint::kNoParent) {
            c.restAngle = std::atan2(dy, dx);
            continue;
        }
        const Constraint& p = m_constraints[c.parent];
        const float px = m_nodes[p.nodeB].x - m_nodes[p.nodeA].x;
        const float py = m_nodes[p.nodeB].y - m_nodes[p.nodeA].y;
        const float dot = px * dx + py * dy;
        // Cosine of the angle between parent and child; above 0.999 they are within about 2.6
        // degrees. Otherwise the angle is signed: a parent along (1, 0) and a child along (0, 1)
        // give cross 1 and dot 0, a quarter turn from +x toward +y.
        const float cosine = dot / (std::sqrt(px * px + py * py) * c.restLength);
        // Nearly parallel segments rest straight: atan2 of a tiny cross
        // product would only carry rounding noise into the pose.
        c.restAngle = cosine > 0.999f ? 0.0f : std::atan2(px * dy - py * dx, dot);
    }
}

void ConstraintSystem::DrawDebug() const {
    g_renderer->BeginDefaultShader();
    SetColor(1.0f, 0.0f, 0.0f);
    BeginPrimitive(GL_LINES);
    for (const Constraint& c : m_constraints) {
        EmitVertex(m_nodes[c.nodeA].x, m_nodes[c.nodeA].y);
        EmitVertex(m_nodes[c.nodeB].x, m_nodes[c.nodeB].y);
    }
    EndPrimitive();
    g_renderer->SetPointSize(5.0f);
    SetColor(1.0f, 0.0f, 1.0f);
    BeginPrimitive(GL_POINTS);
    for (const ConstraintNode& n : m_nodes) EmitVertex(n.x, n.y);
    EndPrimitive();
    g_renderer->EndDefaultShader();
}

}  // namespace velm
