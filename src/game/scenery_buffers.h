#pragma once
// The buffers the scenery draws from: moving 2D positions in a dynamic Vbo
// rewritten whole each update, fixed connectivity in static element buffers
// of 32-bit indices.
#include <cstdint>
#include <vector>

#include "core/handle.h"
#include "render/vbo.h"
#include "render/vec.h"

namespace velm {

// A static GL_ELEMENT_ARRAY_BUFFER of 32-bit indices; deleted with its owner.
class ElementBuffer {
public:
    explicit ElementBuffer(const std::vector<uint32_t>& indices);
    ~ElementBuffer();
    ElementBuffer(const ElementBuffer&) = delete;
    ElementBuffer& operator=(const ElementBuffer&) = delete;

    // All indices as `mode` from the bound vertex buffer.
    void Draw(uint32_t mode) const;

    uint32_t m_glId = 0;
    int32_t m_count = 0;
};

// A Vbo of `count` positions (two floats, stride 8) with the given usage.
StrongHandle<Vbo> NewPositionVbo(const std::vector<Vec2>& positions, uint32_t usage);
// Rewrites the whole buffer from positions (one glBufferSubData).
void UploadPositions(Vbo& vbo, const std::vector<Vec2>& positions);
// Triangles, then the outline as smoothed lines, from vbo; then every buffer
// and client array is unbound.
void DrawFilledAndOutlined(Vbo& vbo, const ElementBuffer& triangles, const ElementBuffer& lines);

}  // namespace velm
