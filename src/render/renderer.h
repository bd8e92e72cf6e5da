#pragma once
// Process-wide draw state that must survive between script calls, and the
// start-up of the libraries the rest of rendering depends on (GLEW, DevIL).
#include <cstddef>
#include <string>

#include "core/handle.h"
#include "core/settings.h"
#include "render/graphics_state.h"
#include "render/shader_program.h"

namespace velm {

class Renderer {
public:
    // Takes "GLCheckError" from the settings, then starts GLEW and DevIL.
    // Needs the window's GL context to exist. When GLEW fails or a GL entry
    // point the engine calls is missing, m_failure says which and nothing
    // may draw.
    explicit Renderer(const Settings& settings);

    // An entry point GLEW fills in, by name.
    struct EntryPoint {
        const char* name;
        const void* address;
    };
    // The names of the entry points in the list that are null, comma
    // separated; empty when all are there.
    static std::string MissingEntryPoints(const EntryPoint* list, size_t count);
    // The same over every extension entry point the engine calls.
    static std::string MissingEntryPoints();

    // Fixed-function drawing starts: no program stays current.
    void BeginDefaultShader();
    // Only clears the flag; no GL state changes and no program is restored.
    void EndDefaultShader();

    // A shader program's begin: GL uses it and the current-program slot holds
    // a reference to it (dropping the one held before).
    void BeginProgram(ShaderProgram* program);
    // A shader program's end: no program, and the slot lets go.
    void EndProgram();

    // Puts the GL state back in order after a script error in the render pass:
    // program, framebuffer, buffer bindings, client arrays and viewport.
    void HandleErrorDraw();

    // State setters: each makes its one GL call and writes it down in State().
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetClearColor(float r, float g, float b, float a);
    void SetClearDepth(float depth);
    void SetLineWidth(float width);
    void SetPointSize(float size);
    void SetBlendFunc(uint32_t src, uint32_t dst);
    void SetBlendEquation(uint32_t equation);
    void SetPolygonMode(uint32_t face, uint32_t mode);
    void SetDepthMask(bool on);
    void SetCullFace(uint32_t face);
    void SetEnabled(uint32_t cap, bool on);
    void UseProgram(uint32_t program);
    void BindFramebuffer(uint32_t framebuffer);

    // What was set through the setters; a copy is a saved state.
    const GraphicsState& State() const { return m_state; }
    // Puts back a saved state: every recorded setting that differs from it
    // goes through its setter again.
    void RestoreState(const GraphicsState& saved);

    // Once per frame: clears GL's error state when "GLCheckError" is set.
    // Returns true when glGetError was called.
    bool PollGLErrors();

    // "OpenGL version ...\n\tShading model: ...\n\tVendor: ...\n\tRenderer: ...\n",
    // at most 255 characters; the console prints it once when it starts.
    std::string Description() const;

    bool m_defaultShaderActive = false;
    StrongHandle<ShaderProgram> m_currentProgram;
    bool m_checkGLErrors = false;
    std::string m_failure;

private:
    void StartLibraries();

    GraphicsState m_state;
};

extern Renderer* g_renderer;
// Creates the renderer unless it exists (tests leave the settings to the
// file). It is never destroyed: it lives until the process ends.
Renderer* CreateRenderer(const Settings& settings = Settings::Load());

}  // namespace velm
