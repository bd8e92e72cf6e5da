/*
 * Builds a small fixed plant as nodes and constraints, then animates and draws it. The constructor
 * adds the stem, bud, petals, leaves and seed in an order the rest relies on: constraints name
 * nodes and parents by index, and the seed comes last so the drawing loops can leave it out by
 * stopping one short. Touch and PulsateWind shift nodes, and Update solves the skeleton before
 * refreshing the outline. BudPos and SeedRotation read the current node positions.
 */
#include "game/tree_bud.h"

#include <algorithm>
#include <cmath>

#include "game/scenery_random.h"
#include "render/gl.h"

namespace velm {

namespace {

constexpr float kQuarter = 0.7853975f;
constexpr float kStemSegment = 16.0f;
constexpr int32_t kStemNodes = 7;  // above the root
constexpr float kLeafStiffness = 0.17f;
constexpr float kSeedStiffness = 0.26f;

}  // namespace

// Needs a stiffness of at least 0.17, as a smaller one would take the root of a negative number.
// The stem's top segment, at about 0.364, gets 1.04 x 3.4 + 1, about 4.5.
float TreeBudHalfWidth(float stiffness) {
    return std::sqrt((stiffness - 0.17f) * 5.555556f) * 3.4f + 1.0f;
}

uint32_t TreeBud::AddNode(float x, float y, float pin) {
    m_skeleton.m_nodes.push_back({x, y, pin});
    return static_cast<uint32_t>(m_skeleton.m_nodes.size() - 1);
}

// Both nodes must already be in the skeleton, because the rest length is measured from their
// present positions.
void TreeBud::AddConstraint(uint32_t a, uint32_t b, uint32_t parent, float restAngle, float stiffness) {
    Constraint c;
    c.nodeA = a;
    c.nodeB = b;
    c.parent = parent;
    c.restLength = NodeDistance(m_skeleton.m_nodes[a], m_skeleton.m_nodes[b]);
    c.restAngle = restAngle;
    c.stiffness = stiffness;
    m_skeleton.m_constraints.push_back(c);
}

TreeBud::TreeBud(const SceneryRandom& random) : m_rustle(kSoundPath) {
    m_skeleton.m_nodes.reserve(14);
    m_skeleton.m_constraints.reserve(13);
    AddNode(0.0f, 0.0f, 1.0f);
    for (int32_t i = 1; i <= kStemNodes; ++i) {
        AddNode(0.0f, kStemSegment * static_cast<float>(i));
        const auto node = static_cast<uint32_t>(i);
        const float stiffness = 0.45f - (static_cast<float>(i - 1) / 7.0f) * 0.1f;
        // The first segment has none below it to take its direction from, so its angle is
        // absolute. The others continue the segment before, constraint i - 2.
        if (i == 1)
            AddConstraint(0, 1, Constraint::kNoParent, kUp, stiffness);
        else
            AddConstraint(node - 1, node, node - 2, 0.0f, stiffness);
    }
    // The bud: a one-level growth step off the stem's top. Its angle range is
    // empty, so the second draw only advances the generator.
    const ConstraintNode top = m_skeleton.m_nodes[7];
    // Between 25 and 40.
    const float length = (random.Fraction() * 30.0f + 50.0f) * 0.5f;
    random.Fraction();
    m_budNode = AddNode(top.x, top.y + length);
    AddConstraint(7, m_budNode, m_stemTopConstraint, 0.0f, kLeafStiffness);
    const ConstraintNode bud = m_skeleton.m_nodes[m_budNode];
    const uint32_t budConstraint = 7;

    // Petals and leaves start 45 degrees off vertical, matching their rest angles, so the plant is
    // built in its rest pose. Angles grow anticlockwise, which makes the right-hand ones negative.
    AddNode(bud.x + 5.0f, bud.y + 5.0f);  // right petal
    AddConstraint(m_budNode, 9, budConstraint, -kQuarter, kLeafStiffness);
    AddNode(bud.x - 5.0f, bud.y + 5.0f);  // left petal
    AddConstraint(m_budNode, 10, budConstraint, kQuarter, kLeafStiffness);
    AddNode(top.x + 20.0f, top.y + 20.0f);  // right leaf
    AddConstraint(7, 11, m_stemTopConstraint, -kQuarter, kLeafStiffness);
    AddNode(top.x - 20.0f, top.y + 20.0f);  // left leaf
    AddConstraint(7, 12, m_stemTopConstraint, kQuarter, kLeafStiffness);
    // The seed hangs off the stem's direction, not the bud's.
    m_seedNode = AddNode(bud.x, bud.y + 25.0f);
    AddConstraint(m_budNode, m_seedNode, m_stemTopConstraint, 0.0f, kSeedStiffness);
    m_seedConstraint = static_cast<uint32_t>(m_skeleton.m_constraints.size() - 1);
    m_skeleton.m_iterations = 2;

    // Two points for each of the 13 nodes before the seed, 26 in all. Update writes at twice the
    // outer node's index, so a node added after the seed would fall outside this array.
    m_vertices.assign(2 * (m_skeleton.m_nodes.size() - 1), Vec2{});
    m_vertices[0] = {-kRootHalfWidth, 0.0f};
    m_vertices[1] = {kRootHalfWidth, 0.0f};
    m_vbo = NewPositionVbo(m_vertices, GL_DYNAMIC_DRAW);

    std::vector<uint32_t> triangles, outline;
    const size_t drawn = m_skeleton.m_constraints.size() - 1;  // all but the seed's
    for (size_t i = 0; i < drawn; ++i) {
        const Constraint& c = m_skeleton.m_constraints[i];
        const uint32_t a = 2 * c.nodeA, b = 2 * c.nodeB;
        triangles.insert(triangles.end(), {a, a + 1, b, a + 1, b, b + 1});
        outline.insert(outline.end(), {a, b, a + 1, b + 1});
    }
    m_triangleIndices = std::make_unique<ElementBuffer>(triangles);
    m_outlineIndices = std::make_unique<ElementBuffer>(outline);
}

void TreeBud::Update(float dt) {
    m_time += dt;
    m_skeleton.Solve();
    const std::vector<ConstraintNode>& nodes = m_skeleton.m_nodes;
    const size_t drawn = m_skeleton.m_constraints.size() - 1;
    for (size_t i = 0; i < drawn; ++i) {
        const Constraint& c = m_skeleton.m_constraints[i];
        // The root's pair is never written here, since no constraint has node 0 as its outer end.
        OutlineAt(nodes[c.nodeA], nodes[c.nodeB], TreeBudHalfWidth(c.stiffness), &m_vertices[2 * c.nodeB]);
    }
    UploadPositions(*m_vbo, m_vertices);
    m_rustle.Fade(0.07f);
}

void TreeBud::Draw() {
    DrawFilledAndOutlined(*m_vbo, *m_triangleIndices, *m_outlineIndices);
}

void TreeBud::DrawDebug() const {
    m_skeleton.DrawDebug();
}

void TreeBud::Touch(Vec2 position, Vec2 velocity) {
    const float pan = 3.0f * WindowPan(position.x);
    const Vec2 v{std::clamp(velocity.x, -kMaxTouchSpeed, kMaxTouchSpeed),
                 std::clamp(velocity.y, -kMaxTouchSpeed, kMaxTouchSpeed)};
    // With each axis held to 10 the speed is at most about 14.1, so a touch alone asks for no more
    // than 0.28; a louder rustle keeps its level.
    const float target = std::max(m_rustle.m_loudness, std::min(std::sqrt(v.x * v.x + v.y * v.y) / 50.0f, 1.0f));
    for (size_t i = kFirstTouchableNode; i < m_skeleton.m_nodes.size(); ++i) {
        ConstraintNode& n = m_skeleton.m_nodes[i];
        const float dx = n.x - position.x, dy = n.y - position.y;
        if (dx * dx + dy * dy >= kTouchRadius * kTouchRadius) continue;
        m_rustle.Raise(target, 0.1f, pan);
        n.x += v.x;
        n.y += v.y;
    }
}

// Node 4 of the seven above the root. Only x is replaced, and the neighbours can follow at the
// next solve.
void TreeBud::PulsateWind(float x) {
    m_skeleton.m_nodes[4].x = x;
}

Vec2 TreeBud::BudPos() const {
    const ConstraintNode& b = m_skeleton.m_nodes[m_budNode];
    return {b.x, b.y};
}

// Measured from the current positions, so a touch shows at once, before any Update. The result
// lies within -180 to 180: a seed level with the bud on its right gives 0, one up and to the right
// by equal amounts 45.
float TreeBud::SeedRotation() const {
    const ConstraintNode& b = m_skeleton.m_nodes[m_budNode];
    const ConstraintNode& s = m_skeleton.m_nodes[m_seedNode];
    return std::atan2(s.y - b.y, s.x - b.x) * 180.0f / kPi;
}

}  // namespace velm
