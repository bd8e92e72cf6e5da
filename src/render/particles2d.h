#pragma once
// A 2D particle emitter with its own pool and streamed vertex buffer.
// Particles are born at the emitter with randomised position, velocity,
// rotation, scale, colour, alpha and life, move with acceleration and
// damping, interpolate scale, colour and alpha over their life, and are drawn
// as one batch of quads with the effect's blend mode. The vertices carry the
// corner and rotation as position and centre and scale as texture coordinate
// set 0: a vertex program of the script's places the quads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/handle.h"
#include "render/vbo.h"
#include "render/vec.h"

namespace velm {

struct Particle {
    Vec2 pos;
    Vec2 vel;
    Vec2 scaleStart;
    Vec2 scaleEnd;
    float rot;
    float rotVel;
    float age;
    float life;
    float colorStart[3];
    float colorEnd[3];
    float alphaStart;
    float alphaEnd;
};
static_assert(sizeof(Particle) == 20 * sizeof(float), "a particle is 20 floats");

struct ParticleVertex {
    float corner[2];
    float rot;
    float centre[2];
    float scale[2];
    uint8_t color[4];  // R, G, B, A
};
static_assert(sizeof(ParticleVertex) == 32, "a particle vertex is 32 bytes");

// The draws an emission needs: uniform in 0..1 (rand() / 32767 in the engine,
// the scripts' shared generator, so a seeded run repeats).
struct RandomSource {
    float (*next)(void* state) = nullptr;
    void* state = nullptr;
    float operator()() const { return next(state); }
};

class Particles2d : public HandledObj<Particles2d> {
public:
    // The pool never grows past this (about 210 MB of particles and vertices).
    static constexpr int32_t kMaxCapacity = 1 << 20;

    // Every property at its default (the emitter at the window's centre),
    // then a pool of `capacity` slots (clamped to 0..kMaxCapacity).
    explicit Particles2d(int32_t capacity = 512);

    // Emits n particles into the free slots and builds their vertices. A
    // full pool first doubles (dropping the live particles) until the burst
    // fits, with a warning on standard output; a burst larger than
    // kMaxCapacity is cut to it.
    void Emit(int32_t n, const RandomSource& random);
    // One step: automatic emission when the cooldown has run out, motion,
    // then the vertices of every live particle (the dead leave the pool).
    void Update(float dt, const RandomSource& random);
    // The live particles as one batch of quads; nothing at all when none live.
    void Draw();

    // The pool, its vertices and their buffer; scripts' collector counts it.
    size_t NativeBytes() const;

    // A property for member access from scripts: its name (matched without
    // regard to case), its kind and where it lives in the object.
    enum class Kind { kFloat, kInt, kVec2, kVec3 };
    struct Property {
        const char* name;
        Kind kind;
        void* (*field)(Particles2d* effect);
    };
    static const std::vector<Property>& Properties();
    // The property of that name, ignoring case, or null.
    static const Property* FindProperty(const char* name);

    std::vector<Particle> m_particles;
    std::vector<ParticleVertex> m_vertices;
    StrongHandle<Vbo> m_vbo;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    float m_cooldownTimer = 0.0f;

    // Properties (see Properties() for their script names).
    Vec2 m_pos;
    Vec2 m_posVariance{30.0f, 30.0f};
    float m_speed = 150.0f;
    float m_speedVariance = 0.1f;
    float m_speedDampingCoeff = 1.0f;
    float m_angle = 0.0f;
    float m_angleVariance = 1.0f;
    Vec2 m_accel;
    float m_cooldown = 0.0f;
    int32_t m_numParticlesPerEmission = 10;
    float m_lifeSpan = 0.5f;
    float m_lifeSpanVariance = 0.1f;
    float m_rotStart = 0.0f;
    float m_rotStartVariance = 0.1f;
    float m_rotVel = 1.0f;
    float m_rotVelVariance = 0.1f;
    float m_rotAccel = 0.0f;
    float m_rotDampingCoeff = 1.0f;
    Vec2 m_scaleStart{20.0f, 20.0f};
    Vec2 m_scaleEnd;
    float m_scaleStartVariance = 0.0f;
    float m_scaleEndVariance = 0.0f;
    Vec3 m_colorStart{1.0f, 0.0f, 0.0f};
    Vec3 m_colorEnd{0.0f, 0.0f, 1.0f};
    Vec3 m_colorStartVariance;
    Vec3 m_colorEndVariance;
    float m_alphaStart = 1.0f;
    float m_alphaEnd = 0.0f;
    float m_alphaStartVariance = 0.0f;
    float m_alphaEndVariance = 0.0f;
    int32_t m_blendSrc;
    int32_t m_blendDest;
    int32_t m_blendEq;

    float m_updateTime = 0.0f;  // milliseconds spent in the last Update

private:
    void BuildPool();
    // Vertices of the live slots from `start` on; dead particles are replaced
    // by the last live one as they are met.
    void BuildVertices(int32_t start);
};

}  // namespace velm
