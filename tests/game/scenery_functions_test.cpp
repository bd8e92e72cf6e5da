// The game's global helpers: the Hermite parameter at an x, and pushing
// particles away from a point.
#include "game/scenery_functions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/gl_env.h"
#include "render/particles2d.h"

using velm::Vec2;

namespace {

// x of the Hermite curve at t, from the basis functions (not the solver's
// polynomial form).
double HermiteX(Vec2 p0, Vec2 m0, Vec2 p1, Vec2 m1, double t) {
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p0.x + (t3 - 2 * t2 + t) * m0.x + (-2 * t3 + 3 * t2) * p1.x + (t3 - t2) * m1.x;
}

struct HermiteCase {
    Vec2 p0, m0, p1, m1;
    float x;
    float exact;  // < 0: only "the curve's x at t is within 0.1 of x"
};

class HermiteSolver : public ::testing::TestWithParam<HermiteCase> {};

TEST_P(HermiteSolver, FindsTheParameter) {
    const HermiteCase& c = GetParam();
    const float t = velm::HermiteCubicSolve(c.p0, c.m0, c.p1, c.m1, c.x);
    if (c.exact >= 0.0f) {
        EXPECT_EQ(t, c.exact);
    } else {
        EXPECT_LE(std::fabs(HermiteX(c.p0, c.m0, c.p1, c.m1, t) - c.x), 0.1) << "t = " << t;
        EXPECT_GT(t, 0.0f);
        EXPECT_LT(t, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HermiteSolver,
                         ::testing::Values(
                             // The straight line x = t: the first guess is already exact.
                             HermiteCase{{0, 0}, {1, 1}, {1, 1}, {1, 1}, 0.5f, 0.5f},
                             HermiteCase{{0, 0}, {1, 1}, {1, 1}, {1, 1}, 0.25f, 0.25f},
                             // Outside the end points: exactly 0 and 1.
                             HermiteCase{{0, 0}, {1, 1}, {1, 1}, {1, 1}, -3.0f, 0.0f},
                             HermiteCase{{0, 0}, {1, 1}, {1, 1}, {1, 1}, 0.0f, 0.0f},
                             HermiteCase{{0, 0}, {1, 1}, {1, 1}, {1, 1}, 1.0f, 1.0f},
                             HermiteCase{{0, 0}, {1, 1}, {1, 1}, {1, 1}, 7.0f, 1.0f},
                             // Curved: slow start and end (an ease), wide spans, offset start.
                             HermiteCase{{0, 0}, {0, 0}, {100, 0}, {0, 0}, 20.0f, -1.0f},
                             HermiteCase{{0, 0}, {0, 0}, {100, 0}, {0, 0}, 93.0f, -1.0f},
                             HermiteCase{{50, 0}, {300, 0}, {250, 0}, {20, 0}, 120.0f, -1.0f},
                             HermiteCase{{-10, 5}, {5, 0}, {10, 2}, {60, 9}, 3.0f, -1.0f}));

class PushAway : public ::testing::Test {
protected:
    void SetUp() override { effect = new velm::Particles2d(8); }
    void TearDown() override { effect.Reset(); }
    void Add(Vec2 pos) {
        effect->m_particles[static_cast<size_t>(effect->m_count)].pos = pos;
        effect->m_particles[static_cast<size_t>(effect->m_count)].vel = {3.0f, 4.0f};
        ++effect->m_count;
    }
    velm::StrongHandle<velm::Particles2d> effect;
};

TEST_F(PushAway, MovesByStrengthOverDistance) {
    Add({15.0f, 10.0f});  // 5 right of the centre
    Add({10.0f, 6.0f});   // 4 below
    Add({10.0f, 10.0f});  // at the centre: stays
    Add({13.0f, 14.0f});  // 5 away diagonally
    velm::PushParticlesAway(*effect, {10.0f, 10.0f}, 10.0f);
    EXPECT_FLOAT_EQ(effect->m_particles[0].pos.x, 17.0f);
    EXPECT_FLOAT_EQ(effect->m_particles[0].pos.y, 10.0f);
    EXPECT_FLOAT_EQ(effect->m_particles[1].pos.x, 10.0f);
    EXPECT_FLOAT_EQ(effect->m_particles[1].pos.y, 3.5f);
    EXPECT_EQ(effect->m_particles[2].pos.x, 10.0f);
    EXPECT_EQ(effect->m_particles[2].pos.y, 10.0f);
    // 2 units along (3, 4) / 5.
    EXPECT_FLOAT_EQ(effect->m_particles[3].pos.x, 14.2f);
    EXPECT_FLOAT_EQ(effect->m_particles[3].pos.y, 15.6f);
    // Only positions change.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(effect->m_particles[static_cast<size_t>(i)].vel.x, 3.0f);
        EXPECT_EQ(effect->m_particles[static_cast<size_t>(i)].vel.y, 4.0f);
    }
}

TEST_F(PushAway, DeadSlotsAreLeftAlone) {
    Add({15.0f, 10.0f});
    effect->m_particles[1].pos = {12.0f, 10.0f};               // beyond m_count: not live
    velm::PushParticlesAway(*effect, {10.0f, 10.0f}, -10.0f);  // negative pulls in
    EXPECT_FLOAT_EQ(effect->m_particles[0].pos.x, 13.0f);
    EXPECT_EQ(effect->m_particles[1].pos.x, 12.0f);
}

}  // namespace
