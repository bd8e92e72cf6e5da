/*
 * Builds a GL program from shaders held by reference and makes it current for drawing. The handles
 * say which shaders are wanted, the m_attached ids say which ones GL has, and Link is the step
 * that brings the two into line. Begin and End go through g_renderer when there is one and
 * straight to GL otherwise.
 */
#include "render/shader_program.h"

#include <cstdio>
#include <cstring>

#include "host/virtual_machine.h"
#include "render/gl.h"
#include "render/renderer.h"

namespace velm {

// Needs a current GL context. glCreateProgram gives 0 on failure, which the destructor tests for.
ShaderProgram::ShaderProgram() : m_glId(glCreateProgram()) {}

ShaderProgram::~ShaderProgram() {
    if (m_glId) {
        // Uses the ids Link recorded, not the handles, which may have been given other shaders
        // since.
        if (m_attachedVertex) glDetachShader(m_glId, m_attachedVertex);
        if (m_attachedFrag) glDetachShader(m_glId, m_attachedFrag);
        glDeleteProgram(m_glId);
    }
    // If this was the last reference, ~Shader deletes the GL shader, which is no longer attached
    // by now.
    m_fragShader.Reset();
    m_vertexShader.Reset();
}

void ShaderProgram::Begin() {
    if (g_renderer)
        g_renderer->BeginProgram(this);
    else
        glUseProgram(m_glId);
    m_inUse = true;
}

void ShaderProgram::End() {
    if (g_renderer)
        g_renderer->EndProgram();
    else
        glUseProgram(0);
    m_inUse = false;
}

void ShaderProgram::Link() {
    // GL keeps what an earlier Link attached. The program holds only the
    // shaders set now: one it dropped is detached (a second fragment shader
    // would fail the link), one still held is not attached twice.
    const auto attach = [this](uint32_t* attached, const StrongHandle<Shader>& held) {
        // 0 means no shader on both sides. With 5 attached and 8 held, 5 is detached, 8 attached
        // and 8 recorded; the next Link finds them equal and only links.
        const uint32_t id = held ? held->m_glId : 0u;
        if (*attached == id) return;
        if (*attached) glDetachShader(m_glId, *attached);
        if (id) glAttachShader(m_glId, id);
        *attached = id;
    };
    attach(&m_attachedFrag, m_fragShader);
    attach(&m_attachedVertex, m_vertexShader);
    glLinkProgram(m_glId);
    // Tells that Link has run; the outcome is read separately below.
    m_linked = true;
    GLint ok = GL_FALSE;
    glGetProgramiv(m_glId, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {0};
        glGetProgramInfoLog(m_glId, sizeof log, nullptr, log);
        // Drivers end their logs with a newline; the console line has its own.
        size_t n = std::strlen(log);
        while (n > 0 && (log[n - 1] == '\n' || log[n - 1] == '\r')) log[--n] = 0;
        // n is 0 when the log was empty or held only line ends, and "no log" is printed then.
        ConsoleNotice("ShaderProgram: cannot link (vertex '%s', fragment '%s'): %s",
                      m_vertexShader ? m_vertexShader->m_path.c_str() : "none",
                      m_fragShader ? m_fragShader->m_path.c_str() : "none", n ? log : "no log");
    }
}

std::vector<ShaderProgram::Uniform> ShaderProgram::Uniforms() const {
    std::vector<Uniform> result;
    GLint n = 0;
    glGetProgramiv(m_glId, GL_ACTIVE_UNIFORMS, &n);
    for (GLint i = 0; i < n; ++i) {
        char name[64] = {0};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        // The limit of 63 includes the terminator, so at most 62 characters of a name arrive.
        glGetActiveUniform(m_glId, static_cast<GLuint>(i), 63, &length, &size, &type, name);
        name[length >= 0 && length < 63 ? length : 62] = 0;
        int32_t code;
        switch (type) {
        case GL_SAMPLER_2D: code = 0; break;
        case GL_INT_VEC4: code = 1; break;
        case GL_FLOAT_VEC4: code = 2; break;
        default:
            // The continue below goes on to the next uniform, so code is set whenever push_back is
            // reached.
            std::printf("GetShaderUniforms: Uniform '%s' type unrecognized!\n", name);
            continue;
        }
        // The index i is not a location, so GL is asked by name.
        result.push_back({name, glGetUniformLocation(m_glId, name), code});
    }
    std::fflush(stdout);
    return result;
}

void ShaderProgram::SetUniformInt(int32_t location, int32_t v) {
    // For a sampler v is a texture unit: 2 reads the texture bound with Texture::Bind(2).
    glUniform1i(location, v);
}

void ShaderProgram::SetUniformInt4(int32_t location, int32_t x, int32_t y, int32_t z, int32_t w) {
    glUniform4i(location, x, y, z, w);
}

void ShaderProgram::SetUniformFloat4(int32_t location, float x, float y, float z, float w) {
    glUniform4f(location, x, y, z, w);
}

}  // namespace velm
