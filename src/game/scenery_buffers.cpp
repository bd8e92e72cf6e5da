/*
 * Creates, refills and draws the scenery's vertex and index buffers. Each function that binds a
 * buffer unbinds it again, except ElementBuffer::Draw, whose binding DrawFilledAndOutlined clears
 * once both index sets are drawn.
 */
#include "game/scenery_buffers.h"

#include "render/gl.h"

namespace velm {

ElementBuffer::ElementBuffer(const std::vector<uint32_t>& indices) : m_count(static_cast<int32_t>(indices.size())) {
    glGenBuffers(1, &m_glId);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_glId);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

ElementBuffer::~ElementBuffer() {
    glDeleteBuffers(1, &m_glId);
}

void ElementBuffer::Draw(uint32_t mode) const {
    // An island without blades has empty index sets and ends here.
    if (m_count == 0) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_glId);
    // With an element buffer bound, the null pointer means byte offset 0 in it.
    glDrawElements(mode, m_count, GL_UNSIGNED_INT, nullptr);
}

StrongHandle<Vbo> NewPositionVbo(const std::vector<Vec2>& positions, uint32_t usage) {
    constexpr int32_t stride = static_cast<int32_t>(sizeof(Vec2));
    static_assert(sizeof(Vec2) == 8, "positions are two packed floats");
    auto* layout = new VertexLayout({{VertexAttrib::kPosition, kAttribFloat, 2, stride, 0}});
    StrongHandle<Vbo> vbo(new Vbo(static_cast<int32_t>(positions.size()), positions.data(), stride, layout, usage));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return vbo;
}

void UploadPositions(Vbo& vbo, const std::vector<Vec2>& positions) {
    // Nothing to send. Otherwise positions must not outnumber those the Vbo was made with, because
    // glBufferSubData cannot enlarge the storage.
    if (positions.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, vbo.m_glId);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(positions.size() * sizeof(Vec2)), positions.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void DrawFilledAndOutlined(Vbo& vbo, const ElementBuffer& triangles, const ElementBuffer& lines) {
    // Both index sets refer to this Vbo's vertices, so it stays bound across the two draws.
    vbo.Bind();
    triangles.Draw(GL_TRIANGLES);
    // Straight GL: the renderer's record of switched capabilities may grow
    // on a first use, and drawing must not allocate.
    glEnable(GL_LINE_SMOOTH);
    lines.Draw(GL_LINES);
    glDisable(GL_LINE_SMOOTH);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    vbo.Unbind();
}

}  // namespace velm
