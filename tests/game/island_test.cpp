// The island: mound and blades as the construction rules place them, the
// rest pose, grass vertices, touches, wind, the rustle and drawing.
#include "game/island.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/scenery_random.h"
#include "render/gl_env.h"
#include "scenery_test_util.h"

using namespace velm;
using scenery_test::ReadPositions;
using scenery_test::ReferenceRandom;

namespace {

// The machine's generator and ReferenceRandom both start from this seed, which lets a test replay
// the island's draws and work out the expected values itself.
constexpr uint32_t kSeed = 99;

// Every test starts from the same island: a mound with half-width 30 and height 20, and blades 5
// to 10 high. The seed has to be set before the constructor runs, because building the blades
// already draws from the machine's generator.
class IslandTest : public ::testing::Test {
protected:
    void SetUp() override {
        velm_test::ResetState();
        machine = std::make_unique<gmMachine>();
        gmSrand(machine.get(), kSeed);
        island = new Island({30.0f, 20.0f}, 5.0f, 10.0f, Random());
    }
    void TearDown() override {
        island.Reset();
        machine.reset();
    }
    // The sequence lives in the machine, so each new SceneryRandom carries on where the last one
    // stopped.
    SceneryRandom Random() { return SceneryRandom(machine.get()); }
    // Blade b owns nodes 5b to 5b + 4, the first being its pinned root, so Node(5 * 10 + 3) is the
    // fourth node of blade 10.
    Vec2 Node(size_t i) const { return {island->m_skeleton.m_nodes[i].x, island->m_skeleton.m_nodes[i].y}; }
    // Height of the mound's ellipse above x. It is defined for x from -30 to 30 only; the
    // outermost blade corners land exactly on those ends, where it gives 0.
    static double Surface(double x) { return 20.0 * std::sqrt(1.0 - (x / 30.0) * (x / 30.0)); }

    std::unique_ptr<gmMachine> machine;
    StrongHandle<Island> island;
};

TEST_F(IslandTest, BladesStandWhereTheRulesPutThem) {
    // A width of 60 at 3 per blade gives 20 blades, with five nodes and four constraints each. The
    // bounds add the greatest blade height, 10, to the mound: 30 + 10 = 40 to each side and 20 +
    // 10 = 30 upward.
    ASSERT_EQ(island->m_bladeCount, 20);
    ASSERT_EQ(island->m_skeleton.m_nodes.size(), 100u);
    ASSERT_EQ(island->m_skeleton.m_constraints.size(), 80u);
    EXPECT_FLOAT_EQ(island->m_boundsMin.x, -40.0f);
    EXPECT_FLOAT_EQ(island->m_boundsMin.y, 0.0f);
    EXPECT_FLOAT_EQ(island->m_boundsMax.x, 40.0f);
    EXPECT_FLOAT_EQ(island->m_boundsMax.y, 30.0f);
    // Blades from -28.5 to 28.5, 3 apart; heights and leans from two draws each.
    ReferenceRandom r(kSeed);
    for (int i = 0; i < 20; ++i) {
        const double x = -28.5 + 3.0 * i;
        // Height must be drawn before lean, blade by blade from the left, or every later value
        // shifts. Fractions of 0.5 and 0.7 give height 7.5 and lean 2, so node 4 stands 2 to the
        // side and 4 x 7.5 / 5 = 6 above its root.
        const double height = 5.0 + 5.0 * r.Fraction();
        const double lean = r.Fraction() * 10.0 - 5.0;
        const size_t n = 5 * static_cast<size_t>(i);
        EXPECT_NEAR(Node(n).x, x, 1e-4) << i;
        EXPECT_NEAR(Node(n).y, Surface(x), 1e-4) << i;
        EXPECT_EQ(island->m_skeleton.m_nodes[n].pin, 1.0f);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_NEAR(Node(n + k).x, x + k * lean * 0.25, 1e-4) << i << "," << k;
            EXPECT_NEAR(Node(n + k).y, Surface(x) + k * height / 5.0, 1e-4) << i << "," << k;
            EXPECT_EQ(island->m_skeleton.m_nodes[n + k].pin, 0.0f);
        }
        // The fixed base corners.
        EXPECT_NEAR(island->m_grassVertices[9 * i].x, x - 1.5, 1e-4);
        // Each corner takes the mound's height at its own x, not the root's. Being 1.5 to either
        // side, half the spacing, corners of neighbouring blades meet.
        EXPECT_NEAR(island->m_grassVertices[9 * i].y, Surface(x - 1.5), 1e-4);
        EXPECT_NEAR(island->m_grassVertices[9 * i + 1].x, x + 1.5, 1e-4);
        EXPECT_NEAR(island->m_grassVertices[9 * i + 1].y, Surface(x + 1.5), 1e-4);
        // Rest pose captured: the first segment's absolute direction, then
        // straight on; stiffness 0.1.
        const Constraint& c0 = island->m_skeleton.m_constraints[4 * static_cast<size_t>(i)];
        // Angle and length of one segment, from its rise and sideways step. Height 7.5 and lean 2
        // give a rise of 1.5 and a step of 0.5: about 1.249 radians and 1.581 long.
        EXPECT_NEAR(c0.restAngle, std::atan2(height / 5.0, lean * 0.25), 1e-4);
        EXPECT_NEAR(c0.restLength, std::hypot(height / 5.0, lean * 0.25), 1e-4);
        EXPECT_EQ(c0.parent, Constraint::kNoParent);
        for (int k = 1; k <= 3; ++k) {
            const Constraint& c = island->m_skeleton.m_constraints[4 * static_cast<size_t>(i) + k];
            // Plain equality holds because capturing the rest pose takes a nearly straight joint
            // as exactly 0.
            EXPECT_EQ(c.restAngle, 0.0f);
            EXPECT_EQ(c.parent, 4u * i + k - 1);
            EXPECT_FLOAT_EQ(c.stiffness, 0.1f);
        }
    }
    // Nothing else drawn from the generator.
    EXPECT_EQ(gmRand(machine.get()), r.Next());
}

