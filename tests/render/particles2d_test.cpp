// The particle emitter: the draw order of an emission, motion, the life
// interpolations, removal of the dead, pool growth and the one-batch draw.
#include "render/particles2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gl_env.h"
#include "render/renderer.h"

using namespace velm;
using namespace velm_test;

namespace {

// Hands out a fixed sequence of draws, again from the start when it runs out.
struct Draws {
    std::vector<float> values;
    size_t next = 0;
    size_t used = 0;
    // The returned source holds a raw pointer to this object, so a Draws has to outlive every
    // emitter call that uses its source and must not move meanwhile. values must hold at least one
    // number, since it is indexed before the wrap and its size is the divisor.
    RandomSource Source() {
        return {[](void* s) {
                    auto* d = static_cast<Draws*>(s);
                    // used keeps counting when next wraps, so a test can tell how many draws were
                    // taken even after the sequence has started over.
                    ++d->used;
                    const float v = d->values[d->next];
                    d->next = (d->next + 1) % d->values.size();
                    return v;
                },
                this};
    }
};

class Particles : public ::testing::Test {
protected:
    void SetUp() override { ResetState(); }
};

}  // namespace

TEST_F(Particles, DefaultsAndPropertyNames) {
    Particles2d e;
    EXPECT_EQ(e.m_capacity, 512);
    EXPECT_EQ(e.m_count, 0);
    EXPECT_EQ(e.m_pos.x, WindowWidth() * 0.5f);
    EXPECT_EQ(e.m_pos.y, WindowHeight() * 0.5f);
    EXPECT_EQ(e.m_blendSrc, GL_SRC_ALPHA);
    EXPECT_EQ(e.m_blendDest, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(e.m_blendEq, GL_FUNC_ADD);
    EXPECT_EQ(Particles2d::Properties().size(), 33u);
    // The lookup ignores case: both an all-capitals and an all-lowercase spelling find their
    // entry, and an unknown name gives null.
    const Particles2d::Property* speed = Particles2d::FindProperty("SPEED");
    ASSERT_NE(speed, nullptr);
    // field turns the shared table entry into the address of that member inside the emitter passed
    // in, so one table serves every emitter.
    EXPECT_EQ(speed->field(&e), &e.m_speed);
    EXPECT_EQ(Particles2d::FindProperty("numparticlesperemission")->field(&e), &e.m_numParticlesPerEmission);
    EXPECT_EQ(Particles2d::FindProperty("bogus"), nullptr);
    // The corners of every slot are written with the pool.
    EXPECT_EQ(e.m_vertices.size(), 4u * 512);
    // Four vertices belong to each slot, so 5 and 7 are the second and fourth corner of slot 1.
    // With no particle alive yet, this shows that the corners do not wait for an emission.
    EXPECT_EQ(e.m_vertices[5].corner[0], 1.0f);
    EXPECT_EQ(e.m_vertices[5].corner[1], -1.0f);
    EXPECT_EQ(e.m_vertices[7].corner[0], -1.0f);
    EXPECT_EQ(e.m_vertices[7].corner[1], 1.0f);
}

TEST_F(Particles, EmissionDrawsInItsOrderAndMotionFollows) {
    Particles2d e(8);
    e.m_pos = {100, 200};
    e.m_colorStart = {0.5f, 0.5f, 0.5f};
    e.m_colorStartVariance = {0.2f, 0.4f, 0.6f};
    e.m_accel = {0, -10};
    // One value per draw, mostly different, so a changed draw order shows up in the results.
    // Position maps a draw r to 2r - 1: x is 100 + 0.5 x 15 = 107.5 and y is 200 - 0.5 x 15 =
    // 192.5.
    Draws d{{0.25f, 0.75f, 0.5f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.5f, 1.0f, 0.0f, 0.5f}};
    e.Emit(1, d.Source());
    ASSERT_EQ(e.m_count, 1);
    EXPECT_EQ(d.used, 17u) << "seventeen draws a particle";
    // This reference is read again after the Update below. It still names the same particle there
    // because that step neither emits, removes nor grows the pool.
    const Particle& p = e.m_particles[0];
    EXPECT_FLOAT_EQ(p.pos.x, 107.5f) << "x from the second draw";
    EXPECT_FLOAT_EQ(p.pos.y, 192.5f) << "y from the first";
    EXPECT_NEAR(p.vel.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.vel.y, 142.5f, 1e-3f);  // 150 x (0.9 + 0.1 x 0.5), straight up
    // The variance scales the start value by 1 - v + v x r. Blue is 0.5 x (0.4 + 0.6 x 0.2) =
    // 0.26, green 0.5 x (0.6 + 0.4 x 0.4) = 0.38 and red 0.5 x (0.8 + 0.2 x 0.6) = 0.46, which are
    // the sixth, eighth and tenth draws.
    EXPECT_FLOAT_EQ(p.colorStart[2], 0.26f) << "blue drawn first";
    EXPECT_FLOAT_EQ(p.colorStart[1], 0.38f);
    EXPECT_FLOAT_EQ(p.colorStart[0], 0.46f);
    EXPECT_FLOAT_EQ(p.colorEnd[2], 1.0f);
    EXPECT_FLOAT_EQ(p.alphaStart, 1.0f);
    EXPECT_FLOAT_EQ(p.alphaEnd, 0.0f);
    EXPECT_FLOAT_EQ(p.life, 0.495f);
    EXPECT_NEAR(p.rot, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.rotVel, 1.314159f);
    EXPECT_FLOAT_EQ(p.scaleStart.x, 20.0f);
    EXPECT_FLOAT_EQ(p.scaleEnd.y, 0.0f);
    EXPECT_FLOAT_EQ(e.m_vertices[2].centre[1], 192.5f) << "Emit builds the new particle's vertices";

    e.m_cooldownTimer = 10.0f;  // no automatic emission in this step
    e.Update(0.1f, d.Source());
    ASSERT_EQ(e.m_count, 1);
    // Velocity is stepped before position: 142.5 - 10 x 0.1 = 141.5, then 192.5 + 141.5 x 0.1 =
    // 206.65. Moving with the old velocity would give 206.75 and fail the next check.
    EXPECT_NEAR(p.vel.y, 141.5f, 1e-3f);
    EXPECT_NEAR(p.pos.y, 206.65f, 1e-3f);
    EXPECT_NEAR(p.rot, 0.1314159f, 1e-6f);
    // The age is advanced before the vertices are built, so they already show t = 0.1 / 0.495,
    // about 0.202. Colours are cut down to whole bytes, not rounded: red is 93.6 and becomes 93.
    const float t = 0.1f / 0.495f;
    for (int k = 0; k < 4; ++k) {
        const ParticleVertex& v = e.m_vertices[static_cast<size_t>(k)];
        EXPECT_NEAR(v.scale[0], 20.0f * (1 - t), 1e-4f);
        EXPECT_EQ(v.color[0], static_cast<int>((0.46f - 0.46f * t) * 255.0f));
        EXPECT_EQ(v.color[2], static_cast<int>((0.26f + 0.74f * t) * 255.0f));
        EXPECT_EQ(v.color[3], static_cast<int>((1 - t) * 255.0f));
        EXPECT_NEAR(v.rot, 0.1314159f, 1e-6f);
    }
}

TEST_F(Particles, AutomaticEmissionDampingAndTheDead) {
    Particles2d e(64);
    Draws d{{0.5f}};
    e.Update(0.016f, d.Source());
    EXPECT_EQ(e.m_count, 10) << "cooldown 0: the first Update emits";
    e.m_speedDampingCoeff = 0.5f;
    // The cooldown is loaded into the timer when an emission happens, so this value takes effect
    // with the next Update and keeps the one after it from emitting.
    e.m_cooldown = 100.0f;
    e.Update(0.016f, d.Source());  // emits again (timer ran out), then waits 100
    ASSERT_EQ(e.m_count, 20);
    // The factor is applied whole whatever the time step: a step of 0.016 still halves the
    // velocity, so the damping depends on the number of Update calls and not on elapsed time.
    const float before = e.m_particles[0].vel.x;
    e.Update(0.016f, d.Source());
    EXPECT_EQ(e.m_count, 20);
    EXPECT_FLOAT_EQ(e.m_particles[0].vel.x, before * 0.5f) << "damping once per call";

    // Age equal to life is still alive; beyond it the last live one moves in.
    Particles2d f(4);
    f.m_cooldownTimer = 10.0f;
    f.Emit(3, d.Source());
    for (int i = 0; i < 3; ++i) f.m_particles[static_cast<size_t>(i)].life = 1.0f;
    f.m_particles[0].age = 1.0f;
    // A position no other particle has marks the last slot, so the move into slot 0 can be
    // recognised. The zero time steps below leave positions and ages as set here.
    f.m_particles[2].pos = {7, 7};
    f.Update(0.0f, d.Source());
    EXPECT_EQ(f.m_count, 3);
    f.m_particles[0].age = 1.5f;
    f.Update(0.0f, d.Source());
    ASSERT_EQ(f.m_count, 2);
    EXPECT_EQ(f.m_particles[0].pos.x, 7.0f) << "the last live particle took the slot";
    // The vertices follow the particle within the same Update, so the removal has to be done
    // before slot 0 is written out.
    EXPECT_EQ(f.m_vertices[0].centre[0], 7.0f);
}

TEST_F(Particles, PoolGrowth) {
    Draws d{{0.5f}};
    Particles2d e(16);
    e.Emit(10, d.Source());
    testing::internal::CaptureStdout();
    // 10 alive plus 10 wanted exceeds 16, so the pool doubles once. Growing starts an empty pool,
    // and only the second ten are in it afterwards.
    e.Emit(10, d.Source());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[Warning] Particle2D effect reached max num particles: 16, wanted: 20. Resizing to: 32\n");
    EXPECT_EQ(e.m_capacity, 32);
    EXPECT_EQ(e.m_count, 10) << "the live ones were dropped";
    EXPECT_EQ(e.m_vbo->m_vertexCount, 4 * 32);

    // A burst larger than the doubled pool: it keeps doubling until it fits.
    Particles2d f(4);
    testing::internal::CaptureStdout();
    f.Emit(100, d.Source());
    out = testing::internal::GetCapturedStdout();
    // The doubling runs 4, 8, 16, 32, 64, 128 and stops at the first size that holds 100. One
    // warning reports the final size, not one for each step.
    EXPECT_EQ(out, "[Warning] Particle2D effect reached max num particles: 4, wanted: 100. Resizing to: 128\n");
    EXPECT_EQ(f.m_capacity, 128);
    EXPECT_EQ(f.m_count, 100);
    // Doubling zero would stay at zero, so an empty pool is the edge case of growth. It has to end
    // at 4, the first power of two that holds 3.
    Particles2d g(0);
    testing::internal::CaptureStdout();
    g.Emit(3, d.Source());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g.m_capacity, 4);
    EXPECT_EQ(g.m_count, 3);
    // Zero and negative counts leave the live particles alone; a negative one must not lower
    // m_count.
    g.Emit(0, d.Source());
    g.Emit(-5, d.Source());
    EXPECT_EQ(g.m_count, 3);
}

