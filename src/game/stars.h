#pragma once
// A field of stars scattered over a rectangle. Each star is four vertices at
// its own point whose texture coordinates carry the quad corner (s, t) and
// the star's index; a vertex program of the script's spreads the four into a
// quad, so the engine never sees a star's size or look. A script draws a
// field as BeginVbo, one or more DrawRange (a fraction of the stars each),
// EndVbo, with its program in use.
#include <cstddef>
#include <cstdint>

#include "core/handle.h"
#include "render/vbo.h"
#include "render/vec.h"

namespace velm {

class SceneryRandom;

class Stars : public HandledObj<Stars> {
public:
    // One vertex: the star's point, then (s, t, index) in texture set 0.
    struct Vertex {
        float x, y;
        float s, t, index;
    };
    static_assert(sizeof(Vertex) == 20, "the buffer's stride");
    // The buffer's byte size and vertex counts must stay within GL's int.
    static constexpr int32_t kMaxCount = 1 << 24;

    // Vertices [m_first, m_first + m_count) of the buffer; a count of 0 or
    // less draws nothing.
    struct VertexRange {
        int32_t m_first;
        int32_t m_count;
    };

    // Two draws per star from the shared generator, x first. A count of 0 or
    // less makes an empty field; more than kMaxCount makes kMaxCount stars.
    // Needs a GL context.
    Stars(int32_t count, Vec2 cornerA, Vec2 cornerB, const SceneryRandom& random);

    // The vertices DrawRange(from, to) draws: stars trunc(n from) up to but
    // not including trunc(n to), that end capped at n - 1; an empty range
    // stands for every star from its first to the end of the field.
    VertexRange Range(float from, float to) const;

    // Binds the buffer with its position and texture-coordinate arrays.
    void BeginVbo();
    // Draws Range(from, to) as GL_QUADS from whatever buffer is bound.
    void DrawRange(float from, float to) const;
    // Unbinds the buffer and disables the client arrays.
    void EndVbo();

    // The field's buffer while this object alone holds it.
    size_t NativeBytes() const;

    int32_t m_count = 0;
    Vec2 m_cornerA;
    Vec2 m_cornerB;
    StrongHandle<Vbo> m_vbo;
};

}  // namespace velm