TEST_F(IslandTest, MoundIsAHalfEllipseFan) {
    const std::vector<Vec2> m = ReadPositions(*island->m_moundVbo);
    // The half ellipse is cut into 64 slices of three vertices: rim, next rim, centre. Slice 0
    // starts at (30, 0), slice 32 at the top (0, 20), and slice 63 ends at (-30, 0).
    ASSERT_EQ(m.size(), 192u);
    for (int i : {0, 17, 32, 63}) {
        const double a0 = i * 3.14159265 / 64, a1 = (i + 1) * 3.14159265 / 64;
        EXPECT_NEAR(m[3 * i].x, 30.0 * std::cos(a0), 1e-3) << i;
        EXPECT_NEAR(m[3 * i].y, 20.0 * std::sin(a0), 1e-3) << i;
        EXPECT_NEAR(m[3 * i + 1].x, 30.0 * std::cos(a1), 1e-3) << i;
        EXPECT_NEAR(m[3 * i + 1].y, 20.0 * std::sin(a1), 1e-3) << i;
        EXPECT_EQ(m[3 * i + 2].x, 0.0f);
        EXPECT_EQ(m[3 * i + 2].y, 0.0f);
    }
}

TEST_F(IslandTest, UpdateKeepsTheBuiltPoseAndUploadsTheGrass) {
    const std::vector<ConstraintNode> built = island->m_skeleton.m_nodes;
    for (int i = 0; i < 10; ++i) island->Update(0.016f, Random());
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_NEAR(island->m_skeleton.m_nodes[i].x, built[i].x, 1e-3) << i;
        EXPECT_NEAR(island->m_skeleton.m_nodes[i].y, built[i].y, 1e-3) << i;
    }
    const std::vector<Vec2> v = ReadPositions(*island->m_grassVbo);
    ASSERT_EQ(v.size(), 180u);
    for (int b : {0, 7, 19}) {
        // A straight blade has no bend: its edge points lie 1.5 to either side in x.
        for (int j = 0; j < 3; ++j) {
            // A blade has nine vertices: 0 and 1 are the base corners, 2 to 7 are left and right
            // pairs beside nodes 1 to 3, and 8 is the tip on node 4. For blade 7 and j = 1, node
            // 37 goes with vertices 67 and 68.
            const Vec2 n = Node(5 * b + j + 1);
            EXPECT_NEAR(v[9 * b + 2 + 2 * j].x, n.x - 1.5f, 1e-3) << b << "," << j;
            EXPECT_NEAR(v[9 * b + 2 + 2 * j].y, n.y, 1e-3) << b << "," << j;
            EXPECT_NEAR(v[9 * b + 3 + 2 * j].x, n.x + 1.5f, 1e-3) << b << "," << j;
        }
        EXPECT_EQ(v[9 * b + 8].x, Node(5 * b + 4).x);
        EXPECT_EQ(v[9 * b + 8].y, Node(5 * b + 4).y);
    }
}

