/*
 * Builds the ribbon's vertices once, in the constructor, and draws them from that buffer.
 */
#include "game/aurora.h"

#include <vector>

#include "game/scenery_buffers.h"
#include "render/gl.h"

namespace velm {

Aurora::Aurora() {
    // Pairs (x, 0), (x, 1) from left to right: x steps by 1/64 exactly.
    std::vector<Vec2> strip;
    strip.reserve(kVertexCount);
    // 64 segments need 65 columns, so i includes 64, where x is exactly 1: 130 vertices in all.
    for (int32_t i = 0; i <= kSegments; ++i) {
        const float x = static_cast<float>(i) * 0.015625f;
        strip.push_back({x, 0.0f});
        strip.push_back({x, 1.0f});
    }
    m_vbo = NewPositionVbo(strip, GL_STATIC_DRAW);
}

void Aurora::Draw() {
    m_vbo->Bind(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, kVertexCount);
    m_vbo->Unbind();
}

size_t Aurora::NativeBytes() const {
    // A buffer with other holders counts as 0.
    return m_vbo && m_vbo->m_refCount == 1 ? m_vbo->NativeBytes() : 0;
}

}  // namespace velm
