#pragma once
// A young plant: a stem of eight segments, two leaves at the top of the stem,
// a bud with two petals above them and an undrawn "seed" constraint on the
// bud whose direction tells the script which way the seed points. Animated by
// a ConstraintSystem like the tree, rustling with the tree's sound. Local
// space: root at (0, 0), stem growing up.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/handle.h"
#include "game/constraint_system.h"
#include "game/rustle_sound.h"
#include "game/scenery_buffers.h"
#include "render/vbo.h"
#include "render/vec.h"

namespace velm {

class SceneryRandom;

class TreeBud : public HandledObj<TreeBud> {
public:
    static constexpr const char* kSoundPath = "game/shoal/snd/treeRustling.ogg";
    static constexpr float kRootHalfWidth = 6.6f;
    static constexpr float kTouchRadius = 20.0f;
    static constexpr float kMaxTouchSpeed = 10.0f;
    static constexpr uint32_t kFirstTouchableNode = 5;

    // Draws two numbers from the generator (the bud's length, then an angle
    // whose range is empty); needs a GL context.
    explicit TreeBud(const SceneryRandom& random);

    void Update(float dt);
    void Draw();
    void DrawDebug() const;
    // Moves the upper stem, bud, petals, leaves and seed within kTouchRadius
    // of position by velocity clamped to 10 per axis. No box, no particles.
    void Touch(Vec2 position, Vec2 velocity);
    // The middle of the stem takes the horizontal position x.
    void PulsateWind(float x);
    Vec2 BudPos() const;
    // Direction from the bud to the seed in degrees (90: straight up).
    float SeedRotation() const;

    float Loudness() const { return m_rustle.m_loudness; }

    RustleSound m_rustle;
    ConstraintSystem m_skeleton;
    uint32_t m_budNode = 8;
    uint32_t m_stemTopConstraint = 6;
    uint32_t m_seedNode = 13;
    uint32_t m_seedConstraint = 12;
    std::vector<Vec2> m_vertices;  // two per node but the seed
    StrongHandle<Vbo> m_vbo;
    std::unique_ptr<ElementBuffer> m_triangleIndices;
    std::unique_ptr<ElementBuffer> m_outlineIndices;
    float m_time = 0.0f;

private:
    uint32_t AddNode(float x, float y, float pin = 0.0f);
    void AddConstraint(uint32_t a, uint32_t b, uint32_t parent, float restAngle, float stiffness);
};

// Half-width at a bud segment's outer node: about 5.2 at the stem's base, 1
// for stiffness 0.17 (leaves, petals, bud).
float TreeBudHalfWidth(float stiffness);

}  // namespace velm