TEST_F(IslandTest, BentBladeEdgesFollowTheBend) {
    // Bend the middle node of blade 3 sideways: m = (P + Q) / 2 - N points
    // back toward the chord, flipped to +x.
    const size_t n = 5 * 3 + 2;
    island->m_skeleton.m_nodes[n].x -= 2.0f;
    // With no solver passes, Update builds the vertices without first pulling the moved node back
    // toward rest.
    island->m_skeleton.m_iterations = 0;  // look at the vertices of this pose
    island->Update(0.016f, Random());
    const Vec2 p = Node(n - 1), q = Node(n + 1), c = Node(n);
    double mx = (p.x + q.x) / 2 - c.x, my = (p.y + q.y) / 2 - c.y;
    const double len = std::hypot(mx, my);
    mx /= len;
    my /= len;
    // The flip keeps left and right edges from changing places when a blade bends the other way.
    // Here the node went 2 toward -x, so m is already about (2, 0) and becomes (1, 0).
    if (mx < 0) {
        mx = -mx;
        my = -my;
    }
    const std::vector<Vec2> v = ReadPositions(*island->m_grassVbo);
    EXPECT_NEAR(v[9 * 3 + 4].x, c.x - 1.5 * mx, 1e-4);
    EXPECT_NEAR(v[9 * 3 + 4].y, c.y - 1.5 * my, 1e-4);
    EXPECT_NEAR(v[9 * 3 + 5].x, c.x + 1.5 * mx, 1e-4);
    EXPECT_NEAR(v[9 * 3 + 5].y, c.y + 1.5 * my, 1e-4);
}

struct TouchCase {
    Vec2 velocity;
    bool particles;
};

