/*
 * Starts the graphics libraries and keeps a written record of the OpenGL state that is set through
 * this class. Each setter makes its GL call and then updates m_state; a copy of that record can
 * later be given to RestoreState, which sends only the differences back through the same setters.
 * The programs and the framebuffer follow the same path, and a strong handle keeps the program in
 * use alive. After a script error, HandleErrorDraw returns the main bindings to their defaults.
 * The window's GL context must exist before CreateRenderer is called, and m_failure must be
 * checked before drawing.
 */
#include "render/renderer.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cstdio>

#include "platform/window.h"
#include "render/gl.h"

namespace velm {

Renderer* g_renderer = nullptr;

Renderer::Renderer(const Settings& settings) {
    // A failed start throws nothing: the object is still built, and a non-empty m_failure is the
    // only sign.
    m_checkGLErrors = settings.window.glCheckError;
    StartLibraries();
}

std::string Renderer::MissingEntryPoints(const EntryPoint* list, size_t count) {
    std::string missing;
    for (size_t i = 0; i < count; ++i) {
        if (list[i].address) continue;
        // The separator is added only once a name is present, so null entries b and d in a list of
        // a, b, c, d give "b, d".
        if (!missing.empty()) missing += ", ";
        missing += list[i].name;
    }
    return missing;
}

std::string Renderer::MissingEntryPoints() {
    // Every entry point beyond OpenGL 1.1 that render code calls: GLEW leaves
    // the ones the driver lacks null, and calling one would crash.
    const EntryPoint used[] = {
        {"glActiveTexture", reinterpret_cast<const void*>(glActiveTexture)},
        {"glAttachShader", reinterpret_cast<const void*>(glAttachShader)},
        {"glBindBuffer", reinterpret_cast<const void*>(glBindBuffer)},
        {"glBindFramebufferEXT", reinterpret_cast<const void*>(glBindFramebufferEXT)},
        {"glBindRenderbufferEXT", reinterpret_cast<const void*>(glBindRenderbufferEXT)},
        {"glBlendEquation", reinterpret_cast<const void*>(glBlendEquation)},
        {"glBufferData", reinterpret_cast<const void*>(glBufferData)},
        {"glBufferSubData", reinterpret_cast<const void*>(glBufferSubData)},
        {"glCheckFramebufferStatusEXT", reinterpret_cast<const void*>(glCheckFramebufferStatusEXT)},
        {"glClientActiveTexture", reinterpret_cast<const void*>(glClientActiveTexture)},
        {"glCompileShader", reinterpret_cast<const void*>(glCompileShader)},
        {"glCreateProgram", reinterpret_cast<const void*>(glCreateProgram)},
        {"glCreateShader", reinterpret_cast<const void*>(glCreateShader)},
        {"glDeleteBuffers", reinterpret_cast<const void*>(glDeleteBuffers)},
        {"glDeleteFramebuffersEXT", reinterpret_cast<const void*>(glDeleteFramebuffersEXT)},
        {"glDeleteProgram", reinterpret_cast<const void*>(glDeleteProgram)},
        {"glDeleteRenderbuffersEXT", reinterpret_cast<const void*>(glDeleteRenderbuffersEXT)},
        {"glDeleteShader", reinterpret_cast<const void*>(glDeleteShader)},
        {"glDetachShader", reinterpret_cast<const void*>(glDetachShader)},
        {"glFramebufferRenderbufferEXT", reinterpret_cast<const void*>(glFramebufferRenderbufferEXT)},
        {"glFramebufferTexture2DEXT", reinterpret_cast<const void*>(glFramebufferTexture2DEXT)},
        {"glGenBuffers", reinterpret_cast<const void*>(glGenBuffers)},
        {"glGenFramebuffersEXT", reinterpret_cast<const void*>(glGenFramebuffersEXT)},
        {"glGenRenderbuffersEXT", reinterpret_cast<const void*>(glGenRenderbuffersEXT)},
        {"glGetActiveUniform", reinterpret_cast<const void*>(glGetActiveUniform)},
        {"glGetProgramiv", reinterpret_cast<const void*>(glGetProgramiv)},
        {"glGetShaderInfoLog", reinterpret_cast<const void*>(glGetShaderInfoLog)},
        {"glGetShaderiv", reinterpret_cast<const void*>(glGetShaderiv)},
        {"glGetUniformLocation", reinterpret_cast<const void*>(glGetUniformLocation)},
        {"glIsBuffer", reinterpret_cast<const void*>(glIsBuffer)},
        {"glIsFramebufferEXT", reinterpret_cast<const void*>(glIsFramebufferEXT)},
        {"glIsProgram", reinterpret_cast<const void*>(glIsProgram)},
        {"glIsRenderbufferEXT", reinterpret_cast<const void*>(glIsRenderbufferEXT)},
        {"glIsShader", reinterpret_cast<const void*>(glIsShader)},
        {"glLinkProgram", reinterpret_cast<const void*>(glLinkProgram)},
        {"glRenderbufferStorageEXT", reinterpret_cast<const void*>(glRenderbufferStorageEXT)},
        {"glShaderSource", reinterpret_cast<const void*>(glShaderSource)},
        {"glUniform1i", reinterpret_cast<const void*>(glUniform1i)},
        {"glUniform4f", reinterpret_cast<const void*>(glUniform4f)},
        {"glUniform4i", reinterpret_cast<const void*>(glUniform4i)},
        {"glUseProgram", reinterpret_cast<const void*>(glUseProgram)},
    };
    // The count comes from the array itself, so adding a row needs no other change.
    return MissingEntryPoints(used, sizeof used / sizeof used[0]);
}

void Renderer::StartLibraries() {
    // Without a context GLEW finds nothing; a missing entry point would crash
    // the first unit that calls it, so the engine refuses to go on instead.
    const GLenum glew = glewInit();
    // Both early returns leave DevIL unstarted and the viewport and scissor records unread.
    if (glew != GLEW_OK) {
        m_failure = std::string("Cannot start GLEW: ") + reinterpret_cast<const char*>(glewGetErrorString(glew));
        return;
    }
    const std::string missing = MissingEntryPoints();
    if (!missing.empty()) {
        m_failure = "The OpenGL driver lacks entry points the engine needs: " + missing;
        return;
    }
    // ILU works on top of IL, so IL has to be initialised first.
    ilInit();
    iluInit();
    // The window set the viewport before the renderer existed; the scissor
    // box starts as the window's size too.
    glGetIntegerv(GL_VIEWPORT, m_state.m_viewport);
    glGetIntegerv(GL_SCISSOR_BOX, m_state.m_scissor);
}

// Drops GL's program but leaves the m_currentProgram handle as it is; only EndProgram,
// BeginProgram and the error path change that.
void Renderer::BeginDefaultShader() {
    m_defaultShaderActive = true;
    UseProgram(0);
}

void Renderer::EndDefaultShader() { m_defaultShaderActive = false; }

void Renderer::HandleErrorDraw() {
    // The returned code is thrown away; the call is made for its side effect of clearing a
    // recorded error flag.
    glGetError();
    std::printf("ERROR detected: HandleErrorDraw()\n");
    std::fflush(stdout);
    if (m_defaultShaderActive || m_currentProgram) {
        m_currentProgram.Reset();
        UseProgram(0);
    }
    // The window's own framebuffer is bound again before the viewport is set to the window's size,
    // so an error inside an off-screen pass does not leave later drawing aimed at its target.
    BindFramebuffer(0);
    // While a buffer is bound, GL reads array pointers as offsets into it. Unbinding both lets
    // later draws from client memory work. These bindings are not part of the state record.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The vertex array stays as it was: only the optional arrays go.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    // Without a window there is no size to return to, and the viewport stays as it was. The setter
    // is used so that the record agrees with GL.
    if (g_window) SetViewport(0, 0, g_window->m_width, g_window->m_height);
}

// The program must not be null, since its id is read at once. GL switches to the new program
// before the handle releases the old one, so the old one is no longer in use when its reference
// goes.
void Renderer::BeginProgram(ShaderProgram* program) {
    UseProgram(program->m_glId);
    // Holding a reference keeps the program alive while GL uses it.
    m_currentProgram = program;
}

// GL lets go of the program before the handle does, because dropping the last reference may
// destroy it.
void Renderer::EndProgram() {
    UseProgram(0);
    m_currentProgram.Reset();
}

// This and the setters below are the only way a change reaches the record. A direct glViewport
// elsewhere would leave m_state out of date, and RestoreState could then see no difference and
// skip the call.
void Renderer::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    glViewport(x, y, width, height);
    m_state.m_viewport[0] = x, m_state.m_viewport[1] = y;
    m_state.m_viewport[2] = width, m_state.m_viewport[3] = height;
}

