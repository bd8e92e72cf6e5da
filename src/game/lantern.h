#pragma once
// A lantern's box, 2 x 3.236068 x 2 about the origin (half height the golden
// ratio), as six textured quads: the four sides each map the whole texture
// with v = 0 at the top, the top and bottom take the texture's centre. The
// script sets texture, colour and shader before Draw.
#include <cstddef>
#include <cstdint>

#include "core/handle.h"
#include "render/vbo.h"

namespace velm {

class Lantern : public HandledObj<Lantern> {
public:
    static constexpr float kHalfHeight = 1.618034f;
    static constexpr int32_t kVertexCount = 24;

    // One vertex: position, then (u, v) in texture set 0.
    struct Vertex {
        float x, y, z;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 20, "the buffer's stride");

    // Builds the box; needs a GL context.
    Lantern();

    // The six quads as GL_QUADS.
    void Draw();

    // The box's buffer while this lantern alone holds it.
    size_t NativeBytes() const;

    StrongHandle<Vbo> m_vbo;
};

}  // namespace velm