// What scripts' collector is told an emitter holds: its pool, the pool's
// vertices and their buffer, at the pool's size now.
TEST_F(Particles, NativeBytesFollowThePool) {
    // The vertices count twice, once for the array in memory and once for the GL buffer of the
    // same size.
    const size_t perSlot = sizeof(Particle) + 4 * sizeof(ParticleVertex) + 4 * sizeof(ParticleVertex);
    static_assert(sizeof(Particle) + 8 * sizeof(ParticleVertex) == 336, "80 + 4 x 32 in memory + 4 x 32 in GL");
    const struct {
        int capacity;
        size_t bytes;
    } cases[] = {{50000, 50000 * perSlot}, {512, 512 * perSlot}, {1, perSlot}, {0, 0}};
    for (const auto& c : cases) {
        Particles2d e(c.capacity);
        EXPECT_EQ(e.NativeBytes(), c.bytes) << c.capacity;
    }
    Draws d{{0.5f}};
    Particles2d grown(4);
    testing::internal::CaptureStdout();
    grown.Emit(100, d.Source());
    testing::internal::GetCapturedStdout();
    // 128 slots of 336 bytes are 43008; the size is taken from the current capacity, not from the
    // 4 the emitter was made with.
    EXPECT_EQ(grown.NativeBytes(), 128 * perSlot) << "the grown pool counts";
}

