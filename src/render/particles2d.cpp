/*
 * Simulates a pool of 2D particles and draws them as quads. The live ones fill the slots from 0 to
 * m_count - 1 without gaps, and slot i owns the four vertices starting at 4 * i. Emit appends
 * behind the live range and Update moves it; both end in BuildVertices, which removes the dead and
 * refreshes the vertices in memory, and Draw uploads them. Random numbers are drawn in a fixed
 * order, so changing that order changes what a seeded run shows.
 */
#include "render/particles2d.h"

#include <strings.h>

#include <cmath>
#include <cstdio>

#include "core/clock.h"
#include "platform/window.h"
#include "render/gl.h"
#include "render/renderer.h"

namespace velm {

namespace {

constexpr float kPi = 3.14159f;

// (1 - v) + v r: a factor between 1 - v and 1.
float Vary(float v, float r) { return (1.0f - v) + v * r; }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Cuts instead of rounding: 0.5 becomes 127 and 1.0 becomes 255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v * 255.0f)); }

// colour + (r - 0.5) x variance per channel, clamped; blue drawn first.
void DrawColor(const Vec3& color, const Vec3& variance, const RandomSource& random, float out[3]) {
    // A colour of 1.0 with variance 0.4 gives 0.9 for a draw of 0.25, and 1.1, clamped to 1, for
    // 0.75. The draw is taken even at zero variance, so a variance setting does not shift the
    // sequence for later values.
    out[2] = Clamp01(color.z + (random() - 0.5f) * variance.z);
    out[1] = Clamp01(color.y + (random() - 0.5f) * variance.y);
    out[0] = Clamp01(color.x + (random() - 0.5f) * variance.x);
}

// The order runs around the outline, as GL_QUADS expects; swapping two neighbours would make the
// quad cross itself.
const float kCorners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};

// The kind must match the member's real type, because users of the table cast the void pointer by
// kind alone. The lambda captures nothing, which lets it convert to the plain function pointer in
// Property.
#define VELM_PROPERTY(name, kind, member) \
    { name, Particles2d::Kind::kind, [](Particles2d* e) -> void* { return &e->member; } }

}  // namespace

const std::vector<Particles2d::Property>& Particles2d::Properties() {
    // Built on the first call and not changed afterwards, so the pointers FindProperty returns
    // stay valid.
    static const std::vector<Property> properties = {
        VELM_PROPERTY("pos", kVec2, m_pos),
        VELM_PROPERTY("posVariance", kVec2, m_posVariance),
        VELM_PROPERTY("speed", kFloat, m_speed),
        VELM_PROPERTY("speedVariance", kFloat, m_speedVariance),
        VELM_PROPERTY("speedDampingCoeff", kFloat, m_speedDampingCoeff),
        VELM_PROPERTY("angle", kFloat, m_angle),
        VELM_PROPERTY("angleVariance", kFloat, m_angleVariance),
        VELM_PROPERTY("accel", kVec2, m_accel),
        VELM_PROPERTY("cooldown", kFloat, m_cooldown),
        VELM_PROPERTY("numParticlesPerEmission", kInt, m_numParticlesPerEmission),
        VELM_PROPERTY("lifeSpan", kFloat, m_lifeSpan),
        VELM_PROPERTY("lifeSpanVariance", kFloat, m_lifeSpanVariance),
        VELM_PROPERTY("rotStart", kFloat, m_rotStart),
        VELM_PROPERTY("rotStartVariance", kFloat, m_rotStartVariance),
        VELM_PROPERTY("rotVel", kFloat, m_rotVel),
        VELM_PROPERTY("rotVelVariance", kFloat, m_rotVelVariance),
        VELM_PROPERTY("rotAccel", kFloat, m_rotAccel),
        VELM_PROPERTY("rotDampingCoeff", kFloat, m_rotDampingCoeff),
        VELM_PROPERTY("scaleStart", kVec2, m_scaleStart),
        VELM_PROPERTY("scaleEnd", kVec2, m_scaleEnd),
        VELM_PROPERTY("scaleStartVariance", kFloat, m_scaleStartVariance),
        VELM_PROPERTY("scaleEndVariance", kFloat, m_scaleEndVariance),
        VELM_PROPERTY("colorStart", kVec3, m_colorStart),
        VELM_PROPERTY("colorEnd", kVec3, m_colorEnd),
        VELM_PROPERTY("colorStartVariance", kVec3, m_colorStartVariance),
        VELM_PROPERTY("colorEndVariance", kVec3, m_colorEndVariance),
        VELM_PROPERTY("alphaStart", kFloat, m_alphaStart),
        VELM_PROPERTY("alphaEnd", kFloat, m_alphaEnd),
        VELM_PROPERTY("alphaStartVariance", kFloat, m_alphaStartVariance),
        VELM_PROPERTY("alphaEndVariance", kFloat, m_alphaEndVariance),
        VELM_PROPERTY("blendSrc", kInt, m_blendSrc),
        VELM_PROPERTY("blendDest", kInt, m_blendDest),
        VELM_PROPERTY("blendEq", kInt, m_blendEq),
    };
    return properties;
}

