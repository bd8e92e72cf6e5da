#include "render/shader_program.h"

#include "render/gl.h"
#include "render/renderer.h"

namespace velm {

ShaderProgram::~ShaderProgram() {
    if (m_glId) glDeleteProgram(m_glId);
}

void ShaderProgram::Begin() {
    glUseProgram(m_glId);
    // Holding a reference keeps the program alive while GL uses it.
    if (g_renderer) g_renderer->m_currentProgram = this;
}

void ShaderProgram::End() {
    glUseProgram(0);
    if (g_renderer) g_renderer->m_currentProgram.Reset();
}

}  // namespace velm