TEST_F(Particles, DrawIsOneBatchWithTheEffectsBlendMode) {
    Draws d{{0.5f}};
    Particles2d e(8);
    // Nothing alive: no GL state changes at all.
    g_renderer->SetEnabled(GL_BLEND, false);
    g_renderer->SetBlendFunc(GL_ONE, GL_ZERO);
    e.Draw();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // Both particles sit exactly at the origin, and start and end are the same opaque green, so
    // the pixel does not depend on their age. With GL_ONE and GL_ZERO the source colour replaces
    // what is there.
    e.m_pos = {0, 0};
    e.m_posVariance = {0, 0};
    e.m_colorStart = {0, 1, 0};
    e.m_colorEnd = {0, 1, 0};
    e.m_alphaEnd = 1.0f;
    e.m_blendSrc = GL_ONE;
    e.m_blendDest = GL_ZERO;
    e.Emit(2, d.Source());
    {
        // Under the fixed-function pipeline every quad lies around the origin.
        ScreenSpace screen;
        e.Draw();
    }
    const Rgba px = ReadPixel(0, 0);
    EXPECT_EQ(px.r, 0);
    EXPECT_EQ(px.g, 255);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "blending stays on";
    GLint src = 0, eq = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &eq);
    EXPECT_EQ(src, GL_SRC_ALPHA) << "the usual blend function comes back";
    EXPECT_EQ(eq, GL_FUNC_ADD);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    // The variable starts at a value other than the expected 0, so a query that wrote nothing
    // could not pass.
    GLint buffer = 1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    // Blending is switched off again and the plain copy function set, because Draw leaves blending
    // on in the context.
    g_renderer->SetEnabled(GL_BLEND, false);
    g_renderer->SetBlendFunc(GL_ONE, GL_ZERO);
}