void Renderer::SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    glScissor(x, y, width, height);
    m_state.m_scissor[0] = x, m_state.m_scissor[1] = y;
    m_state.m_scissor[2] = width, m_state.m_scissor[3] = height;
}

void Renderer::SetClearColor(float r, float g, float b, float a) {
    glClearColor(r, g, b, a);
    m_state.m_clearColor[0] = r, m_state.m_clearColor[1] = g;
    m_state.m_clearColor[2] = b, m_state.m_clearColor[3] = a;
}

void Renderer::SetClearDepth(float depth) {
    // GL clamps the depth to 0..1, while the record keeps the number as it was passed.
    glClearDepth(depth);
    m_state.m_clearDepth = depth;
}

void Renderer::SetLineWidth(float width) {
    glLineWidth(width);
    m_state.m_lineWidth = width;
}

void Renderer::SetPointSize(float size) {
    glPointSize(size);
    m_state.m_pointSize = size;
}

void Renderer::SetBlendFunc(uint32_t src, uint32_t dst) {
    glBlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(dst));
    m_state.m_blendSrc = src;
    m_state.m_blendDst = dst;
}

void Renderer::SetBlendEquation(uint32_t equation) {
    glBlendEquation(static_cast<GLenum>(equation));
    m_state.m_blendEquation = equation;
}

