// The node-and-constraint skeleton: rest poses hold, pushed nodes return at
// the rate stiffness and passes give, pinned roots stay, absolute and
// relative rest angles, and capturing the rest pose.
#include "game/constraint_system.h"

#include <gtest/gtest.h>

#include <cmath>

using velm::Constraint;
using velm::ConstraintNode;
using velm::ConstraintSystem;

namespace {

// A pinned root at (0, 0) and one free node at `tip`, joined by a constraint
// with no parent resting at `angle` and `length`.
ConstraintSystem Stick(ConstraintNode tip, float angle, float length, float stiffness) {
    ConstraintSystem s;
    s.m_nodes = {{0.0f, 0.0f, 1.0f}, tip};
    Constraint c;
    c.nodeA = 0;
    c.nodeB = 1;
    c.restAngle = angle;
    c.restLength = length;
    c.stiffness = stiffness;
    s.m_constraints = {c};
    return s;
}

// One pass of a single parentless constraint with a pinned A at the origin,
// worked out from the rules in double: pull B toward the rest point by the
// stiffness, then B takes half of the length error (A, pinned, takes none).
void ReferencePass(double& bx, double& by, double angle, double length, double stiffness) {
    const double tx = length * std::cos(angle), ty = length * std::sin(angle);
    bx += stiffness * (tx - bx);
    by += stiffness * (ty - by);
    const double dist = std::sqrt(bx * bx + by * by);
    const double e = (dist - length) / dist;
    bx -= bx * 0.5 * e;
    by -= by * 0.5 * e;
}

TEST(ConstraintSystem, ChainAtRestStaysAtRest) {
    // Root, then three segments along +x: each rest angle relative to its
    // parent is 0, so nothing is pulled anywhere.
    ConstraintSystem s;
    s.m_nodes = {{0, 0, 1}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
    for (uint32_t i = 0; i < 3; ++i) {
        Constraint c;
        c.nodeA = i;
        c.nodeB = i + 1;
        c.parent = i == 0 ? Constraint::kNoParent : i - 1;
        c.restLength = 10.0f;
        c.restAngle = 0.0f;
        c.stiffness = 0.3f;
        s.m_constraints.push_back(c);
    }
    for (int k = 0; k < 20; ++k) s.Solve();
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(s.m_nodes[i].x, 10.0f * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(s.m_nodes[i].y, 0.0f) << i;
    }
}

struct PushCase {
    float stiffness;
    int iterations;
    float pushY;
};

class ConstraintPush : public ::testing::TestWithParam<PushCase> {};

TEST_P(ConstraintPush, ReturnsTowardRestByStiffnessPerPass) {
    const PushCase& p = GetParam();
    ConstraintSystem s = Stick({10.0f, p.pushY, 0.0f}, 0.0f, 10.0f, p.stiffness);
    s.m_iterations = p.iterations;
    s.Solve();
    double bx = 10.0, by = p.pushY;
    for (int i = 0; i < p.iterations; ++i) ReferencePass(bx, by, 0.0, 10.0, p.stiffness);
    EXPECT_NEAR(s.m_nodes[1].x, bx, 1e-4);
    EXPECT_NEAR(s.m_nodes[1].y, by, 1e-4);
    // Closer to rest than before, on the same side.
    EXPECT_LT(std::fabs(s.m_nodes[1].y), std::fabs(p.pushY));
    EXPECT_GT(s.m_nodes[1].y * p.pushY, 0.0f);
    // The root is pinned: it never moves.
    EXPECT_EQ(s.m_nodes[0].x, 0.0f);
    EXPECT_EQ(s.m_nodes[0].y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConstraintPush,
                         ::testing::Values(PushCase{0.5f, 2, 4.0f}, PushCase{0.5f, 1, 4.0f}, PushCase{0.1f, 2, -6.0f},
                                           PushCase{0.45f, 3, 2.0f}));

TEST(ConstraintSystem, PushedNodeWorkedByHand) {
    // Stiffness 0.5, two passes, B pushed from (10, 0) to (10, 4):
    // pass 1 pulls to (10, 2); its length sqrt(104) is 0.19804 too long, B
    // takes half: (10, 2) x (1 - 0.5 x 0.019419) = (9.90290, 1.98058).
    // Pass 2 pulls to (9.95145, 0.99029), length 10.000605, half the excess
    // back: (9.95115, 0.99026).
    ConstraintSystem s = Stick({10.0f, 4.0f, 0.0f}, 0.0f, 10.0f, 0.5f);
    s.Solve();
    EXPECT_NEAR(s.m_nodes[1].x, 9.95115f, 2e-4);
    EXPECT_NEAR(s.m_nodes[1].y, 0.99026f, 2e-4);
}

TEST(ConstraintSystem, PinnedRootNeverMovesUnderAnyPull) {
    ConstraintSystem s = Stick({50.0f, -30.0f, 0.0f}, 1.0f, 10.0f, 1.0f);
    for (int k = 0; k < 10; ++k) {
        s.Solve();
        ASSERT_EQ(s.m_nodes[0].x, 0.0f);
        ASSERT_EQ(s.m_nodes[0].y, 0.0f);
    }
    // A free root takes half of each length correction instead.
    ConstraintSystem f = Stick({20.0f, 0.0f, 0.0f}, 0.0f, 10.0f, 0.0f);
    f.m_nodes[0].pin = 0.0f;
    f.m_iterations = 1;
    f.Solve();
    // d = 20, e = 0.5, c = 5: A to 5, B to 15.
    EXPECT_FLOAT_EQ(f.m_nodes[0].x, 5.0f);
    EXPECT_FLOAT_EQ(f.m_nodes[1].x, 15.0f);
}

TEST(ConstraintSystem, RootAngleIsAbsolute) {
    // A stick lying along +x with rest angle straight up swings up and
    // settles there, at its rest length.
    ConstraintSystem s = Stick({10.0f, 0.0f, 0.0f}, 1.570795f, 10.0f, 0.45f);
    for (int k = 0; k < 60; ++k) s.Solve();
    EXPECT_NEAR(s.m_nodes[1].x, 0.0f, 1e-3);
    EXPECT_NEAR(s.m_nodes[1].y, 10.0f, 1e-3);
}

TEST(ConstraintSystem, ChildAngleFollowsParentDirection) {
    // Parent pointing up (absolute), child at +90 degrees relative to it:
    // the child's rest direction is -x from the parent's tip.
    ConstraintSystem s;
    s.m_nodes = {{0, 0, 1}, {0, 10, 0}, {0, 20, 0}};
    Constraint a;
    a.nodeA = 0;
    a.nodeB = 1;
    a.restLength = 10.0f;
    a.restAngle = 1.570795f;
    a.stiffness = 0.5f;
    Constraint b;
    b.nodeA = 1;
    b.nodeB = 2;
    b.parent = 0;
    b.restLength = 10.0f;
    b.restAngle = 1.570795f;
    b.stiffness = 0.5f;
    s.m_constraints = {a, b};
    for (int k = 0; k < 80; ++k) s.Solve();
    EXPECT_NEAR(s.m_nodes[1].x, 0.0f, 1e-3);
    EXPECT_NEAR(s.m_nodes[1].y, 10.0f, 1e-3);
    EXPECT_NEAR(s.m_nodes[2].x, -10.0f, 1e-3);
    EXPECT_NEAR(s.m_nodes[2].y, 10.0f, 1e-3);
}

TEST(ConstraintSystem, CaptureRestPose) {
    // Root -> (10, 0) -> (10, 10) -> (20, 10) -> (30, 10.001):
    // lengths 10, 10, 10, ~10; angles 0 (absolute), +90, -90 degrees
    // relative, and a nearly straight last one taken as exactly 0.
    ConstraintSystem s;
    s.m_nodes = {{0, 0, 1}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}, {30, 10.001f, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
        Constraint c;
        c.nodeA = i;
        c.nodeB = i + 1;
        c.parent = i == 0 ? Constraint::kNoParent : i - 1;
        c.stiffness = 0.25f;
        s.m_constraints.push_back(c);
    }
    s.CaptureRestPose();
    const float expectAngle[] = {0.0f, 1.5707964f, -1.5707964f, 0.0f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(s.m_constraints[i].restLength, 10.0f, 1e-3) << i;
        EXPECT_NEAR(s.m_constraints[i].restAngle, expectAngle[i], 1e-5) << i;
        EXPECT_EQ(s.m_constraints[i].stiffness, 0.25f) << i;
    }
    EXPECT_EQ(s.m_constraints[3].restAngle, 0.0f);
    EXPECT_EQ(s.m_constraints[0].parent, Constraint::kNoParent);
    EXPECT_EQ(s.m_constraints[2].parent, 1u);
    // The captured pose is a rest pose: solving keeps it.
    const auto before = s.m_nodes;
    for (int k = 0; k < 10; ++k) s.Solve();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(s.m_nodes[i].x, before[i].x, 1e-2) << i;
        EXPECT_NEAR(s.m_nodes[i].y, before[i].y, 1e-2) << i;
    }
    // An absolute angle of a downward root segment.
    ConstraintSystem d = Stick({0.0f, -5.0f, 0.0f}, 0.0f, 0.0f, 0.1f);
    d.CaptureRestPose();
    EXPECT_NEAR(d.m_constraints[0].restAngle, -1.5707964f, 1e-6);
    EXPECT_FLOAT_EQ(d.m_constraints[0].restLength, 5.0f);
}

TEST(ConstraintSystem, ActiveLength) {
    ConstraintSystem s = Stick({3.0f, 4.0f, 0.0f}, 0.0f, 1.0f, 0.1f);
    EXPECT_FLOAT_EQ(s.ActiveLength(0), 5.0f);
}

}  // namespace