// IslandTest is a plain fixture, so the parameter comes in through WithParamInterface as a second
// base.
class IslandTouch : public IslandTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(IslandTouch, BendsNearbyGrass) {
    const TouchCase& tc = GetParam();
    const Vec2 at = Node(5 * 10 + 3);  // blade 10's fourth node
    std::vector<size_t> near;
    for (size_t i = 0; i < island->m_skeleton.m_nodes.size(); ++i) {
        const Vec2 n = Node(i);
        // The reach is a radius of 10, compared as squares, with its edge excluded. Pinned roots
        // (i % 5 == 0) are left out because a touch must not move them. The list is made before
        // Touch, which shifts the positions it is based on.
        if (i % 5 != 0 && (n.x - at.x) * (n.x - at.x) + (n.y - at.y) * (n.y - at.y) < 100.0f) near.push_back(i);
    }
    ASSERT_FALSE(near.empty());
    const std::vector<ConstraintNode> before = island->m_skeleton.m_nodes;
    island->Touch(at, tc.velocity, Random());
    for (size_t i = 0; i < before.size(); ++i) {
        const bool moved = std::find(near.begin(), near.end(), i) != near.end();
        EXPECT_EQ(island->m_skeleton.m_nodes[i].x, before[i].x + (moved ? tc.velocity.x : 0.0f)) << i;
        EXPECT_EQ(island->m_skeleton.m_nodes[i].y, before[i].y + (moved ? tc.velocity.y : 0.0f)) << i;
    }
    const double speed = std::hypot(tc.velocity.x, tc.velocity.y);
    // Each node reached closes 5% of the gap between the loudness and its target, speed / 50
    // capped at 1. At speed 16 the target is 0.32, and two nodes would give 0.32 x (1 - 0.9025) =
    // 0.0312.
    EXPECT_NEAR(island->Loudness(), std::min(speed / 50.0, 1.0) * (1.0 - std::pow(0.95, near.size())), 1e-6);
    // A fast touch emits one particle per node reached, a slow one none. Speed 2 is still too
    // slow, while speed 3 already emits in ParticlePoolHoldsAtMostItsSize.
    EXPECT_EQ(island->m_particles->m_count, tc.particles ? static_cast<int32_t>(near.size()) : 0);
    if (tc.particles) {
        EXPECT_FLOAT_EQ(island->m_particles->m_speed, std::sqrt(static_cast<float>(speed)) * 15.0f);
        EXPECT_EQ(island->m_particles->m_angle, 1.570795f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IslandTouch,
                         ::testing::Values(TouchCase{{1.0f, 0.0f}, false}, TouchCase{{0.0f, -2.0f}, false},
                                           TouchCase{{16.0f, 0.0f}, true}, TouchCase{{-30.0f, 40.0f}, true},
                                           TouchCase{{200.0f, 0.0f}, true}));

TEST_F(IslandTest, SpeedSixteenEmitsAtSixty) {
    island->Touch(Node(5 * 4 + 2), {16.0f, 0.0f}, Random());
    EXPECT_FLOAT_EQ(island->m_particles->m_speed, 60.0f);
    EXPECT_GT(island->m_particles->m_count, 0);
}

TEST_F(IslandTest, ParticlePoolHoldsAtMostItsSize) {
    // Back and forth, so the grass stays under the touches.
    for (int i = 0; i < 800; ++i) {
        // Touches i and i + 1 of a pair hit the same blade with opposite pushes, and 40 touches
        // cover all 20 blades. The four free nodes of a blade are built within 10 of each other,
        // so 800 touches ask for far more than 1024 particles.
        island->Touch(Node(5 * ((i / 2) % 20) + 3), {i % 2 ? -3.0f : 3.0f, 0.0f}, Random());
    }
    EXPECT_EQ(island->m_particles->m_count, 1024);
    EXPECT_EQ(island->m_particles->m_capacity, 1024);
}

TEST_F(IslandTest, TouchOutsideTheBoxIsIgnored) {
    const std::vector<ConstraintNode> before = island->m_skeleton.m_nodes;
    // The points lie just past the right, lower and upper sides of the box. The last is still
    // within 10 of the middle blades' top nodes, so without the box check those would move.
    island->Touch({40.5f, 10.0f}, {5.0f, 5.0f}, Random());
    island->Touch({0.0f, -0.1f}, {5.0f, 5.0f}, Random());
    island->Touch({0.0f, 30.5f}, {5.0f, 5.0f}, Random());
    EXPECT_EQ(island->Loudness(), 0.0f);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(island->m_skeleton.m_nodes[i].x, before[i].x);
}

TEST_F(IslandTest, RustleFadesByTenPerCentAtHalfVolume) {
    island->m_rustle.m_loudness = 0.8f;
    for (int n = 1; n <= 6; ++n) {
        island->Update(0.016f, Random());
        // Starting at 0.8, the loudness goes 0.72, 0.648 and so on. The volume is half the value
        // after the fade, 0.36 on the first step, so Update has to fade before it sets the sound.
        EXPECT_NEAR(island->Loudness(), 0.8 * std::pow(0.9, n), 1e-6);
        EXPECT_FLOAT_EQ(island->m_rustle.m_sound->m_volume, island->Loudness() * 0.5f);
    }
}

TEST_F(IslandTest, WindTakesOneDrawPerBlade) {
    const uint32_t seed = 31337;
    // Building the island has already used up draws, so the generator is seeded again to line up
    // with the reference.
    gmSrand(machine.get(), seed);
    ReferenceRandom r(seed);
    const std::vector<ConstraintNode> before = island->m_skeleton.m_nodes;
    island->PulsateWind(3.0f, Random());
    for (int i = 0; i < 20; ++i) {
        // A fraction from 0 to 1 becomes a push from -3 to 3; 0.75 gives 1.5. It goes to the node
        // just above the root alone, so node 2 must keep its exact position.
        const float push = (r.Fraction() * 2.0f - 1.0f) * 3.0f;
        EXPECT_FLOAT_EQ(Node(5 * i + 1).x, before[5 * i + 1].x + push) << i;
        EXPECT_EQ(Node(5 * i + 2).x, before[5 * i + 2].x) << i;
    }
    EXPECT_EQ(gmRand(machine.get()), r.Next());
    // Strength 0 must use up the same draws, so that later random values don't depend on how
    // strong the wind was.
    island->PulsateWind(0.0f, Random());  // still 20 draws
    for (int i = 0; i < 20; ++i) r.Next();
    EXPECT_EQ(gmRand(machine.get()), r.Next());
}

TEST_F(IslandTest, DrawFillsTheMoundAndTheGrass) {
    island->Update(0.016f, Random());
    velm_test::ScreenSpace screen;
    glLoadIdentity();
    glTranslatef(600.0f, 200.0f, 0.0f);
    glScalef(4.0f, 4.0f, 1.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    island->Draw();
    // One unit is 4 pixels from an origin at (600, 200), so local (0, 10) is pixel (600, 240).
    // Local (29, 19) is outside the ellipse, since (29/30)² + (19/20)² is about 1.84, more than 1.
    EXPECT_EQ(velm_test::ReadPixel(600, 240).r, 255);                  // inside the mound (local (0, 10))
    EXPECT_EQ(velm_test::ReadPixel(600 + 4 * 29, 200 + 4 * 19).r, 0);  // outside the ellipse, beside the grass
    // Blade 10 (x = 1.5): its third node stands on the mound's top.
    const Vec2 n = Node(5 * 10 + 2);
    EXPECT_EQ(
        velm_test::ReadPixel(600 + static_cast<int>(std::lround(4 * n.x)), 200 + static_cast<int>(std::lround(4 * n.y)))
            .r,
        255);
    // The highest possible node stands at 20 + 4 x 10 / 5 = 28, so local height 31 is clear of the
    // grass.
    EXPECT_EQ(velm_test::ReadPixel(600, 200 + 4 * 31).r, 0);  // above every blade
    glLoadIdentity();
}

}  // namespace