void Renderer::SetPolygonMode(uint32_t face, uint32_t mode) {
    glPolygonMode(static_cast<GLenum>(face), static_cast<GLenum>(mode));
    // The record holds a single face and mode pair, the latest one set.
    m_state.m_polygonFace = face;
    m_state.m_polygonMode = mode;
}

void Renderer::SetDepthMask(bool on) {
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    m_state.m_depthMask = on;
}

void Renderer::SetCullFace(uint32_t face) {
    glCullFace(static_cast<GLenum>(face));
    m_state.m_cullFace = face;
}

// Capabilities are kept as a list of pairs and not as fixed fields, so any GL capability can be
// recorded without a change here. Each has at most one entry: enabling the depth test and then
// disabling it leaves one pair with false.
void Renderer::SetEnabled(uint32_t cap, bool on) {
    if (on)
        glEnable(static_cast<GLenum>(cap));
    else
        glDisable(static_cast<GLenum>(cap));
    for (auto& s : m_state.m_switched) {
        if (s.first == cap) {
            s.second = on;
            // Returning here is what keeps a second entry for the same capability from being
            // appended below.
            return;
        }
    }
    m_state.m_switched.emplace_back(cap, on);
}

void Renderer::UseProgram(uint32_t program) {
    glUseProgram(program);
    m_state.m_program = program;
}

void Renderer::BindFramebuffer(uint32_t framebuffer) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    m_state.m_framebuffer = framebuffer;
}

