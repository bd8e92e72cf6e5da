// The tree: its growth from the fixed seed (worked out here from the growth
// rules), the outline and tips it uploads, touches, the rustle, and drawing
// on a real GL context.
#include "game/tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/scenery_random.h"
#include "render/gl_env.h"
#include "render/perlin2d.h"
#include "scenery_test_util.h"

using namespace velm;
using scenery_test::ReadPositions;
using scenery_test::ReferenceRandom;

namespace {

// The skeleton grown by the rules alone: trunk, then depth-first ternary
// levels with lengths from the generator seeded with 1000 and angles from
// 8-octave noise.
struct ReferenceTree {
    std::vector<Vec2> nodes;
    std::vector<float> stiffness;  // per node: of the constraint that made it
    std::vector<uint32_t> leaves;
    Vec2 boundsMin{9999.0f, 9999.0f}, boundsMax{-9999.0f, -9999.0f};
    ReferenceRandom random{1000};
    Perlin2d noise{0.5f, 2.0f, 8};

    ReferenceTree() {
        nodes.push_back({0.0f, 0.0f});
        stiffness.push_back(0.0f);
        for (int i = 1; i <= 3; ++i) {
            nodes.push_back({0.0f, 45.333332f * static_cast<float>(i)});
            stiffness.push_back(0.45f);
        }
        Grow(6, 2, 3);
        boundsMin = {boundsMin.x - 30.0f, boundsMin.y - 30.0f};
        boundsMax = {boundsMax.x + 30.0f, boundsMax.y + 30.0f};
    }
    void Grow(int level, uint32_t from, uint32_t node) {
        const float parentAngle = std::atan2(nodes[node].y - nodes[from].y, nodes[node].x - nodes[from].x);
        for (int u = 0; u < 3; ++u) {
            const float length = (random.Fraction() * 40.0f + 40.0f) * static_cast<float>(level) / 7.0f;
            const float angle =
                parentAngle + noise.Get(static_cast<float>(u) / 3.0f, static_cast<float>(level) / 7.0f) * 3.14159f;
            const Vec2 p = nodes[node];
            nodes.push_back({p.x + length * std::cos(angle), p.y + length * std::sin(angle)});
            stiffness.push_back(static_cast<float>(level - 1) / 6.0f * 0.38f + 0.07f);
            const auto child = static_cast<uint32_t>(nodes.size() - 1);
            if (level <= 2) {
                const Vec2 c = nodes.back();
                boundsMin = {std::min(boundsMin.x, c.x), std::min(boundsMin.y, c.y)};
                boundsMax = {std::max(boundsMax.x, c.x), std::max(boundsMax.y, c.y)};
                leaves.push_back(child);
            }
            if (level > 1) Grow(level - 1, node, child);
        }
    }
};

const ReferenceTree& Reference() {
    static const ReferenceTree r;
    return r;
}

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        velm_test::ResetState();
        machine = std::make_unique<gmMachine>();
        gmSrand(machine.get(), 77);  // anything: the tree reseeds
        tree = new Tree(Random());
    }
    void TearDown() override {
        tree.Reset();
        machine.reset();
    }
    SceneryRandom Random() { return SceneryRandom(machine.get()); }
    Vec2 Node(uint32_t i) const { return {tree->m_skeleton.m_nodes[i].x, tree->m_skeleton.m_nodes[i].y}; }
    // Tips within the touch radius of p, from the tree's own positions.
    std::vector<uint32_t> LeavesNear(Vec2 p) const {
        std::vector<uint32_t> out;
        for (const Tree::Leaf& l : tree->m_leaves) {
            const Vec2 n = Node(l.node);
            if ((n.x - p.x) * (n.x - p.x) + (n.y - p.y) * (n.y - p.y) < 400.0f) out.push_back(l.node);
        }
        return out;
    }

    std::unique_ptr<gmMachine> machine;
    StrongHandle<Tree> tree;
};

