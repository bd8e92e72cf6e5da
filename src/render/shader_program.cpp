#include "render/shader_program.h"

#include "render/gl.h"
#include "render/renderer.h"

namespace velm {

ShaderProgram::~ShaderProgram() {
    if (m_glId) glDeleteProgram(m_glId);
}

void ShaderProgram::Begin() {
    if (g_renderer)
        g_renderer->BeginProgram(this);
    else
        glUseProgram(m_glId);
}

void ShaderProgram::End() {
    if (g_renderer)
        g_renderer->EndProgram();
    else
        glUseProgram(0);
}

}  // namespace velm
