#pragma once
// Helpers of the scenery tests: the generator's sequence worked out here (the
// C library's LCG, so expectations do not come from the code under test), a
// machine whose generator the objects draw from, and read-back of buffers.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/gl.h"
#include "render/vbo.h"
#include "render/vec.h"
#include "script/api.h"
#include "script/machine.h"

namespace scenery_test {

// x = x * 214013 + 2531011; value (x >> 16) & 0x7FFF; fractions over 32767.
struct ReferenceRandom {
    uint32_t state;
    explicit ReferenceRandom(uint32_t seed) : state(seed) {}
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
    float Fraction() { return static_cast<float>(Next()) / 32767.0f; }
};

// The contents of a Vbo of 2D positions, as GL holds them.
inline std::vector<velm::Vec2> ReadPositions(const velm::Vbo& vbo) {
    std::vector<velm::Vec2> out(static_cast<size_t>(vbo.m_vertexCount));
    glBindBuffer(GL_ARRAY_BUFFER, vbo.m_glId);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(out.size() * sizeof(velm::Vec2)), out.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
}

}  // namespace scenery_test