TEST_F(TreeTest, GrowsTheShapeOfItsSeed) {
    const ReferenceTree& r = Reference();
    ASSERT_EQ(tree->m_skeleton.m_nodes.size(), 1096u);
    ASSERT_EQ(tree->m_skeleton.m_constraints.size(), 1095u);
    ASSERT_EQ(tree->m_leaves.size(), 972u);
    ASSERT_EQ(r.nodes.size(), 1096u);
    EXPECT_EQ(tree->m_skeleton.m_iterations, 2);
    EXPECT_EQ(Node(0).x, 0.0f);
    EXPECT_EQ(Node(0).y, 0.0f);
    EXPECT_EQ(tree->m_skeleton.m_nodes[0].pin, 1.0f);
    EXPECT_NEAR(Node(3).x, 0.0f, 1e-6);
    EXPECT_NEAR(Node(3).y, 136.0f, 1e-4);
    for (uint32_t i : {1u, 4u, 5u, 8u, 9u, 100u, 377u, 500u, 802u, 1095u}) {
        EXPECT_NEAR(Node(i).x, r.nodes[i].x, 1e-3) << i;
        EXPECT_NEAR(Node(i).y, r.nodes[i].y, 1e-3) << i;
        EXPECT_EQ(tree->m_skeleton.m_nodes[i].pin, 0.0f) << i;
        // Each node but the root is the outer node of the constraint before it.
        const Constraint& c = tree->m_skeleton.m_constraints[i - 1];
        EXPECT_EQ(c.nodeB, i);
        EXPECT_FLOAT_EQ(c.stiffness, r.stiffness[i]) << i;
    }
    for (size_t k : {size_t(0), size_t(1), size_t(500), size_t(971)}) {
        EXPECT_EQ(tree->m_leaves[k].node, r.leaves[k]) << k;
        EXPECT_EQ(tree->m_leaves[k].constraint, r.leaves[k] - 1) << k;
    }
    EXPECT_NEAR(tree->m_boundsMin.x, r.boundsMin.x, 1e-3);
    EXPECT_NEAR(tree->m_boundsMin.y, r.boundsMin.y, 1e-3);
    EXPECT_NEAR(tree->m_boundsMax.x, r.boundsMax.x, 1e-3);
    EXPECT_NEAR(tree->m_boundsMax.y, r.boundsMax.y, 1e-3);
    // Trunk constraints: straight up from the root, then straight on.
    const Constraint& t0 = tree->m_skeleton.m_constraints[0];
    EXPECT_EQ(t0.parent, Constraint::kNoParent);
    EXPECT_FLOAT_EQ(t0.restAngle, 1.570795f);
    EXPECT_FLOAT_EQ(t0.restLength, 45.333332f);
    EXPECT_EQ(tree->m_skeleton.m_constraints[2].parent, 1u);
    EXPECT_EQ(tree->m_skeleton.m_constraints[3].parent, 2u);  // the crown hangs off the trunk's top
}

TEST_F(TreeTest, SameShapeWhateverWasDrawnBefore) {
    // One draw per crown node (1092) after the reseed.
    ReferenceRandom after(1000);
    for (int i = 0; i < 1092; ++i) after.Next();
    EXPECT_EQ(gmRand(machine.get()), after.Next());

    for (int i = 0; i < 123; ++i) gmRand(machine.get());
    StrongHandle<Tree> other(new Tree(Random()));
    for (size_t i = 0; i < 1096; ++i) {
        ASSERT_EQ(other->m_skeleton.m_nodes[i].x, tree->m_skeleton.m_nodes[i].x) << i;
        ASSERT_EQ(other->m_skeleton.m_nodes[i].y, tree->m_skeleton.m_nodes[i].y) << i;
    }
}

