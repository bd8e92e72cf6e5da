/*
 * Grows a tree of nodes and constraints by recursion and turns it into drawable buffers. The
 * constructor seeds the generator, grows the skeleton, then sizes the vertex and index buffers to
 * it. Touch and PulsateWind move nodes directly; the next Update runs the solver over them and
 * rewrites the outline and tip positions that the draw methods use. The indices stay as built, so
 * an update uploads positions only.
 */
#include "game/tree.h"

#include <algorithm>
#include <cmath>

#include "game/scenery_random.h"
#include "render/gl.h"
#include "render/primitives.h"

namespace velm {

namespace {

constexpr float kTrunkSegment = 45.333332f;
constexpr float kTrunkStiffness = 0.45f;

}  // namespace

// Maps stiffness 0.07 to 0.45 onto 0 to 1 and cubes it, so branches thin quickly above the trunk:
// the first crown level has stiffness 0.387, giving 0.833 cubed x 10.5 + 0.5, about 6.6.
float TreeBranchHalfWidth(float stiffness) {
    const float s = (stiffness - 0.07f) * 2.631579f;
    return s * s * s * 10.5f + 0.5f;
}

Tree::Tree(const SceneryRandom& random) : m_rustle(kSoundPath) {
    random.Seed(1000);
    GrowSkeleton(random);

    const size_t nodes = m_skeleton.m_nodes.size();
    // Node n owns points 2n and 2n + 1. No constraint ends at the root, so RebuildOutline never
    // writes its pair and it is set here; the other points stay at 0 until the first Update.
    m_branchVertices.assign(nodes * 2, Vec2{});
    m_branchVertices[0] = {-kRootHalfWidth, 0.0f};
    m_branchVertices[1] = {kRootHalfWidth, 0.0f};
    m_branchVbo = NewPositionVbo(m_branchVertices, GL_DYNAMIC_DRAW);

    std::vector<uint32_t> triangles, outline;
    triangles.reserve(m_skeleton.m_constraints.size() * 6);
    outline.reserve(m_skeleton.m_constraints.size() * 4);
    for (const Constraint& c : m_skeleton.m_constraints) {
        const uint32_t a = 2 * c.nodeA, b = 2 * c.nodeB;
        // The quad between the two nodes' edge pairs, as two triangles sharing the diagonal from a
        // + 1 to b.
        triangles.insert(triangles.end(), {a, a + 1, b, a + 1, b, b + 1});
        outline.insert(outline.end(), {a, b, a + 1, b + 1});
    }
    m_triangleIndices = std::make_unique<ElementBuffer>(triangles);
    m_outlineIndices = std::make_unique<ElementBuffer>(outline);

    m_leafPositions.assign(m_leaves.size(), Vec2{});
    m_leafVbo = NewPositionVbo(m_leafPositions, GL_DYNAMIC_DRAW);

    m_particles = new Particles2d(kMaxParticles);
    Particles2d& p = *m_particles;
    p.m_angleVariance = 0.1f;
    p.m_numParticlesPerEmission = 0;  // only explicit emissions
    p.m_blendDest = GL_ONE;
    p.m_scaleStart = {5.0f, 5.0f};
    p.m_colorStart = {1.0f, 1.0f, 0.0f};
    p.m_colorEnd = {1.0f, 1.0f, 1.0f};
    p.m_speedDampingCoeff = 0.975f;
    p.m_posVariance = {1.0f, 1.0f};
    p.m_lifeSpan = 1.5f;
    p.m_lifeSpanVariance = 0.2f;
    p.m_accel = {0.0f, -30.0f};

    // Touch rejects positions outside this box, which keeps its grown size while the tips sway.
    // The margin of 30 exceeds the touch radius of 20.
    m_boundsMin = {m_boundsMin.x - kBoundsMargin, m_boundsMin.y - kBoundsMargin};
    m_boundsMax = {m_boundsMax.x + kBoundsMargin, m_boundsMax.y + kBoundsMargin};
}

void Tree::GrowSkeleton(const SceneryRandom& random) {
    m_boundsMin = {9999.0f, 9999.0f};
    m_boundsMax = {-9999.0f, -9999.0f};
    m_skeleton.m_iterations = 2;
    // 1 + 3 trunk nodes + 3 + 9 + ... + 729 crown nodes.
    m_skeleton.m_nodes.reserve(1096);
    m_skeleton.m_constraints.reserve(1095);
    m_leaves.reserve(972);
    m_skeleton.m_nodes.push_back({0.0f, 0.0f, 1.0f});
    for (uint32_t i = 1; i <= 3; ++i) {
        m_skeleton.m_nodes.push_back({0.0f, kTrunkSegment * static_cast<float>(i), 0.0f});
        Constraint c;
        c.nodeA = i - 1;
        c.nodeB = i;
        c.restLength = NodeDistance(m_skeleton.m_nodes[i - 1], m_skeleton.m_nodes[i]);
        c.stiffness = kTrunkStiffness;
        if (i == 1) {
            c.restAngle = kUp;  // absolute: straight up
        } else {
            // Trunk constraint k ends at node k + 1, so the segment below this one is constraint i
            // - 2; a rest angle of 0 continues its direction.
            c.parent = i - 2;
            c.restAngle = 0.0f;
        }
        m_skeleton.m_constraints.push_back(c);
    }
    Grow(kCrownLevels, 2, 3, random);
}

// Adds three children to a node and recurses into each before adding the next, so a child's whole
// subtree is stored ahead of its next sibling. The level falls by one per call and the recursion
// ends at 1.
void Tree::Grow(int32_t level, uint32_t parentConstraint, uint32_t node, const SceneryRandom& random) {
    const float parentAngle = m_skeleton.Direction(m_skeleton.m_constraints[parentConstraint]);
    const float stiffness = (static_cast<float>(level - 1) / 6.0f) * 0.38f + 0.07f;
    for (int32_t u = 0; u < 3; ++u) {
        // A copy, because push_back may move the vector's storage and the position is read again
        // after it.
        const ConstraintNode from = m_skeleton.m_nodes[node];
        // Shorter toward the tips: about 34 to 69 at level 6, 6 to 11 at level 1.
        const float length = (random.Fraction() * 40.0f + 40.0f) * static_cast<float>(level) / 7.0f;
        const float relative = m_noise.Get(static_cast<float>(u) / 3.0f, static_cast<float>(level) / 7.0f) * kPi;
        const float angle = parentAngle + relative;
        const ConstraintNode child{from.x + length * std::cos(angle), from.y + length * std::sin(angle), 0.0f};
        const uint32_t childIndex = static_cast<uint32_t>(m_skeleton.m_nodes.size());
        m_skeleton.m_nodes.push_back(child);

        Constraint c;
        c.nodeA = node;
        c.nodeB = childIndex;
        c.parent = parentConstraint;
        c.restLength = NodeDistance(from, child);
        c.restAngle = relative;
        c.stiffness = stiffness;
        const uint32_t constraintIndex = static_cast<uint32_t>(m_skeleton.m_constraints.size());
        m_skeleton.m_constraints.push_back(c);

        // The last two levels count as tips: 243 nodes at level 2 and 729 at level 1, the 972
        // reserved.
        if (level <= 2) {
            m_boundsMin = {std::min(m_boundsMin.x, child.x), std::min(m_boundsMin.y, child.y)};
            m_boundsMax = {std::max(m_boundsMax.x, child.x), std::max(m_boundsMax.y, child.y)};
            m_leaves.push_back({childIndex, constraintIndex});
        }
        if (level > 1) Grow(level - 1, constraintIndex, childIndex, random);
    }
}

void Tree::RebuildOutline() {
    const std::vector<ConstraintNode>& nodes = m_skeleton.m_nodes;
    for (const Constraint& c : m_skeleton.m_constraints) {
        OutlineAt(nodes[c.nodeA], nodes[c.nodeB], TreeBranchHalfWidth(c.stiffness), &m_branchVertices[2 * c.nodeB]);
    }
}

void Tree::Update(float dt, const SceneryRandom& random) {
    m_time += dt;
    // The solver must run before the outline and tips are read, or the buffers would show the
    // previous pose. dt reaches only the clock and the particles.
    m_skeleton.Solve();
    RebuildOutline();
    UploadPositions(*m_branchVbo, m_branchVertices);
    for (size_t i = 0; i < m_leaves.size(); ++i) {
        const ConstraintNode& n = m_skeleton.m_nodes[m_leaves[i].node];
        m_leafPositions[i] = {n.x, n.y};
    }
    UploadPositions(*m_leafVbo, m_leafPositions);
    m_particles->Update(dt, random.Source());
    m_rustle.Fade(0.07f);
}

void Tree::Draw() {
    DrawFilledAndOutlined(*m_branchVbo, *m_triangleIndices, *m_outlineIndices);
}

void Tree::DrawLeaves() {
    if (m_leafPositions.empty()) return;
    m_leafVbo->Bind();
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(m_leafPositions.size()));
    m_leafVbo->Unbind();
}

