/*
 * Stores vertex data in a GL buffer and describes it to the fixed-function vertex arrays. The
 * constructor uploads the data, Bind selects the buffer and lets EnableAttributes set one array
 * per attribute of the layout, and Unbind switches arrays off again.
 */
#include "render/vbo.h"

#include "render/gl.h"

namespace velm {

void EnableAttributes(const VertexLayout& layout, const void* base) {
    for (const VertexAttrib& a : layout.m_attribs) {
        // a.type counts from GL_BYTE, as GL's type codes are consecutive: 0 is GL_BYTE, 1
        // GL_UNSIGNED_BYTE and 6 GL_FLOAT (0x1400 + 6 = 0x1406).
        const GLenum type = static_cast<GLenum>(GL_BYTE + a.type);
        // Integer arithmetic: base is often 0 (an offset into the bound buffer),
        // and offsetting a null pointer is undefined.
        const void* pointer = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) +
                                                            static_cast<uintptr_t>(a.offset));
        switch (a.kind) {
        case VertexAttrib::kPosition:
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(a.components, type, a.stride, pointer);
            break;
        case VertexAttrib::kColor:
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(a.components, type, a.stride, pointer);
            break;
        case VertexAttrib::kNormal:
            glEnableClientState(GL_NORMAL_ARRAY);
            // Takes no component count: GL normals have three components.
            glNormalPointer(type, a.stride, pointer);
            break;
        default:
            // The kinds kTexCoord0 to kTexCoord3 map to units 0 to 3; a kind outside them is
            // skipped.
            if (a.kind >= VertexAttrib::kTexCoord0 && a.kind <= VertexAttrib::kTexCoord3) {
                glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(a.kind - VertexAttrib::kTexCoord0));
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glTexCoordPointer(a.components, type, a.stride, pointer);
            }
            break;
        }
    }
}

Vbo::Vbo(int32_t vertexCount, const void* data, int32_t stride, VertexLayout* layout,
         uint32_t usage)
    : m_stride(stride),
      m_vertexCount(vertexCount),
      m_byteSize(vertexCount * stride),
      m_usage(usage),
      m_layout(layout) {
    glGenBuffers(1, &m_glId);
    glBindBuffer(GL_ARRAY_BUFFER, m_glId);
    // Four vertices of 20 bytes take 80 bytes. Null data reserves the storage with undefined
    // contents.
    glBufferData(GL_ARRAY_BUFFER, m_byteSize, data, usage);
}

Vbo::~Vbo() { glDeleteBuffers(1, &m_glId); }

void Vbo::Bind(intptr_t base) {
    // Must come before the pointers are set, since GL ties each one to the buffer bound at that
    // moment.
    glBindBuffer(GL_ARRAY_BUFFER, m_glId);
    // With a buffer bound GL reads the "pointers" as byte offsets into it.
    if (m_layout) EnableAttributes(*m_layout, reinterpret_cast<const void*>(base));
    m_bound = true;
}

void Vbo::Unbind() {
    // An array left enabled would be read by the next draw, whatever layout that draw uses.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    m_bound = false;
}

}  // namespace velm