TEST_F(TreeTest, UpdateUploadsOutlineAndTips) {
    for (int i = 0; i < 5; ++i) tree->Update(1.0f / 60.0f, Random());
    EXPECT_NEAR(tree->m_time, 5.0f / 60.0f, 1e-6);
    const ReferenceTree& r = Reference();
    // Built in its rest pose, the tree stays there.
    for (uint32_t i : {3u, 4u, 100u, 1095u}) {
        EXPECT_NEAR(Node(i).x, r.nodes[i].x, 0.01) << i;
        EXPECT_NEAR(Node(i).y, r.nodes[i].y, 0.01) << i;
    }
    const std::vector<Vec2> v = ReadPositions(*tree->m_branchVbo);
    ASSERT_EQ(v.size(), 2192u);
    // The root's pair never changes.
    EXPECT_EQ(v[0].x, -19.8f);
    EXPECT_EQ(v[0].y, 0.0f);
    EXPECT_EQ(v[1].x, 19.8f);
    EXPECT_EQ(v[1].y, 0.0f);
    // The trunk's top: the branch runs up, so its normal points to -x and the
    // half-width at stiffness 0.45 is 11.
    EXPECT_NEAR(v[6].x, -11.0f, 1e-3);
    EXPECT_NEAR(v[6].y, 136.0f, 1e-3);
    EXPECT_NEAR(v[7].x, 11.0f, 1e-3);
    EXPECT_NEAR(v[7].y, 136.0f, 1e-3);
    // Any branch: edge points at B +- o (d.y, -d.x) / |d|, d = A - B, with
    // o = ((s - 0.07) / 0.38)^3 x 10.5 + 0.5.
    for (uint32_t c : {3u, 4u, 50u, 700u, 1094u}) {
        const Constraint& k = tree->m_skeleton.m_constraints[c];
        const Vec2 a = Node(k.nodeA), b = Node(k.nodeB);
        const double dx = a.x - b.x, dy = a.y - b.y, len = std::sqrt(dx * dx + dy * dy);
        const double o = std::pow((k.stiffness - 0.07) / 0.38, 3.0) * 10.5 + 0.5;
        EXPECT_NEAR(v[2 * k.nodeB].x, b.x + o * dy / len, 1e-3) << c;
        EXPECT_NEAR(v[2 * k.nodeB].y, b.y - o * dx / len, 1e-3) << c;
        EXPECT_NEAR(v[2 * k.nodeB + 1].x, b.x - o * dy / len, 1e-3) << c;
        EXPECT_NEAR(v[2 * k.nodeB + 1].y, b.y + o * dx / len, 1e-3) << c;
    }
    // The tips, in leaf order.
    const std::vector<Vec2> tips = ReadPositions(*tree->m_leafVbo);
    ASSERT_EQ(tips.size(), 972u);
    for (size_t k : {size_t(0), size_t(300), size_t(971)}) {
        EXPECT_EQ(tips[k].x, Node(tree->m_leaves[k].node).x) << k;
        EXPECT_EQ(tips[k].y, Node(tree->m_leaves[k].node).y) << k;
    }
    EXPECT_EQ(TreeBranchHalfWidth(0.07f), 0.5f);
}

TEST_F(TreeTest, SlowTouchDragsTipsAndRustlesWithoutParticles) {
    const Vec2 p = Node(tree->m_leaves[0].node);
    const std::vector<uint32_t> near = LeavesNear(p);
    ASSERT_FALSE(near.empty());
    std::vector<Vec2> before;
    for (uint32_t n : near) before.push_back(Node(n));
    const Vec2 far = Node(tree->m_leaves[600].node);
    tree->Touch(p, {5.0f, -3.0f}, Random());
    for (size_t i = 0; i < near.size(); ++i) {
        EXPECT_EQ(Node(near[i]).x, before[i].x + 5.0f) << near[i];
        EXPECT_EQ(Node(near[i]).y, before[i].y - 3.0f) << near[i];
    }
    EXPECT_EQ(Node(tree->m_leaves[600].node).x, far.x);
    // |v| = sqrt(34), target = |v| / 50; each touched tip closes 5 % of the gap.
    const double target = std::sqrt(34.0) / 50.0;
    EXPECT_NEAR(tree->Loudness(), target * (1.0 - std::pow(0.95, static_cast<double>(near.size()))), 1e-6);
    EXPECT_EQ(tree->m_particles->m_count, 0);

    // The next update pulls the dragged tip back toward its rest place.
    const double movedBy = 5.0 * 5.0 + 3.0 * 3.0;
    tree->Update(1.0f / 60.0f, Random());
    const Vec2 now = Node(near[0]);
    const double left = (now.x - before[0].x) * (now.x - before[0].x) + (now.y - before[0].y) * (now.y - before[0].y);
    EXPECT_LT(left, movedBy);
}

TEST_F(TreeTest, FastTouchIsClampedAndThrowsOneParticlePerTip) {
    const Vec2 p = Node(tree->m_leaves[10].node);
    const std::vector<uint32_t> near = LeavesNear(p);
    const Vec2 before = Node(near[0]);
    tree->Touch(p, {400.0f, 0.0f}, Random());
    EXPECT_EQ(Node(near[0]).x, before.x + 50.0f);  // clamped to 50
    EXPECT_EQ(tree->m_particles->m_count, static_cast<int32_t>(near.size()));
    EXPECT_FLOAT_EQ(tree->m_particles->m_speed, std::sqrt(50.0f) * 25.0f);
    EXPECT_EQ(tree->m_particles->m_angle, 0.0f);
    EXPECT_NEAR(tree->Loudness(), 1.0 - std::pow(0.95, static_cast<double>(near.size())), 1e-6);
}

