#pragma once
// The GL state that scripts and engine objects set, as last set through the
// renderer. The renderer's setters make exactly their one GL call every time
// (even for an unchanged value, so GL call sequences stay as they are and
// state changed behind the renderer's back is still overwritten) and write it
// down here, so render targets, shader programs and error recovery can save
// and restore what was set without reading GL back.
#include <cstdint>
#include <utility>
#include <vector>

namespace velm {

struct GraphicsState {
    // GL's initial state (the viewport and scissor box are the renderer's to read).
    GraphicsState();

    int32_t m_viewport[4] = {0, 0, 0, 0};
    int32_t m_scissor[4] = {0, 0, 0, 0};
    float m_clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_clearDepth = 1.0f;
    float m_lineWidth = 1.0f;
    float m_pointSize = 1.0f;
    uint32_t m_blendSrc;
    uint32_t m_blendDst;
    uint32_t m_blendEquation;
    uint32_t m_polygonFace;
    uint32_t m_polygonMode;
    bool m_depthMask = true;
    uint32_t m_cullFace;
    uint32_t m_program = 0;
    uint32_t m_framebuffer = 0;
    // Capabilities switched through the renderer, with their last setting, in
    // the order they were first switched. Others are at GL's defaults.
    // GL_TEXTURE_2D is per texture unit: textures and fonts switch it on
    // their own unit themselves, so it is not recorded here.
    std::vector<std::pair<uint32_t, bool>> m_switched;

    // The last setting of `cap` through the renderer, or GL's default.
    bool IsEnabled(uint32_t cap) const;
};

}  // namespace velm
