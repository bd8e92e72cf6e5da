#pragma once
// A GLSL program with at most one vertex and one fragment shader, made
// current between Begin and End (the renderer holds it meanwhile), with the
// uniform setters scripts use and a description of its active uniforms.
#include <cstdint>
#include <string>
#include <vector>

#include "core/handle.h"
#include "render/shader.h"

namespace velm {

class ShaderProgram : public HandledObj<ShaderProgram> {
public:
    // A new, empty GL program.
    ShaderProgram();
    // Takes ownership of an already linked GL program.
    explicit ShaderProgram(uint32_t glId) : m_glId(glId) {}
    // Detaches the shaders Link attached, deletes the program, then lets the
    // shaders go.
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // glUseProgram(this) and becomes the renderer's current program.
    void Begin();
    // glUseProgram(0) and drops the renderer's reference, whichever program
    // it holds.
    void End();

    // Only the references change; Link attaches.
    void AttachVertexShader(Shader* shader) { m_vertexShader = shader; }
    void AttachFragShader(Shader* shader) { m_fragShader = shader; }
    // Attaches the fragment, then the vertex shader (those set) and links.
    // Shaders an earlier Link attached that the program no longer holds are
    // detached first. A failed link prints the link log once on the console;
    // using a badly linked program is then GL's affair.
    void Link();

    // An active uniform the scripts have a setter for: its location and
    // code (0 sampler 2D, 1 ivec4, 2 vec4).
    struct Uniform {
        std::string name;
        int32_t location;
        int32_t code;
    };
    // The active uniforms in GL's order; others are named on standard output
    // ("... type unrecognized!") and left out.
    std::vector<Uniform> Uniforms() const;

    // Set a uniform at a location Uniforms gave. As GL's own setters they act
    // on the program in use, which scripts make this one with Begin; a
    // location of -1 (a name the program does not have) sets nothing.
    void SetUniformInt(int32_t location, int32_t v);
    void SetUniformInt4(int32_t location, int32_t x, int32_t y, int32_t z, int32_t w);
    void SetUniformFloat4(int32_t location, float x, float y, float z, float w);

    bool m_linked = false;
    bool m_inUse = false;
    StrongHandle<Shader> m_vertexShader;
    StrongHandle<Shader> m_fragShader;
    uint32_t m_glId = 0;
    // The GL shaders the last Link attached (0: none); they stay attached,
    // even after the program lets their Shader go, until a Link or the end.
    uint32_t m_attachedVertex = 0;
    uint32_t m_attachedFrag = 0;
};

}  // namespace velm
