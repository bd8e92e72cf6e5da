/*
 * Uploads a fixed box of 24 vertices once and draws it as quads. The table, the layout and the
 * draw count must agree, since the buffer is never rewritten.
 */
#include "game/lantern.h"

#include "render/gl.h"

namespace velm {

namespace {

constexpr float kH = Lantern::kHalfHeight;

// One quad a line.
// clang-format off
const Lantern::Vertex kBox[Lantern::kVertexCount] = {
    // x = +1
    {1, kH, 1, 0, 0}, {1, kH, -1, 1, 0}, {1, -kH, -1, 1, 1}, {1, -kH, 1, 0, 1},
    // x = -1
    {-1, -kH, 1, 1, 1}, {-1, -kH, -1, 0, 1}, {-1, kH, -1, 0, 0}, {-1, kH, 1, 1, 0},
    // z = -1
    {1, kH, -1, 0, 0}, {-1, kH, -1, 1, 0}, {-1, -kH, -1, 1, 1}, {1, -kH, -1, 0, 1},
    // z = +1
    {1, -kH, 1, 1, 1}, {-1, -kH, 1, 0, 1}, {-1, kH, 1, 0, 0}, {1, kH, 1, 1, 0},
    // top, the texture's centre
    {1, kH, 1, 0.5f, 0.5f}, {-1, kH, 1, 0.5f, 0.5f}, {-1, kH, -1, 0.5f, 0.5f}, {1, kH, -1, 0.5f, 0.5f},
    // bottom, the same
    {1, -kH, -1, 0.5f, 0.5f}, {-1, -kH, -1, 0.5f, 0.5f}, {-1, -kH, 1, 0.5f, 0.5f}, {1, -kH, 1, 0.5f, 0.5f},
};
// clang-format on

}  // namespace

Lantern::Lantern() {
    constexpr int32_t stride = static_cast<int32_t>(sizeof(Vertex));
    // Offsets follow Vertex: three position floats fill bytes 0..11, so u starts at 12 in a stride
    // of 20.
    auto* layout = new VertexLayout({{VertexAttrib::kPosition, kAttribFloat, 3, stride, 0},
                                     {VertexAttrib::kTexCoord0, kAttribFloat, 2, stride, 12}});
    m_vbo = new Vbo(kVertexCount, kBox, stride, layout, GL_STATIC_DRAW);
    // With a buffer left bound, later client array pointers would be read as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Lantern::Draw() {
    m_vbo->Bind(0);
    glDrawArrays(GL_QUADS, 0, kVertexCount);
    m_vbo->Unbind();
}

size_t Lantern::NativeBytes() const {
    // A buffer with other holders counts as 0 here, so its bytes are not charged to this lantern
    // as well.
    return m_vbo && m_vbo->m_refCount == 1 ? m_vbo->NativeBytes() : 0;
}

}  // namespace velm