void Renderer::RestoreState(const GraphicsState& saved) {
    // The setters called below write to m_state, so a copy is taken first. The comparisons and the
    // loop over m_switched then work on the state as it was on entry, whatever the setters change
    // meanwhile.
    const GraphicsState now = m_state;
    auto differ = [](const auto& a, const auto& b, int n) {
        for (int i = 0; i < n; ++i)
            if (a[i] != b[i]) return true;
        return false;
    };
    if (differ(now.m_viewport, saved.m_viewport, 4))
        SetViewport(saved.m_viewport[0], saved.m_viewport[1], saved.m_viewport[2], saved.m_viewport[3]);
    if (differ(now.m_scissor, saved.m_scissor, 4))
        SetScissor(saved.m_scissor[0], saved.m_scissor[1], saved.m_scissor[2], saved.m_scissor[3]);
    if (differ(now.m_clearColor, saved.m_clearColor, 4))
        SetClearColor(saved.m_clearColor[0], saved.m_clearColor[1], saved.m_clearColor[2], saved.m_clearColor[3]);
    if (now.m_clearDepth != saved.m_clearDepth) SetClearDepth(saved.m_clearDepth);
    if (now.m_lineWidth != saved.m_lineWidth) SetLineWidth(saved.m_lineWidth);
    if (now.m_pointSize != saved.m_pointSize) SetPointSize(saved.m_pointSize);
    // One GL call sets both factors, so a change in either sends the pair. The polygon face and
    // mode are handled the same way.
    if (now.m_blendSrc != saved.m_blendSrc || now.m_blendDst != saved.m_blendDst)
        SetBlendFunc(saved.m_blendSrc, saved.m_blendDst);
    if (now.m_blendEquation != saved.m_blendEquation) SetBlendEquation(saved.m_blendEquation);
    if (now.m_polygonFace != saved.m_polygonFace || now.m_polygonMode != saved.m_polygonMode)
        SetPolygonMode(saved.m_polygonFace, saved.m_polygonMode);
    if (now.m_depthMask != saved.m_depthMask) SetDepthMask(saved.m_depthMask);
    if (now.m_cullFace != saved.m_cullFace) SetCullFace(saved.m_cullFace);
    // Capabilities switched since the save go back to their saved setting
    // (GL's default when the save had not switched them).
    for (const auto& s : now.m_switched) {
        const bool want = saved.IsEnabled(s.first);
        // A capability that already has the wanted setting costs no GL call.
        if (s.second != want) SetEnabled(s.first, want);
    }
    // Only GL's program number and its record are put back. The m_currentProgram handle and the
    // default shader flag keep their present values.
    if (now.m_program != saved.m_program) UseProgram(saved.m_program);
    if (now.m_framebuffer != saved.m_framebuffer) BindFramebuffer(saved.m_framebuffer);
    // The record of switched capabilities is the saved one again.
    m_state.m_switched = saved.m_switched;
}

bool Renderer::PollGLErrors() {
    if (!m_checkGLErrors) return false;
    // The code that was read is discarded, so true tells the caller that the check ran, not that
    // an error was found.
    glGetError();
    return true;
}

std::string Renderer::Description() const {
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        // glGetString returns null on failure, for example without a context, and null must not
        // reach %s; an empty string takes its place.
        return s ? reinterpret_cast<const char*>(s) : "";
    };
    char buffer[256];
    // snprintf cuts an overlong text and still terminates it, so long driver strings lose their
    // tail without overrunning the buffer.
    std::snprintf(buffer, sizeof buffer, "OpenGL version %s\n\tShading model: %s\n\tVendor: %s\n\tRenderer: %s\n",
                  text(GL_VERSION), text(GL_SHADING_LANGUAGE_VERSION), text(GL_VENDOR), text(GL_RENDERER));
    return buffer;
}

Renderer* CreateRenderer(const Settings& settings) {
    // Later calls return the existing renderer and ignore their settings, although the default
    // argument is still evaluated each time. g_renderer is assigned only after the constructor
    // returns, so code running inside the constructor still sees null. There is no locking, so the
    // first call must not race with another.
    if (!g_renderer) g_renderer = new Renderer(settings);
    return g_renderer;
}

}  // namespace velm
