#pragma once
// A grassy mound: a half-ellipse filled as triangles with a row of grass
// blades on its surface. Each blade is a five-node chain in a
// ConstraintSystem, so the grass bends when touched, springs back, rustles
// and throws small particles; PulsateWind jostles it randomly. Local space:
// the mound's base centre at (0, 0), its top at (0, height).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/handle.h"
#include "game/constraint_system.h"
#include "game/rustle_sound.h"
#include "game/scenery_buffers.h"
#include "render/particles2d.h"
#include "render/vbo.h"
#include "render/vec.h"

namespace velm {

class SceneryRandom;

class Island : public HandledObj<Island> {
public:
    static constexpr const char* kSoundPath = "game/shoal/snd/grassRustling.ogg";
    static constexpr float kBladeHalfWidth = 1.5f;
    static constexpr int32_t kNodesPerBlade = 5;
    static constexpr int32_t kVerticesPerBlade = 9;
    static constexpr int32_t kMoundSlices = 64;
    static constexpr int32_t kMaxParticles = 1024;
    static constexpr float kTouchRadius = 10.0f;

    // radius: half-width and height of the mound; blade heights are drawn in
    // minGrassHeight..maxGrassHeight (two draws per blade). Needs a GL context.
    Island(Vec2 radius, float minGrassHeight, float maxGrassHeight, const SceneryRandom& random);

    void Update(float dt, const SceneryRandom& random);
    void Draw();
    void DrawParticles();
    void DrawBoundingBox() const;
    // Moves the grass nodes within kTouchRadius of position by velocity.
    void Touch(Vec2 position, Vec2 velocity, const SceneryRandom& random);
    // Adds (random in -1..1) x amount to the x of every blade's second node.
    void PulsateWind(float amount, const SceneryRandom& random);

    // The mound's height at x.
    float Surface(float x) const;
    float Loudness() const { return m_rustle.m_loudness; }

    Vec2 m_boundsMin;
    Vec2 m_boundsMax;
    RustleSound m_rustle;
    StrongHandle<Particles2d> m_particles;
    ConstraintSystem m_skeleton;
    Vec2 m_radius;
    float m_minGrassHeight = 0.0f;
    float m_maxGrassHeight = 0.0f;
    StrongHandle<Vbo> m_moundVbo;
    int32_t m_bladeCount = 0;
    std::vector<Vec2> m_grassVertices;
    StrongHandle<Vbo> m_grassVbo;
    std::unique_ptr<ElementBuffer> m_triangleIndices;
    std::unique_ptr<ElementBuffer> m_outlineIndices;

private:
    void BuildBlades(const SceneryRandom& random);
    void RebuildGrassVertices();
};

}  // namespace velm