void Tree::DrawParticles() {
    m_particles->Draw();
}

void Tree::DrawDebug() const {
    m_skeleton.DrawDebug();
}

void Tree::DrawLeavesBoundingBox() const {
    DrawRectWire(m_boundsMin, {m_boundsMax.x - m_boundsMin.x, m_boundsMax.y - m_boundsMin.y});
}

void Tree::ExplodeLeaveParticles(const SceneryRandom& random) {
    m_particles->m_angle = kUp;
    m_particles->m_speed = 180.0f;
    for (const Leaf& leaf : m_leaves) {
        const ConstraintNode& n = m_skeleton.m_nodes[leaf.node];
        if (!EmitAt(*m_particles, n, 2, random)) break;
    }
}

void Tree::Touch(Vec2 position, Vec2 velocity, const SceneryRandom& random) {
    if (position.x < m_boundsMin.x || position.y < m_boundsMin.y || position.x > m_boundsMax.x ||
        position.y > m_boundsMax.y) {
        return;
    }
    const float pan = WindowPan(position.x);
    const Vec2 v{std::clamp(velocity.x, -50.0f, 50.0f), std::clamp(velocity.y, -50.0f, 50.0f)};
    const float speed = std::sqrt(v.x * v.x + v.y * v.y);
    const float angle = std::atan2(v.y, v.x);
    // Never below the present loudness, so a slow touch cannot quieten a louder rustle. A velocity
    // of (30, 40) has speed 50 and asks for the full 1.
    const float target = std::max(std::min(speed / 50.0f, 1.0f), m_rustle.m_loudness);
    for (const Leaf& leaf : m_leaves) {
        ConstraintNode& n = m_skeleton.m_nodes[leaf.node];
        const float dx = n.x - position.x, dy = n.y - position.y;
        if (dx * dx + dy * dy >= kTouchRadius * kTouchRadius) continue;
        m_rustle.Raise(target, 0.05f, 3.0f * pan);
        n.x += v.x;
        n.y += v.y;
        if (speed > 8.0f) {
            m_particles->m_angle = angle;
            m_particles->m_speed = std::sqrt(speed) * 25.0f;
            EmitAt(*m_particles, n, 1, random);
        }
    }
}

// Sets an absolute position, not an offset, on the second of the three trunk nodes; the rest of
// the tree can respond only when the next Update solves.
void Tree::PulsateWind(float x) {
    m_skeleton.m_nodes[2].x = x;
}

const Tree::Leaf& Tree::RandomLeaf(const SceneryRandom& random) const {
    // Truncation gives 0 to 971 for 972 tips: a fraction of 0.5 picks 485, and only a fraction of
    // exactly 1 picks the last. Needs at least one tip, since the size is unsigned and 0 - 1 would
    // wrap.
    const auto k = static_cast<size_t>(random.Fraction() * static_cast<float>(m_leaves.size() - 1));
    return m_leaves[k];
}

}  // namespace velm
