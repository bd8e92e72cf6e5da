// The tree bud: its skeleton from the table of nodes, the two draws it takes
// from the generator, the outline it uploads, touches and drawing.
#include "game/tree_bud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/scenery_random.h"
#include "render/gl_env.h"
#include "scenery_test_util.h"

using namespace velm;
using scenery_test::ReadPositions;
using scenery_test::ReferenceRandom;

namespace {

constexpr uint32_t kSeed = 4242;

class TreeBudTest : public ::testing::Test {
protected:
    void SetUp() override {
        velm_test::ResetState();
        machine = std::make_unique<gmMachine>();
        gmSrand(machine.get(), kSeed);
        bud = new TreeBud(SceneryRandom(machine.get()));
        ReferenceRandom r(kSeed);
        length = (r.Fraction() * 30.0f + 50.0f) * 0.5f;
    }
    void TearDown() override {
        bud.Reset();
        machine.reset();
    }
    Vec2 Node(uint32_t i) const { return {bud->m_skeleton.m_nodes[i].x, bud->m_skeleton.m_nodes[i].y}; }

    std::unique_ptr<gmMachine> machine;
    StrongHandle<TreeBud> bud;
    float length = 0.0f;  // the bud segment's, from the first draw
};

TEST_F(TreeBudTest, BuildsTheSkeletonOfTheTable) {
    ASSERT_EQ(bud->m_skeleton.m_nodes.size(), 14u);
    ASSERT_EQ(bud->m_skeleton.m_constraints.size(), 13u);
    EXPECT_GE(length, 25.0f);
    EXPECT_LE(length, 40.0f);
    const float top = 112.0f;
    struct Expect {
        uint32_t node;
        float x, y;
    };
    const Expect nodes[] = {{0, 0, 0},
                            {1, 0, 16},
                            {7, 0, top},
                            {8, 0, top + length},
                            {9, 5, top + length + 5},
                            {10, -5, top + length + 5},
                            {11, 20, top + 20},
                            {12, -20, top + 20},
                            {13, 0, top + length + 25}};
    for (const Expect& e : nodes) {
        EXPECT_FLOAT_EQ(Node(e.node).x, e.x) << e.node;
        EXPECT_FLOAT_EQ(Node(e.node).y, e.y) << e.node;
    }
    EXPECT_EQ(bud->m_skeleton.m_nodes[0].pin, 1.0f);
    struct ExpectC {
        uint32_t index, a, b, parent;
        float restLength, restAngle, stiffness;
    };
    const ExpectC constraints[] = {
        {0, 0, 1, Constraint::kNoParent, 16.0f, 1.570795f, 0.45f},
        {3, 3, 4, 2, 16.0f, 0.0f, 0.45f - 3.0f / 7.0f * 0.1f},
        {6, 6, 7, 5, 16.0f, 0.0f, 0.45f - 6.0f / 7.0f * 0.1f},
        {7, 7, 8, 6, length, 0.0f, 0.17f},
        {8, 8, 9, 7, 7.0710678f, -0.7853975f, 0.17f},
        {9, 8, 10, 7, 7.0710678f, 0.7853975f, 0.17f},
        {10, 7, 11, 6, 28.284271f, -0.7853975f, 0.17f},
        {11, 7, 12, 6, 28.284271f, 0.7853975f, 0.17f},
        {12, 8, 13, 6, 25.0f, 0.0f, 0.26f},
    };
    for (const ExpectC& e : constraints) {
        const Constraint& c = bud->m_skeleton.m_constraints[e.index];
        EXPECT_EQ(c.nodeA, e.a) << e.index;
        EXPECT_EQ(c.nodeB, e.b) << e.index;
        EXPECT_EQ(c.parent, e.parent) << e.index;
        EXPECT_NEAR(c.restLength, e.restLength, 1e-4) << e.index;
        EXPECT_FLOAT_EQ(c.restAngle, e.restAngle) << e.index;
        EXPECT_FLOAT_EQ(c.stiffness, e.stiffness) << e.index;
    }
    EXPECT_EQ(bud->m_budNode, 8u);
    EXPECT_EQ(bud->m_seedNode, 13u);
    EXPECT_EQ(bud->m_seedConstraint, 12u);
    EXPECT_EQ(bud->m_stemTopConstraint, 6u);
    EXPECT_FLOAT_EQ(bud->BudPos().y, 112.0f + length);
    EXPECT_NEAR(bud->SeedRotation(), 90.0f, 1e-3);
}

TEST_F(TreeBudTest, TakesTwoDraws) {
    ReferenceRandom r(kSeed);
    r.Next();
    r.Next();
    EXPECT_EQ(gmRand(machine.get()), r.Next());
}

TEST_F(TreeBudTest, UpdateUploadsTwentySixVertices) {
    for (int i = 0; i < 3; ++i) bud->Update(0.02f);
    EXPECT_NEAR(bud->m_time, 0.06f, 1e-6);
    const std::vector<Vec2> v = ReadPositions(*bud->m_vbo);
    ASSERT_EQ(v.size(), 26u);
    EXPECT_EQ(v[0].x, -6.6f);
    EXPECT_EQ(v[1].x, 6.6f);
    EXPECT_EQ(v[0].y, 0.0f);
    // Node 1 at (0, 16) on an upright stem: normal -x, half-width
    // sqrt(0.28 / 0.18) x 3.4 + 1 = 5.24054.
    EXPECT_NEAR(v[2].x, -5.24054f, 1e-3);
    EXPECT_NEAR(v[2].y, 16.0f, 1e-3);
    EXPECT_NEAR(v[3].x, 5.24054f, 1e-3);
    // The right leaf, node 11, made by a segment at -45 degrees from node 7:
    // d = (-20, -20), normal (-1, 1) / sqrt(2), half-width 1.
    const float h = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(v[22].x, 20.0f - h, 1e-2);
    EXPECT_NEAR(v[22].y, 132.0f + h, 1e-2);
    EXPECT_NEAR(v[23].x, 20.0f + h, 1e-2);
    EXPECT_NEAR(v[23].y, 132.0f - h, 1e-2);
    EXPECT_EQ(TreeBudHalfWidth(0.17f), 1.0f);
}

TEST_F(TreeBudTest, TouchMovesOnlyTheUpperNodesByAtMostTen) {
    const Vec2 low = Node(3);
    bud->Touch(low, {5.0f, 0.0f});  // node 3 (y = 48): no reaction, nothing else near
    EXPECT_EQ(Node(3).x, low.x);
    EXPECT_EQ(bud->Loudness(), 0.0f);

    // From (0, 90) node 5 (y = 80) and node 6 (y = 96) are within 20;
    // node 7 (y = 112) is 22 away, node 4 (y = 64) is below the touchable ones.
    bud->Touch({0.0f, 90.0f}, {100.0f, 0.0f});
    EXPECT_EQ(Node(6).x, 10.0f);  // clamped to 10
    EXPECT_EQ(Node(5).x, 10.0f);
    EXPECT_EQ(Node(4).x, 0.0f);  // below node 5: never touched
    EXPECT_EQ(Node(7).x, 0.0f);
    // target = min(10 / 50, 1) = 0.2; two touched nodes close 10 % each.
    EXPECT_NEAR(bud->Loudness(), 0.2 * (1.0 - 0.9 * 0.9), 1e-6);

    bud->Update(0.016f);
    EXPECT_NEAR(bud->Loudness(), 0.2 * (1.0 - 0.9 * 0.9) * 0.93, 1e-6);
    EXPECT_EQ(bud->m_rustle.m_sound->m_volume, bud->Loudness());
    EXPECT_LT(Node(6).x, 10.0f);  // springing back
}

TEST_F(TreeBudTest, WindMovesTheMiddleOfTheStem) {
    bud->PulsateWind(-4.0f);
    EXPECT_EQ(Node(4).x, -4.0f);
    EXPECT_EQ(Node(4).y, 64.0f);
    for (int i = 0; i < 30; ++i) bud->Update(0.016f);
    EXPECT_NE(Node(8).x, 0.0f);  // the bud sways with it
}

TEST_F(TreeBudTest, DrawPutsPixelsOnTheStemButNotOnTheSeed) {
    bud->Update(0.016f);
    velm_test::ScreenSpace screen;
    glLoadIdentity();
    glTranslatef(300.0f, 100.0f, 0.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    bud->Draw();
    EXPECT_EQ(velm_test::ReadPixel(300, 140).r, 255);  // the stem
    EXPECT_EQ(velm_test::ReadPixel(315, 140).r, 0);    // beside it
    // Between bud and seed (12 above the bud) nothing is drawn.
    const Vec2 b = bud->BudPos();
    EXPECT_EQ(velm_test::ReadPixel(300, 100 + static_cast<int>(b.y) + 14).r, 0);
    glLoadIdentity();
}

}  // namespace
