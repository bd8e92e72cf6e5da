#pragma once
// Process-wide draw state that must survive between script calls, and the
// start-up of the libraries the rest of rendering depends on (GLEW, DevIL).
#include <string>

#include "core/handle.h"
#include "core/settings.h"
#include "render/shader_program.h"

namespace velm {

class Renderer {
public:
    // Takes "GLCheckError" from the settings, then starts GLEW and DevIL.
    // Needs the window's GL context to exist.
    explicit Renderer(const Settings& settings);

    // Fixed-function drawing starts: no program stays current.
    void BeginDefaultShader();
    // Only clears the flag; no GL state changes and no program is restored.
    void EndDefaultShader();

    // Puts the GL state back in order after a script error in the render pass:
    // program, framebuffer, buffer bindings, client arrays and viewport.
    void HandleErrorDraw();

    // Once per frame: clears GL's error state when "GLCheckError" is set.
    // Returns true when glGetError was called.
    bool PollGLErrors();

    // "OpenGL version ...\n\tShading model: ...\n\tVendor: ...\n\tRenderer: ...\n",
    // at most 255 characters; the console prints it once when it starts.
    std::string Description() const;

    bool m_defaultShaderActive = false;
    StrongHandle<ShaderProgram> m_currentProgram;
    bool m_checkGLErrors = false;

private:
    void StartLibraries();
};

extern Renderer* g_renderer;
// Creates the renderer unless it exists (tests leave the settings to the
// file). It is never destroyed: it lives until the process ends.
Renderer* CreateRenderer(const Settings& settings = Settings::Load());

}  // namespace velm
