#pragma once
// One compiled GLSL shader (vertex or fragment) made from a source file.
// A failed compile does not fail: the compiler's log goes to the error box
// and the file is compiled again once the box is closed, so it can be fixed
// while the engine waits.
#include <cstdint>
#include <string>

#include "core/handle.h"

namespace velm {

// Compiles the file at path into a new GL shader of `kind`
// (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) and returns its name. A file that
// cannot be read (missing, a folder, no permission) is not compiled: a
// "Shader Load Error" box names the file and the cause, and a box that waits
// reads the file again once it is closed, as for a compile error.
uint32_t CompileShader(uint32_t kind, const char* path);

class Shader : public HandledObj<Shader> {
public:
    Shader(uint32_t kind, const std::string& path) : m_glId(CompileShader(kind, path.c_str())), m_path(path) {}
    // Virtual: scripts hold the two kinds as types of their own.
    virtual ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    uint32_t m_glId = 0;
    std::string m_path;
};

// The two kinds as scripts see them ("VertexShader", "FragShader").
class VertexShader : public Shader {
public:
    explicit VertexShader(const std::string& path);
};

class FragShader : public Shader {
public:
    explicit FragShader(const std::string& path);
};

}  // namespace velm
