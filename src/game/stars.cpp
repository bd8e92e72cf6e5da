#include "game/stars.h"

#include <algorithm>
#include <vector>

#include "game/scenery_random.h"
#include "render/gl.h"

namespace velm {

namespace {

constexpr float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

// trunc(v) for a star index; values past the field (and NaN, as nothing)
// are pinned first, so the conversion stays defined.
int32_t StarIndex(float v, int32_t n) {
    if (!(v > -1.0f)) return -1;
    if (v > static_cast<float>(n)) return n;
    return static_cast<int32_t>(v);
}

}  // namespace

Stars::Stars(int32_t count, Vec2 cornerA, Vec2 cornerB, const SceneryRandom& random)
    : m_count(std::clamp(count, 0, kMaxCount)), m_cornerA(cornerA), m_cornerB(cornerB) {
    std::vector<Vertex> vertices;
    vertices.reserve(static_cast<size_t>(m_count) * 4);
    for (int32_t i = 0; i < m_count; ++i) {
        // Two statements: x takes its draw before y.
        const float x = cornerA.x + (cornerB.x - cornerA.x) * random.Fraction();
        const float y = cornerA.y + (cornerB.y - cornerA.y) * random.Fraction();
        for (const auto& c : kCorners) vertices.push_back({x, y, c[0], c[1], static_cast<float>(i)});
    }
    constexpr int32_t stride = static_cast<int32_t>(sizeof(Vertex));
    auto* layout = new VertexLayout({{VertexAttrib::kPosition, kAttribFloat, 2, stride, 0},
                                     {VertexAttrib::kTexCoord0, kAttribFloat, 3, stride, 8}});
    m_vbo = new Vbo(static_cast<int32_t>(vertices.size()), vertices.data(), stride, layout, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

Stars::VertexRange Stars::Range(float from, float to) const {
    const int32_t n = m_count;
    const float scale = static_cast<float>(n);
    int32_t first = StarIndex(scale * from, n);
    if (first < 0) first = 0;
    int32_t last = StarIndex(scale * to, n);
    if (last > n - 1) last = n - 1;
    int32_t count = (last - first) * 4;
    // An empty range asks for the whole field from its first star; past the
    // end of the buffer there is nothing to draw.
    if (count == 0) count = (n - first) * 4;
    return {first * 4, count};
}

void Stars::BeginVbo() {
    m_vbo->Bind(0);
}

void Stars::DrawRange(float from, float to) const {
    const VertexRange r = Range(from, to);
    if (r.m_count <= 0) return;
    glDrawArrays(GL_QUADS, r.m_first, r.m_count);
}

void Stars::EndVbo() {
    m_vbo->Unbind();
}

size_t Stars::NativeBytes() const {
    return m_vbo && m_vbo->m_refCount == 1 ? m_vbo->NativeBytes() : 0;
}

}  // namespace velm