TEST_F(TreeTest, TouchOutsideTheTipBoxChangesNothing) {
    const std::vector<ConstraintNode> before = tree->m_skeleton.m_nodes;
    tree->Touch({tree->m_boundsMax.x + 1.0f, 200.0f}, {30.0f, 30.0f}, Random());
    tree->Touch({0.0f, tree->m_boundsMin.y - 0.5f}, {30.0f, 30.0f}, Random());
    EXPECT_EQ(tree->Loudness(), 0.0f);
    EXPECT_EQ(tree->m_particles->m_count, 0);
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(tree->m_skeleton.m_nodes[i].x, before[i].x);
        ASSERT_EQ(tree->m_skeleton.m_nodes[i].y, before[i].y);
    }
}

TEST_F(TreeTest, RustleFadesBySevenPerCentPerUpdate) {
    tree->m_rustle.m_loudness = 1.0f;
    for (int n = 1; n <= 10; ++n) {
        tree->Update(0.01f, Random());
        EXPECT_NEAR(tree->Loudness(), std::pow(0.93, n), 1e-5) << n;
        EXPECT_EQ(tree->m_rustle.m_sound->m_volume, tree->Loudness());
    }
}

TEST_F(TreeTest, WindExplodeAndRandomLeaf) {
    const float y = Node(2).y;
    tree->PulsateWind(12.5f);
    EXPECT_EQ(Node(2).x, 12.5f);
    EXPECT_EQ(Node(2).y, y);

    tree->ExplodeLeaveParticles(Random());
    EXPECT_EQ(tree->m_particles->m_count, 2 * 972);
    EXPECT_EQ(tree->m_particles->m_speed, 180.0f);
    EXPECT_EQ(tree->m_particles->m_angle, 1.570795f);

    // The pool holds at most its 6000: a full pool takes no more (it does not grow).
    for (int i = 0; i < 3; ++i) tree->ExplodeLeaveParticles(Random());
    EXPECT_EQ(tree->m_particles->m_count, 6000 - 6000 % 2);
    EXPECT_EQ(tree->m_particles->m_capacity, 6000);
    tree->Touch(Node(tree->m_leaves[10].node), {400.0f, 0.0f}, Random());
    EXPECT_EQ(tree->m_particles->m_count, 6000);
    EXPECT_EQ(tree->m_particles->m_capacity, 6000);

    gmSrand(machine.get(), 5);
    ReferenceRandom r(5);
    for (int i = 0; i < 20; ++i) {
        const auto k = static_cast<size_t>(r.Fraction() * 971.0f);
        EXPECT_EQ(tree->RandomLeaf(Random()).node, tree->m_leaves[k].node);
    }
}

TEST_F(TreeTest, DrawPutsPixelsOnTheBranchesAndTips) {
    tree->Update(1.0f / 60.0f, Random());
    velm_test::ScreenSpace screen;
    glLoadIdentity();
    glTranslatef(640.0f, 100.0f, 0.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    tree->Draw();
    // The trunk is 22 wide above the root: its middle is lit, 30 to the side is not.
    EXPECT_EQ(velm_test::ReadPixel(640, 160).r, 255);
    EXPECT_EQ(velm_test::ReadPixel(670, 160).r, 0);
    EXPECT_EQ(velm_test::ReadPixel(640, 95).r, 0);  // below the root

    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0.0f, 1.0f, 0.0f);
    glPointSize(3.0f);
    tree->DrawLeaves();
    const Vec2 tip = Node(tree->m_leaves[400].node);
    const velm_test::Rgba lit =
        velm_test::ReadPixel(640 + static_cast<int>(std::floor(tip.x)), 100 + static_cast<int>(std::floor(tip.y)));
    EXPECT_EQ(lit.g, 255);
    EXPECT_EQ(velm_test::ReadPixel(640, 160).g, 0);  // no trunk this time
    glPointSize(1.0f);
    glLoadIdentity();
}

}  // namespace
