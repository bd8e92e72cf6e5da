// Noise values at chosen points, worked out independently (double precision,
// 32-bit wrap-around hash) from the lattice hash, the 3 x 3 smoothing, the
// cosine interpolation and the octave sum.
#include "render/perlin2d.h"

#include <gtest/gtest.h>

using velm::Perlin2d;

TEST(Perlin2d, LatticeHashAndSmoothing) {
    const struct {
        int32_t x, y;
        double noise;
    } lattice[] = {
        {0, 0, -0.2817909838631749},   {1, 0, -0.2263730512931943},   {0, 1, 0.20434398483484983},
        {-1, -1, -0.9739830968901515}, {1000, -77, 0.937463435344398},
    };
    for (const auto& c : lattice) EXPECT_NEAR(Perlin2d::Noise(c.x, c.y), c.noise, 1e-6) << c.x << "," << c.y;
    EXPECT_NEAR(Perlin2d::Smooth(0, 0), 0.007429826073348522, 1e-6);
    EXPECT_NEAR(Perlin2d::Smooth(3, -2), 0.1388037744909525, 1e-6);
    EXPECT_NEAR(Perlin2d::Interp(0.5f, 0.25f), -0.02988210003572928, 1e-6);
}

TEST(Perlin2d, OctaveSums) {
    const Perlin2d defaults;
    EXPECT_EQ(defaults.m_persistence, 0.5f);
    EXPECT_EQ(defaults.m_frequencyFactor, 2.0f);
    EXPECT_EQ(defaults.m_octaves, 8);
    EXPECT_NEAR(defaults.Get(0.3f, 0.7f), 0.032487748705633854, 1e-5);
    EXPECT_EQ(defaults.Get(0.3f, 0.7f), defaults.Get(0.3f, 0.7f)) << "no state, no seed";
    EXPECT_NEAR(Perlin2d(0.7f, 3.0f, 3).Get(-1.25f, 0.5f), 0.20158969257657755, 1e-5);
    // One octave at a lattice point is the smoothed lattice value itself.
    const Perlin2d one(0.5f, 2.0f, 1);
    EXPECT_EQ(one.Get(3.0f, -2.0f), Perlin2d::Smooth(3, -2));
    EXPECT_EQ(Perlin2d(0.5f, 2.0f, 0).Get(1.5f, 2.5f), 0.0f) << "no octaves, nothing summed";
}

TEST(Perlin2dBounds, OctavesAreHeldToTheBound) {
    EXPECT_EQ(Perlin2d(0.5f, 2.0f, 2147483647).m_octaves, Perlin2d::kMaxOctaves);
    EXPECT_EQ(Perlin2d(0.5f, 2.0f, 5).m_octaves, 5);
    // The held count gives the same noise as asking for the bound itself.
    EXPECT_EQ(Perlin2d(0.5f, 2.0f, 2147483647).Get(3.25f, 7.5f), Perlin2d(0.5f, 2.0f, 32).Get(3.25f, 7.5f));
}