#undef VELM_PROPERTY

const Particles2d::Property* Particles2d::FindProperty(const char* name) {
    for (const Property& p : Properties())
        if (strcasecmp(p.name, name) == 0) return &p;
    return nullptr;
}

Particles2d::Particles2d(int32_t capacity)
    : m_capacity(capacity > 0 ? (capacity < kMaxCapacity ? capacity : kMaxCapacity) : 0),
      m_blendSrc(GL_SRC_ALPHA),
      m_blendDest(GL_ONE_MINUS_SRC_ALPHA),
      m_blendEq(GL_FUNC_ADD) {
    // The centre is read once, here; a later change of the window's size does not move the
    // emitter.
    if (g_window) m_pos = {static_cast<float>(g_window->m_width) * 0.5f, static_cast<float>(g_window->m_height) * 0.5f};
    BuildPool();
}

void Particles2d::BuildPool() {
    // Starts an empty pool at the current m_capacity. Particles, vertices and buffer are replaced
    // together because Draw copies from one to the other by the same slot numbers.
    m_count = 0;
    m_particles.assign(static_cast<size_t>(m_capacity), Particle{});
    m_vertices.assign(static_cast<size_t>(m_capacity) * 4, ParticleVertex{});
    const int32_t stride = static_cast<int32_t>(sizeof(ParticleVertex));
    // Position: corner and rotation; texture set 0: centre and scale; colour.
    auto* layout = new VertexLayout({{VertexAttrib::kPosition, kAttribFloat, 3, stride, 0},
                                     {VertexAttrib::kTexCoord0, kAttribFloat, 4, stride, 12},
                                     {VertexAttrib::kColor, kAttribUnsignedByte, 4, stride, 28}});
    // Created without data; Draw fills in the live part each time.
    m_vbo = new Vbo(m_capacity * 4, nullptr, stride, layout, GL_STREAM_DRAW);
    // Corners depend only on the place within the quad, so they are written once here and
    // BuildVertices leaves them alone.
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        m_vertices[i].corner[0] = kCorners[i % 4][0];
        m_vertices[i].corner[1] = kCorners[i % 4][1];
    }
}

size_t Particles2d::NativeBytes() const {
    size_t bytes = m_particles.capacity() * sizeof(Particle) + m_vertices.capacity() * sizeof(ParticleVertex);
    // The buffer counts only while this object's handle is the sole reference; one that is also
    // held elsewhere is left out.
    if (m_vbo && m_vbo->m_refCount == 1) bytes += m_vbo->NativeBytes();
    return bytes;
}

void Particles2d::Emit(int32_t n, const RandomSource& random) {
    if (n <= 0) return;
    // With 512 slots, 500 live particles and a burst of 2000, the size goes to 1024, then 2048,
    // and the pool restarts with the 2000 new ones. The doubling uses 64 bits because a burst near
    // the int32_t limit would take it past that range. At kMaxCapacity the size stays, but the
    // live particles are still dropped.
    if (m_count + n > m_capacity) {
        // Growing drops the live particles, so the burst alone must fit;
        // keep doubling until it does (an empty pool grows to one slot first).
        int64_t grown = m_capacity > 0 ? int64_t(m_capacity) * 2 : 1;
        while (grown < n) grown *= 2;
        if (grown > kMaxCapacity) grown = kMaxCapacity;
        std::printf("[Warning] Particle2D effect reached max num particles: %d, wanted: %d. Resizing to: %d\n",
                    m_capacity, m_count + n, static_cast<int32_t>(grown));
        m_capacity = static_cast<int32_t>(grown);
        BuildPool();
        if (n > m_capacity) n = m_capacity;
    }
    const int32_t first = m_count;
    for (int32_t k = 0; k < n; ++k) {
        Particle& p = m_particles[static_cast<size_t>(m_count)];
        // Initialisers in one declaration run left to right, so y is drawn before x.
        const float ry = random(), rx = random();
        p.pos = {m_pos.x + (rx - 0.5f) * m_posVariance.x, m_pos.y + (ry - 0.5f) * m_posVariance.y};
        // Variance only lowers the speed: 150 with 0.1 gives 135 to 150.
        const float speed = m_speed * Vary(m_speedVariance, random());
        // The variance is a fraction of a half turn to either side: 1 covers the full circle, 0.25
        // stays within 45 degrees of m_angle.
        const float direction = m_angle + m_angleVariance * kPi * (2.0f * random() - 1.0f);
        p.vel = {std::cos(direction) * speed, std::sin(direction) * speed};
        // Colours are drawn blue first.
        DrawColor(m_colorStart, m_colorStartVariance, random, p.colorStart);
        DrawColor(m_colorEnd, m_colorEndVariance, random, p.colorEnd);
        p.alphaStart = m_alphaStart * Vary(m_alphaStartVariance, random());
        p.alphaEnd = m_alphaEnd * Vary(m_alphaEndVariance, random());
        p.life = m_lifeSpan * Vary(m_lifeSpanVariance, random());
        p.rot = m_rotStart + m_rotStartVariance * kPi * (2.0f * random() - 1.0f);
        p.rotVel = m_rotVel + m_rotVelVariance * kPi * (2.0f * random() - 1.0f);
        // One factor serves both axes, so the particle keeps its proportions.
        const float startFactor = Vary(m_scaleStartVariance, random());
        p.scaleStart = {m_scaleStart.x * startFactor, m_scaleStart.y * startFactor};
        const float endFactor = Vary(m_scaleEndVariance, random());
        p.scaleEnd = {m_scaleEnd.x * endFactor, m_scaleEnd.y * endFactor};
        p.age = 0.0f;
        ++m_count;
    }
    // Older particles have not moved, so only the new slots need vertices.
    BuildVertices(first);
}

