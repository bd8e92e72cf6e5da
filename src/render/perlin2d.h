#pragma once
// Smooth two-dimensional fractal noise: octaves of smoothed, cosine-
// interpolated value noise over an integer lattice whose values come from a
// fixed integer hash, so the same point always gives the same value.
#include <cstdint>

#include "core/handle.h"

namespace velm {

class Perlin2d : public HandledObj<Perlin2d> {
public:
    Perlin2d() = default;
    // More octaves than kMaxOctaves add nothing a float can hold (and every
    // Get loops over them): the count is held to it.
    static constexpr int32_t kMaxOctaves = 32;
    Perlin2d(float persistence, float frequencyFactor, int32_t octaves)
        : m_persistence(persistence),
          m_frequencyFactor(frequencyFactor),
          m_octaves(octaves < kMaxOctaves ? octaves : kMaxOctaves) {}

    // The sum over the octaves of persistence^i x Interp(x f^i, y f^i).
    float Get(float x, float y) const;

    // The lattice value at integer (x, y), in -1..1.
    static float Noise(int32_t x, int32_t y);
    // The lattice value blurred with its eight neighbours.
    static float Smooth(int32_t x, int32_t y);
    // Smooth values of the four surrounding lattice points, cosine-weighted.
    static float Interp(float x, float y);

    float m_persistence = 0.5f;
    float m_frequencyFactor = 2.0f;
    int32_t m_octaves = 8;
};

}  // namespace velm
