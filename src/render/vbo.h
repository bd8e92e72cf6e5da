#pragma once
// An array buffer with the description of its interleaved vertex layout, so
// that binding it also sets up the client vertex arrays.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/handle.h"

namespace velm {

// One attribute of an interleaved vertex. Five 32-bit integers.
struct VertexAttrib {
    enum Kind : int32_t { kPosition = 0, kColor = 1, kNormal = 2, kTexCoord0 = 3, kTexCoord3 = 6 };
    int32_t kind = 0;        // kPosition, kColor, kNormal, kTexCoord0 + set (0..3); others ignored
    int32_t type = 0;        // GL type minus GL_BYTE: 1 unsigned byte, 6 float
    int32_t components = 0;  // not used for normals, which always have 3
    int32_t stride = 0;      // bytes from one vertex to the next
    int32_t offset = 0;      // byte offset within a vertex
};

// GL_FLOAT and GL_UNSIGNED_BYTE as VertexAttrib::type values.
constexpr int32_t kAttribFloat = 6;
constexpr int32_t kAttribUnsignedByte = 1;

class VertexLayout : public HandledObj<VertexLayout> {
public:
    VertexLayout() = default;
    explicit VertexLayout(std::vector<VertexAttrib> attribs) : m_attribs(std::move(attribs)) {}

    std::vector<VertexAttrib> m_attribs;
};

// Enables and points the client arrays of every attribute of layout;
// base is added to each offset (a byte offset when a buffer is bound, a
// client memory address otherwise).
void EnableAttributes(const VertexLayout& layout, const void* base);

class Vbo : public HandledObj<Vbo> {
public:
    // Creates the GL buffer with vertexCount * stride bytes of data (or
    // uninitialised when data is null) and leaves it bound.
    Vbo(int32_t vertexCount, const void* data, int32_t stride, VertexLayout* layout, uint32_t usage);
    ~Vbo();

    // Binds the buffer and enables the layout's arrays at byte offset base.
    void Bind(intptr_t base = 0);
    // Unbinds the buffer and disables all four client arrays.
    void Unbind();

    // The buffer's GL memory; scripts' collector counts it.
    size_t NativeBytes() const { return m_glId && m_byteSize > 0 ? static_cast<size_t>(m_byteSize) : 0; }

    bool m_bound = false;
    uint32_t m_glId = 0;
    int32_t m_stride = 0;
    int32_t m_vertexCount = 0;
    int32_t m_byteSize = 0;
    uint32_t m_usage = 0;
    StrongHandle<VertexLayout> m_layout;
};

}  // namespace velm
