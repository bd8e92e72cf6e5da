#include "render/fbo.h"

#include "platform/window.h"
#include "render/gl.h"
#include "render/renderer.h"

namespace velm {

Fbo::Fbo(int32_t width, int32_t height) : m_width(width), m_height(height) {
    // A size no texture can have gets no depth storage either; the colour
    // texture reports it, and the buffer claims no size.
    const bool fits = Texture::SizeFits(width, height);
    glGenRenderbuffersEXT(1, &m_depthId);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_depthId);
    if (fits) glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    glGetError();

    m_colorTex = Texture::CreateEmpty(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    if (m_colorTex->m_width == 0) m_width = m_height = 0;

    glGenFramebuffersEXT(1, &m_fboId);
    g_renderer->BindFramebuffer(m_fboId);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, m_colorTex->m_glId, 0);
    if (m_depthId != 0)
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, m_depthId);
    // An incomplete framebuffer is left to GL: the status is asked, not acted on.
    glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    g_renderer->BindFramebuffer(0);
    glGetError();
}

Fbo::~Fbo() {
    if (m_fboId != 0) glDeleteFramebuffersEXT(1, &m_fboId);
    if (m_depthId != 0) glDeleteRenderbuffersEXT(1, &m_depthId);
    m_colorTex.Reset();
}

size_t Fbo::NativeBytes() const {
    // The depth buffer has storage only at a size that fits, kept in m_width x m_height.
    size_t bytes = m_depthId ? static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4 : 0;
    if (m_colorTex && m_colorTex->m_refCount == 1) bytes += m_colorTex->NativeBytes();
    return bytes;
}

void Fbo::WindowViewport() {
    if (g_window) g_renderer->SetViewport(0, 0, g_window->m_width, g_window->m_height);
}

void Fbo::Begin() {
    g_renderer->BindFramebuffer(m_fboId);
    m_bound = true;
    g_renderer->SetViewport(0, 0, m_colorTex->m_width, m_colorTex->m_height);
}

void Fbo::End() {
    g_renderer->BindFramebuffer(0);
    m_bound = false;
    WindowViewport();
}

void Fbo::SetColorTex(Texture* texture) {
    if (texture != m_colorTex.Get()) m_colorTex = texture;
    g_renderer->BindFramebuffer(m_fboId);
    m_bound = true;
    g_renderer->SetViewport(0, 0, texture->m_width, texture->m_height);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture->m_glId, 0);
    g_renderer->BindFramebuffer(0);
    m_bound = false;
    WindowViewport();
}

}  // namespace velm
