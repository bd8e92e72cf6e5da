/*
 * Computes fractal value noise for a point and stores nothing between calls. Get scales the point
 * once per octave and hands it to Interp, which blends four Smooth values, each averaged from nine
 * Noise hashes. The result therefore depends only on the arguments and the three parameters.
 */
#include "render/perlin2d.h"

#include <cmath>

namespace velm {

float Perlin2d::Noise(int32_t x, int32_t y) {
    // 32-bit wrap-around arithmetic, done unsigned so it is defined.
    uint32_t n = uint32_t(x) + uint32_t(y) * 57u;
    n = (n << 13) ^ n;
    const uint32_t h = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7fffffffu;
    // h runs from 0 to 2^31 - 1, so the result falls from 1 to -1 as h grows; h = 2^30 gives 0.
    return static_cast<float>(1.0 - static_cast<double>(h) / 1073741824.0);
}

float Perlin2d::Smooth(int32_t x, int32_t y) {
    // The nine weights add up to 1 (4/16 + 4/8 + 1/4), so the blur stays within Noise's range.
    const float corners = (Noise(x - 1, y - 1) + Noise(x + 1, y - 1) + Noise(x - 1, y + 1) + Noise(x + 1, y + 1)) / 16.0f;
    const float sides = (Noise(x - 1, y) + Noise(x + 1, y) + Noise(x, y - 1) + Noise(x, y + 1)) / 8.0f;
    const float centre = Noise(x, y) / 4.0f;
    return corners + sides + centre;
}

namespace {

// Beyond the int range the lattice coordinate is undefined; 0 keeps it defined.
int32_t FloorToInt(float v) {
    const float f = std::floor(v);
    return (f >= -2147483648.0f && f < 2147483648.0f) ? static_cast<int32_t>(f) : 0;
}

}  // namespace

float Perlin2d::Interp(float x, float y) {
    const int32_t ix = FloorToInt(x), iy = FloorToInt(y);
    // The cosine ease turns a fraction of 0.25 into a weight of about 0.146; its zero slope at
    // both ends joins neighbouring cells without a crease.
    const float wx = (1.0f - std::cos(std::fabs(x - std::floor(x)) * 3.1415927f)) * 0.5f;
    const float wy = (1.0f - std::cos(std::fabs(y - std::floor(y)) * 3.1415927f)) * 0.5f;
    const float a = Smooth(ix, iy) * (1.0f - wx) + Smooth(ix + 1, iy) * wx;
    const float b = Smooth(ix, iy + 1) * (1.0f - wx) + Smooth(ix + 1, iy + 1) * wx;
    return a * (1.0f - wy) + b * wy;
}

float Perlin2d::Get(float x, float y) const {
    float total = 0.0f;
    for (int32_t i = 0; i < m_octaves; ++i) {
        const float frequency = static_cast<float>(std::pow(m_frequencyFactor, i));
        const float amplitude = static_cast<float>(std::pow(m_persistence, i));
        total += amplitude * Interp(x * frequency, y * frequency);
    }
    return total;
}

}  // namespace velm
