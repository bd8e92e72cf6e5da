#include "render/shader.h"

#include <string>

#include "core/error_box.h"
#include "core/path_problem.h"
#include "host/script_files.h"
#include "render/gl.h"

namespace velm {

namespace {

// Hands the file's text to the shader and compiles it; true when it compiled.
// A file that cannot be read is not compiled at all (the compiler would only
// call its empty text a syntax error): `why` then says what is wrong with it.
bool CompileFrom(GLuint shader, const char* path, std::string* why) {
    size_t length = 0;
    char* text = ReadWholeFile(path, &length);
    if (!text) {
        *why = UnreadableCause(path);
        return false;
    }
    why->clear();
    const GLchar* source = text;
    const GLint size = static_cast<GLint>(length);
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
    std::string why;
    while (!CompileFrom(shader, path, &why)) {
        // The box waits for the user to fix (or put back) the file; one that
        // cannot wait (no display, no dialog) reports once and the broken
        // shader stays.
        bool waited;
        if (!why.empty()) {
            waited = ShowErrorBox("Shader Load Error", "Shader: cannot load '%s': %s", path, why.c_str());
        } else {
            char log[1024] = {0};
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            waited = ShowErrorBox("Shader Compile Error", "Shader '%s'\nCompile Error: %s", path, log);
        }
        if (!waited) break;
    }
    return shader;
}

Shader::~Shader() {
    if (m_glId) glDeleteShader(m_glId);
}

VertexShader::VertexShader(const std::string& path) : Shader(GL_VERTEX_SHADER, path) {}
FragShader::FragShader(const std::string& path) : Shader(GL_FRAGMENT_SHADER, path) {}

}  // namespace velm
