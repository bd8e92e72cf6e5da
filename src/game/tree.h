#pragma once
// A large 2D tree grown at construction from a fixed seed (the same shape in
// every run): a three-segment trunk on a pinned root and a ternary crown six
// levels deep, animated by a ConstraintSystem. Each update relaxes the
// skeleton, rebuilds the branch outline (two edge points per node, narrowing
// toward the tips) and the tip points; touches drag nearby tips, rustle and
// throw leaf particles. Local space: root at (0, 0), crown growing up.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/handle.h"
#include "game/constraint_system.h"
#include "game/rustle_sound.h"
#include "game/scenery_buffers.h"
#include "render/particles2d.h"
#include "render/perlin2d.h"
#include "render/vbo.h"
#include "render/vec.h"

namespace velm {

class SceneryRandom;

class Tree : public HandledObj<Tree> {
public:
    static constexpr const char* kSoundPath = "game/shoal/snd/treeRustling.ogg";
    static constexpr int32_t kCrownLevels = 6;
    static constexpr int32_t kMaxParticles = 6000;
    static constexpr float kRootHalfWidth = 19.8f;
    static constexpr float kTouchRadius = 20.0f;
    static constexpr float kBoundsMargin = 30.0f;

    // Reseeds the generator with 1000, then grows; needs a GL context.
    explicit Tree(const SceneryRandom& random);

    struct Leaf {
        uint32_t node;
        uint32_t constraint;
    };

    void Update(float dt, const SceneryRandom& random);
    void Draw();
    void DrawLeaves();
    void DrawParticles();
    void DrawDebug() const;
    void DrawLeavesBoundingBox() const;
    void ExplodeLeaveParticles(const SceneryRandom& random);
    // Drags the tips within kTouchRadius of position by velocity (clamped to
    // 50 per axis); nothing outside the tip box.
    void Touch(Vec2 position, Vec2 velocity, const SceneryRandom& random);
    // The middle of the trunk takes the horizontal position x.
    void PulsateWind(float x);
    // Leaf (int)(rand() / 32767 x (leaves - 1)).
    const Leaf& RandomLeaf(const SceneryRandom& random) const;

    float Loudness() const { return m_rustle.m_loudness; }

    RustleSound m_rustle;
    ConstraintSystem m_skeleton;
    std::vector<Vec2> m_branchVertices;
    StrongHandle<Vbo> m_branchVbo;
    std::unique_ptr<ElementBuffer> m_triangleIndices;
    std::unique_ptr<ElementBuffer> m_outlineIndices;
    std::vector<Leaf> m_leaves;
    std::vector<Vec2> m_leafPositions;
    StrongHandle<Vbo> m_leafVbo;
    Vec2 m_boundsMin;
    Vec2 m_boundsMax;
    StrongHandle<Particles2d> m_particles;
    Perlin2d m_noise;
    float m_time = 0.0f;

private:
    void GrowSkeleton(const SceneryRandom& random);
    void Grow(int32_t level, uint32_t parentConstraint, uint32_t node, const SceneryRandom& random);
    void RebuildOutline();
};

// Half-width of a branch at its outer node, from its stiffness: 11 at the
// trunk (0.45) down to 0.5 at the tips (0.07).
float TreeBranchHalfWidth(float stiffness);

}  // namespace velm