void Particles2d::Update(float dt, const RandomSource& random) {
    const int64_t start = CounterTicks();
    m_cooldownTimer -= dt;
    if (m_cooldownTimer <= 0.0f) {
        // The timer restarts from the full cooldown and carries no remainder, so one call emits at
        // most once: a cooldown of 0.1 and a dt of 0.25 give one burst. New particles also take
        // part in the motion below.
        m_cooldownTimer = m_cooldown;
        Emit(m_numParticlesPerEmission, random);
    }
    for (int32_t i = 0; i < m_count; ++i) {
        Particle& p = m_particles[static_cast<size_t>(i)];
        p.age += dt;
        // Damping is applied once per call and is not scaled by dt: 0.9 keeps 90 percent of the
        // velocity each step, 1 keeps it all. The position below uses the velocity just computed.
        p.vel = {m_accel.x * dt + m_speedDampingCoeff * p.vel.x, m_accel.y * dt + m_speedDampingCoeff * p.vel.y};
        p.rotVel = m_rotAccel * dt + m_rotDampingCoeff * p.rotVel;
        p.pos = {p.pos.x + dt * p.vel.x, p.pos.y + dt * p.vel.y};
        p.rot += dt * p.rotVel;
    }
    BuildVertices(0);
    m_updateTime = CounterMs(start, CounterTicks());
}

void Particles2d::BuildVertices(int32_t start) {
    for (int32_t i = start; i < m_count;) {
        Particle& p = m_particles[static_cast<size_t>(i)];
        // The comparison is strict, so a particle whose age equals its life is still shown, in its
        // end state.
        if (p.life < p.age) {
            // The last live particle takes the slot, which is examined again.
            p = m_particles[static_cast<size_t>(m_count - 1)];
            --m_count;
            continue;
        }
        const float t = p.age / p.life;
        const float sx = p.scaleStart.x + (p.scaleEnd.x - p.scaleStart.x) * t;
        const float sy = p.scaleStart.y + (p.scaleEnd.y - p.scaleStart.y) * t;
        uint8_t color[4];
        for (int c = 0; c < 3; ++c) color[c] = ToByte(p.colorStart[c] + (p.colorEnd[c] - p.colorStart[c]) * t);
        color[3] = ToByte(Clamp01(p.alphaStart + (p.alphaEnd - p.alphaStart) * t));
        ParticleVertex* v = &m_vertices[static_cast<size_t>(i) * 4];
        for (int k = 0; k < 4; ++k) {
            v[k].rot = p.rot;
            v[k].centre[0] = p.pos.x;
            v[k].centre[1] = p.pos.y;
            v[k].scale[0] = sx;
            v[k].scale[1] = sy;
            for (int c = 0; c < 4; ++c) v[k].color[c] = color[c];
        }
        ++i;
    }
}

void Particles2d::Draw() {
    if (m_count == 0) return;
    m_vbo->Bind();
    // Sends only the quads of live slots; the rest of the buffer is not drawn.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_count) * 4 * sizeof(ParticleVertex),
                    m_vertices.data());
    m_vbo->Unbind();
    g_renderer->SetEnabled(GL_BLEND, true);
    g_renderer->SetBlendFunc(static_cast<uint32_t>(m_blendSrc), static_cast<uint32_t>(m_blendDest));
    g_renderer->SetBlendEquation(static_cast<uint32_t>(m_blendEq));
    m_vbo->Bind();
    glDrawArrays(GL_QUADS, 0, 4 * m_count);
    m_vbo->Unbind();
    // Restores the usual alpha blending for whatever is drawn next. GL_BLEND itself stays enabled.
    g_renderer->SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g_renderer->SetBlendEquation(GL_FUNC_ADD);
}

}  // namespace velm
