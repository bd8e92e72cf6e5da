#pragma once
// A linked GLSL program that can be made current. Compiling and linking its
// shaders belongs to the shader unit; this class is what the renderer's
// "current program" slot refers to and what a program's Begin/End do to it.
#include <cstdint>

#include "core/handle.h"

namespace velm {

class ShaderProgram : public HandledObj<ShaderProgram> {
public:
    // Takes ownership of an already linked GL program (0 for none).
    explicit ShaderProgram(uint32_t glId = 0) : m_glId(glId) {}
    ~ShaderProgram();

    // glUseProgram(this) and becomes the renderer's current program.
    void Begin();
    // glUseProgram(0) and drops the renderer's reference.
    void End();

    uint32_t m_glId = 0;
};

}  // namespace velm
