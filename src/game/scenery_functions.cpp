/*
 * Solves a Hermite curve for its parameter and pushes particles off a point, using no state beyond
 * the arguments.
 */
#include "game/scenery_functions.h"

#include <cmath>

namespace velm {

float HermiteCubicSolve(Vec2 p0, Vec2 m0, Vec2 p1, Vec2 m1, float x) {
    if (x <= p0.x) return 0.0f;
    if (x >= p1.x) return 1.0f;
    // The curve's x as a cubic in t, less the target. With x from 0 to 10 and both tangents 10, a
    // and b vanish and x = 4 gives t = 0.4.
    const float a = 2.0f * p0.x - 2.0f * p1.x + m0.x + m1.x;
    const float b = 3.0f * p1.x - 3.0f * p0.x - 2.0f * m0.x - m1.x;
    const float c = m0.x;
    const float d = p0.x - x;
    auto f = [&](float t) { return ((a * t + b) * t + c) * t + d; };
    auto df = [&](float t) { return (3.0f * a * t + 2.0f * b) * t + c; };
    float t = (x - p0.x) / (p1.x - p0.x);
    t -= f(t) / df(t);
    for (int step = 0; step < 10 && std::fabs(f(t)) > 0.1f; ++step) t -= f(t) / df(t);
    return t;
}

void PushParticlesAway(Particles2d& particles, Vec2 centre, float strength) {
    for (int32_t i = 0; i < particles.m_count; ++i) {
        Particle& p = particles.m_particles[static_cast<size_t>(i)];
        const float dx = p.pos.x - centre.x, dy = p.pos.y - centre.y;
        const float dd = dx * dx + dy * dy;
        if (dd == 0.0f) continue;
        // Offset (3, 4) and strength 10 move it by (1.2, 1.6), a length of 2.
        p.pos.x += strength * dx / dd;
        p.pos.y += strength * dy / dd;
    }
}

}  // namespace velm
