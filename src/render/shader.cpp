#include "render/shader.h"

#include "core/error_box.h"
#include "host/script_files.h"
#include "render/gl.h"

namespace velm {

namespace {

// Hands the file's text to the shader and compiles it; true when it compiled.
bool CompileFrom(GLuint shader, const char* path) {
    size_t length = 0;
    char* text = ReadWholeFile(path, &length);
    const GLchar* source = text ? text : "";
    const GLint size = text ? static_cast<GLint>(length) : 0;
    glShaderSource(shader, 1, &source, &size);
    delete[] text;
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok == GL_TRUE;
}

}  // namespace

uint32_t CompileShader(uint32_t kind, const char* path) {
    const GLuint shader = glCreateShader(static_cast<GLenum>(kind));
    while (!CompileFrom(shader, path)) {
        char log[1024] = {0};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        // The box waits for the user to fix the file; one that cannot wait
        // (no display, no dialog) reports once and the broken shader stays.
        if (!ShowErrorBox("Shader Compile Error", "Shader '%s'\nCompile Error: %s", path, log)) break;
    }
    return shader;
}

Shader::~Shader() {
    if (m_glId) glDeleteShader(m_glId);
}

VertexShader::VertexShader(const std::string& path) : Shader(GL_VERTEX_SHADER, path) {}
FragShader::FragShader(const std::string& path) : Shader(GL_FRAGMENT_SHADER, path) {}

}  // namespace velm
