/*
 * Builds, moves and draws a half-ellipse of ground with a row of bending grass blades. The
 * constructor lays out the node chains, captures their rest pose and fills the buffers; after that
 * only the grass positions change. Touch and PulsateWind shift skeleton nodes alone, so the bend
 * shows after the next Update, which solves, rebuilds the vertices and uploads them, in that
 * order. Nodes and vertices lie in blade order at strides of 5 and 9, which the index arithmetic
 * relies on.
 */
#include "game/island.h"

#include <algorithm>
#include <cmath>

#include "game/scenery_random.h"
#include "render/gl.h"
#include "render/primitives.h"

namespace velm {

namespace {

constexpr float kSliceAngle = 0.049087346f;  // pi / 64
constexpr float kBladeStiffness = 0.1f;

}  // namespace

Island::Island(Vec2 radius, float minGrassHeight, float maxGrassHeight, const SceneryRandom& random)
    : m_rustle(kSoundPath), m_radius(radius), m_minGrassHeight(minGrassHeight), m_maxGrassHeight(maxGrassHeight) {
    const float rx = radius.x, ry = radius.y;
    // A blade is 3 wide and the mound 2 * rx, hence rx / 1.5: an rx of 30 gives 20 blades. Below
    // 1.5 there are none and the grass arrays stay empty.
    m_bladeCount = std::max(0, static_cast<int32_t>(rx / kBladeHalfWidth));
    m_boundsMin = {-rx - 10.0f, 0.0f};
    m_boundsMax = {rx + 10.0f, ry + maxGrassHeight};

    BuildBlades(random);
    m_skeleton.CaptureRestPose();
    m_skeleton.m_iterations = 2;
    // The vertices of the built pose, so a draw before the first update shows it.
    RebuildGrassVertices();
    m_grassVbo = NewPositionVbo(m_grassVertices, GL_DYNAMIC_DRAW);

    std::vector<Vec2> mound;
    mound.reserve(kMoundSlices * 3);
    for (int32_t i = 0; i < kMoundSlices; ++i) {
        const float a0 = static_cast<float>(i) * kSliceAngle;
        const float a1 = static_cast<float>(i + 1) * kSliceAngle;
        mound.push_back({rx * std::cos(a0), ry * std::sin(a0)});
        mound.push_back({rx * std::cos(a1), ry * std::sin(a1)});
        mound.push_back({0.0f, 0.0f});
    }
    m_moundVbo = NewPositionVbo(mound, GL_STATIC_DRAW);

    std::vector<uint32_t> triangles, outline;
    triangles.reserve(static_cast<size_t>(m_bladeCount) * 21);
    outline.reserve(static_cast<size_t>(m_bladeCount) * 16);
    // A blade is three quads and a tip triangle, 21 indices. The outline follows just the two long
    // sides, 16 indices, with no line across the foot. Blade 1 starts at vertex 9, so its first
    // triangles are 9, 10, 11 and 10, 11, 12.
    for (int32_t i = 0; i < m_bladeCount; ++i) {
        const auto b = static_cast<uint32_t>(kVerticesPerBlade * i);
        for (uint32_t k = 0; k < 3; ++k) {
            triangles.insert(triangles.end(),
                             {b + 2 * k, b + 2 * k + 1, b + 2 * k + 2, b + 2 * k + 1, b + 2 * k + 2, b + 2 * k + 3});
            outline.insert(outline.end(), {b + 2 * k, b + 2 * k + 2, b + 2 * k + 1, b + 2 * k + 3});
        }
        triangles.insert(triangles.end(), {b + 6, b + 7, b + 8});
        outline.insert(outline.end(), {b + 6, b + 8, b + 7, b + 8});
    }
    m_triangleIndices = std::make_unique<ElementBuffer>(triangles);
    m_outlineIndices = std::make_unique<ElementBuffer>(outline);

    m_particles = new Particles2d(kMaxParticles);
    Particles2d& p = *m_particles;
    p.m_angleVariance = 0.3f;
    p.m_numParticlesPerEmission = 0;  // only explicit emissions
    p.m_scaleStart = {3.0f, 3.0f};
    p.m_colorStart = {7.0f / 255.0f, 33.0f / 255.0f, 31.0f / 255.0f};
    p.m_colorEnd = p.m_colorStart;
    p.m_alphaStart = 0.5f;
    p.m_speedDampingCoeff = 0.985f;
    p.m_posVariance = {0.0f, 0.0f};
    p.m_lifeSpan = 1.0f;
    p.m_lifeSpanVariance = 0.2f;
}

// Solves the ellipse equation for y: with radius (50, 20), x = 30 gives 20 * sqrt(1 - 0.36) = 16.
// Beyond radius.x on either side the root's argument is negative.
float Island::Surface(float x) const {
    const float r = x / m_radius.x;
    return m_radius.y * std::sqrt(1.0f - r * r);
}

void Island::BuildBlades(const SceneryRandom& random) {
    const float rx = m_radius.x;
    const auto count = static_cast<size_t>(m_bladeCount);
    m_skeleton.m_nodes.reserve(count * kNodesPerBlade);
    m_skeleton.m_constraints.reserve(count * (kNodesPerBlade - 1));
    m_grassVertices.assign(count * kVerticesPerBlade, Vec2{});
    // With rx 30 the 20 blades run from -28.5 to 28.5, 3 apart, so neighbouring feet meet.
    const float first = kBladeHalfWidth - rx, last = rx - kBladeHalfWidth;
    for (int32_t i = 0; i < m_bladeCount; ++i) {
        // A lone blade stands in the middle (spreading over no gaps would divide by zero).
        const float x = m_bladeCount == 1
                            ? 0.0f
                            : first + (static_cast<float>(i) / static_cast<float>(m_bladeCount - 1)) * (last - first);
        const float height = m_minGrassHeight + (m_maxGrassHeight - m_minGrassHeight) * random.Fraction();
        const float lean = random.Fraction() * 10.0f - 5.0f;
        const size_t v = static_cast<size_t>(i) * kVerticesPerBlade;
        // The two foot vertices are written only here; RebuildGrassVertices fills the other seven
        // of the nine.
        m_grassVertices[v] = {x - kBladeHalfWidth, Surface(x - kBladeHalfWidth)};
        m_grassVertices[v + 1] = {x + kBladeHalfWidth, Surface(x + kBladeHalfWidth)};

        const float ground = Surface(x);
        const auto base = static_cast<uint32_t>(m_skeleton.m_nodes.size());
        m_skeleton.m_nodes.push_back({x, ground, 1.0f});
        for (int32_t k = 1; k < kNodesPerBlade; ++k) {
            const auto kf = static_cast<float>(k);
            // Nodes rise in fifths of the height but lean in quarters, so the tip (k = 4) has the
            // full lean at 4/5 of the height: height 20 and lean 4 put it at x + 4, ground + 16.
            m_skeleton.m_nodes.push_back({x + kf * lean * 0.25f, ground + kf * height / 5.0f, 0.0f});
        }
        const auto firstConstraint = static_cast<uint32_t>(m_skeleton.m_constraints.size());
        for (uint32_t k = 0; k + 1 < kNodesPerBlade; ++k) {
            Constraint c;
            c.nodeA = base + k;
            c.nodeB = base + k + 1;
            // Parents index the whole constraint array, not the blade: blade 1 owns 4..7, whose
            // parents are none, 4, 5 and 6.
            c.parent = k == 0 ? Constraint::kNoParent : firstConstraint + k - 1;
            c.stiffness = kBladeStiffness;
            m_skeleton.m_constraints.push_back(c);
        }
    }
}

void Island::RebuildGrassVertices() {
    const std::vector<ConstraintNode>& nodes = m_skeleton.m_nodes;
    for (int32_t i = 0; i < m_bladeCount; ++i) {
        const size_t n0 = static_cast<size_t>(i) * kNodesPerBlade;
        const size_t v0 = static_cast<size_t>(i) * kVerticesPerBlade;
        for (size_t j = 0; j < 3; ++j) {
            const ConstraintNode& p = nodes[n0 + j];
            const ConstraintNode& n = nodes[n0 + j + 1];
            const ConstraintNode& q = nodes[n0 + j + 2];
            // The side direction runs from the node to the midpoint of its neighbours, roughly
            // across a bent blade. Neighbours (0, 0) and (0, 8) around (1, 4) give (-1, 0),
            // flipped to (1, 0), so the edges lie at x -0.5 and 2.5. A nearly straight run has too
            // short an offset to normalise and keeps the horizontal default.
            const float mx = (p.x + q.x) / 2.0f - n.x, my = (p.y + q.y) / 2.0f - n.y;
            const float len = std::sqrt(mx * mx + my * my);
            float ux = 1.0f, uy = 0.0f;
            if (len > 0.001f) {
                ux = mx / len;
                uy = my / len;
                // The same side of the blade stays left whichever way it bends.
                if (ux < 0.0f) {
                    ux = -ux;
                    uy = -uy;
                }
            }
            m_grassVertices[v0 + 2 + 2 * j] = {n.x - kBladeHalfWidth * ux, n.y - kBladeHalfWidth * uy};
            m_grassVertices[v0 + 3 + 2 * j] = {n.x + kBladeHalfWidth * ux, n.y + kBladeHalfWidth * uy};
        }
        m_grassVertices[v0 + 8] = {nodes[n0 + 4].x, nodes[n0 + 4].y};
    }
}

// Only the particles use dt; the solve and the fade advance one step per call. Loudness loses a
// tenth and plays at half scale, so 1.0 becomes 0.9 at volume 0.45.
void Island::Update(float dt, const SceneryRandom& random) {
    m_skeleton.Solve();
    RebuildGrassVertices();
    UploadPositions(*m_grassVbo, m_grassVertices);
    m_particles->Update(dt, random.Source());
    m_rustle.Fade(0.1f, 0.5f);
}

void Island::Draw() {
    m_moundVbo->Bind();
    glDrawArrays(GL_TRIANGLES, 0, m_moundVbo->m_vertexCount);
    m_moundVbo->Unbind();
    DrawFilledAndOutlined(*m_grassVbo, *m_triangleIndices, *m_outlineIndices);
}

void Island::DrawParticles() {
    m_particles->Draw();
}

void Island::DrawBoundingBox() const {
    DrawRectWire(m_boundsMin, {m_boundsMax.x - m_boundsMin.x, m_boundsMax.y - m_boundsMin.y});
}

void Island::Touch(Vec2 position, Vec2 velocity, const SceneryRandom& random) {
    if (position.x < m_boundsMin.x || position.y < m_boundsMin.y || position.x > m_boundsMax.x ||
        position.y > m_boundsMax.y) {
        return;
    }
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    // Never below the current loudness, so a slow touch cannot quieten a louder rustle. A speed of
    // 25 alone aims at 0.5.
    const float target = std::max(m_rustle.m_loudness, std::min(speed / 50.0f, 1.0f));
    const float pan = 3.0f * WindowPan(position.x);
    for (size_t i = 0; i < m_skeleton.m_nodes.size(); ++i) {
        if (i % kNodesPerBlade == 0) continue;  // blade bases stay put
        ConstraintNode& n = m_skeleton.m_nodes[i];
        const float dx = n.x - position.x, dy = n.y - position.y;
        if (dx * dx + dy * dy >= kTouchRadius * kTouchRadius) continue;
        if (speed > 2.0f) {
            m_particles->m_angle = kUp;
            m_particles->m_speed = std::sqrt(speed) * 15.0f;
            // Emitted before the node moves, so the particle starts at the node's old place; a
            // full pool skips it.
            EmitAt(*m_particles, n, 1, random);
        }
        // Runs once per node reached, so touching more grass is louder: aiming at 0.5 from
        // silence, two nodes give 0.025, then 0.04875.
        m_rustle.Raise(target, 0.05f, pan);
        n.x += velocity.x;
        n.y += velocity.y;
    }
}

void Island::PulsateWind(float amount, const SceneryRandom& random) {
    for (int32_t i = 0; i < m_bladeCount; ++i) {
        // One draw per blade, in blade order. The offset reaches the screen through the next
        // Update.
        m_skeleton.m_nodes[static_cast<size_t>(i) * kNodesPerBlade + 1].x += (random.Fraction() * 2.0f - 1.0f) * amount;
    }
}

}  // namespace velm
