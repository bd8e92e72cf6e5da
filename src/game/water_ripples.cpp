#include "game/water_ripples.h"

#include <cstdio>
#include <utility>

#include "host/virtual_machine.h"
#include "platform/window.h"
#include "render/gl.h"
#include "render/primitives.h"
#include "render/renderer.h"
#include "render/shader.h"

namespace velm {

namespace {

// Only the first object on a driver that cannot run the simulation says so.
bool g_reportedUnsupported = false;

// On the active unit's texture. The step reads texel centres, which linear
// filtering blurs a little (drivers weigh neighbours in fixed point), and the
// blur would leak ahead of the wave front; scripts still see the states
// linearly filtered.
void SetFilter(GLint filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void SetEnabled(uint32_t cap, bool on) {
    if (g_renderer)
        g_renderer->SetEnabled(cap, on);
    else if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void BindFramebuffer(uint32_t id) {
    if (g_renderer)
        g_renderer->BindFramebuffer(id);
    else
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, id);
}

}  // namespace

WaterRipples::WaterRipples(float scale) : m_scale(scale) {
    m_current = 0;
    const int32_t width = g_window ? g_window->m_width : 0;
    const int32_t height = g_window ? static_cast<int32_t>(m_scale * static_cast<float>(g_window->m_height)) : 0;

    // One spare row's worth: every value is the same, so the rows' unpack
    // alignment does not matter as long as the buffer covers it.
    const std::vector<uint16_t> zeros(
        width > 0 && height > 0 ? static_cast<size_t>(width + 2) * static_cast<size_t>(height) : 0, 0);
    // Without float textures the states are flat 8-bit ones: GetTex still
    // gives the script a texture, and the one line below says why the water
    // stays flat, rather than a failed creation for every texture.
    const std::string noFloats = NoFloatTextures();
    for (StrongHandle<Texture>& state : m_states) {
        if (noFloats.empty()) {
            state = Texture::CreateEmpty(width, height, GL_ALPHA16F_ARB, GL_ALPHA, GL_HALF_FLOAT_ARB);
            if (state->m_width > 0) state->UpdateSubImage(zeros.data(), width, height, 0, 0);
        } else {
            state = Texture::CreateEmpty(width, height, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE);
        }
    }

    m_fbo = new Fbo(width, height);
    m_fbo->SetColorTex(m_states[2].Get());

    m_program = new ShaderProgram();
    m_program->AttachVertexShader(new Shader(GL_VERTEX_SHADER, kVertexProgram));
    m_program->AttachFragShader(new Shader(GL_FRAGMENT_SHADER, kFragmentProgram));
    m_program->Link();
    m_prevTexLocation = glGetUniformLocation(m_program->m_glId, "prevTex");
    m_currTexLocation = glGetUniformLocation(m_program->m_glId, "currTex");
    m_miscLocation = glGetUniformLocation(m_program->m_glId, "Misc");

    const std::string why = Unsupported();
    m_supported = why.empty();
    if (!m_supported && !g_reportedUnsupported) {
        g_reportedUnsupported = true;
        ConsoleNotice("WaterRipples: %s; the water stays flat", why.c_str());
    }
}

std::string WaterRipples::NoFloatTextures() {
    if (!GLEW_ARB_texture_float && !GLEW_VERSION_3_0) return "the driver has no float textures (ARB_texture_float)";
    if (!GLEW_ARB_half_float_pixel && !GLEW_VERSION_3_0)
        return "the driver has no half-float pixel data (ARB_half_float_pixel)";
    return "";
}

std::string WaterRipples::Unsupported() const {
    const std::string noFloats = NoFloatTextures();
    if (!noFloats.empty()) return noFloats;
    if (m_states[2]->m_width == 0) return "the driver cannot make the half-float state textures";
    BindFramebuffer(m_fbo->m_fboId);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    BindFramebuffer(0);
    glGetError();
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        char text[128];
        std::snprintf(text, sizeof text, "the driver cannot render into half-float textures (framebuffer status 0x%04x)",
                      static_cast<unsigned>(status));
        return text;
    }
    return "";
}

void WaterRipples::Draw() {
    SetEnabled(GL_BLEND, false);
    if (!m_supported) return;
    const int32_t c = m_current;
    Texture* current = m_states[c].Get();
    Texture* previous = m_states[1 - c].Get();

    m_fbo->Begin();
    m_program->Begin();
    previous->Bind(0);
    SetFilter(GL_NEAREST);
    current->Bind(1);
    SetFilter(GL_NEAREST);
    m_program->SetUniformInt(m_prevTexLocation, 0);
    m_program->SetUniformInt(m_currTexLocation, 1);
    m_program->SetUniformFloat4(m_miscLocation, 1.0f / static_cast<float>(current->m_width),
                                1.0f / static_cast<float>(current->m_height), 0.0f, 0.0f);
    DrawScreenUV();
    // Unit 1 first, so unit 0 is the active one afterwards.
    SetFilter(GL_LINEAR);
    current->Unbind();
    glActiveTexture(GL_TEXTURE0);
    SetFilter(GL_LINEAR);
    previous->Unbind();
    m_program->End();
    m_fbo->End();

    // The state just rendered becomes the newest input; the oldest is the
    // next target.
    std::swap(m_states[c], m_states[2]);
    m_fbo->SetColorTex(m_states[2].Get());
    m_current = 1 - c;
}

void WaterRipples::Touch(Vec2 position, float size) {
    if (!m_supported) return;  // the water stays flat
    Texture* target = NewestTex();
    const int32_t w = static_cast<int32_t>(2.0f * size);
    const int32_t h = static_cast<int32_t>(size);
    const int32_t left = static_cast<int32_t>(position.x) - w / 2;
    const int32_t bottom = static_cast<int32_t>(position.y) - h / 2;
    if (w <= 0 || h <= 0) return;
    if (!(left > 0 && bottom > 0 && left + w <= target->m_width && bottom + h <= target->m_height)) return;
    // As for the zeros: one value throughout, with room for padded rows.
    const size_t needed = static_cast<size_t>(w + 2) * static_cast<size_t>(h);
    if (m_stamp.size() < needed) m_stamp.assign(needed, kTouchHeight);
    target->UpdateSubImage(m_stamp.data(), w, h, left, bottom);
}

size_t WaterRipples::NativeBytes() const {
    // The depth buffer alone: the Fbo's colour texture is one of the states.
    size_t bytes = 0;
    if (m_fbo && m_fbo->m_refCount == 1 && m_fbo->m_depthId)
        bytes += static_cast<size_t>(m_fbo->m_width) * static_cast<size_t>(m_fbo->m_height) * 4;
    for (const StrongHandle<Texture>& state : m_states) {
        if (!state || state->m_glId == 0) continue;
        const int32_t ours = 1 + (m_fbo && m_fbo->m_colorTex.Get() == state.Get() ? 1 : 0);
        // One half float a texel.
        if (state->m_refCount == ours)
            bytes += static_cast<size_t>(state->m_width) * static_cast<size_t>(state->m_height) * 2;
    }
    return bytes;
}

}  // namespace velm
