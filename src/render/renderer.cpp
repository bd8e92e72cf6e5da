#include "render/renderer.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cstdio>

#include "platform/window.h"
#include "render/gl.h"

namespace velm {

Renderer* g_renderer = nullptr;

Renderer::Renderer(const Settings& settings) {
    m_checkGLErrors = settings.window.glCheckError;
    StartLibraries();
}

void Renderer::StartLibraries() {
    // Failures are not checked here: the units that use an entry point
    // assume it is there (llvmpipe and every desktop driver provide them).
    glewInit();
    ilInit();
    iluInit();
}

void Renderer::BeginDefaultShader() {
    m_defaultShaderActive = true;
    glUseProgram(0);
}

void Renderer::EndDefaultShader() { m_defaultShaderActive = false; }

void Renderer::HandleErrorDraw() {
    glGetError();
    std::printf("ERROR detected: HandleErrorDraw()\n");
    std::fflush(stdout);
    if (m_defaultShaderActive || m_currentProgram) {
        m_currentProgram.Reset();
        glUseProgram(0);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The vertex array stays as it was: only the optional arrays go.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (g_window) glViewport(0, 0, g_window->m_width, g_window->m_height);
}

bool Renderer::PollGLErrors() {
    if (!m_checkGLErrors) return false;
    glGetError();
    return true;
}

std::string Renderer::Description() const {
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? reinterpret_cast<const char*>(s) : "";
    };
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "OpenGL version %s\n\tShading model: %s\n\tVendor: %s\n\tRenderer: %s\n",
                  text(GL_VERSION), text(GL_SHADING_LANGUAGE_VERSION), text(GL_VENDOR), text(GL_RENDERER));
    return buffer;
}

Renderer* CreateRenderer(const Settings& settings) {
    if (!g_renderer) g_renderer = new Renderer(settings);
    return g_renderer;
}

}  // namespace velm
