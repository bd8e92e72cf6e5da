#pragma once
// The aurora's ribbon: a strip of 64 segments over the unit square, x from 0
// to 1 along the ribbon and y 0 at its foot, 1 at its top. Only the mesh is
// the engine's; the script's shader bends and colours it, and the script sets
// every other state before Draw.
#include <cstddef>
#include <cstdint>

#include "core/handle.h"
#include "render/vbo.h"

namespace velm {

class Aurora : public HandledObj<Aurora> {
public:
    static constexpr int32_t kSegments = 64;
    static constexpr int32_t kVertexCount = 2 * (kSegments + 1);

    // Builds the strip; needs a GL context.
    Aurora();

    // The whole strip as one GL_TRIANGLE_STRIP.
    void Draw();

    // The strip's buffer while this aurora alone holds it.
    size_t NativeBytes() const;

    StrongHandle<Vbo> m_vbo;
};

}  // namespace velm
