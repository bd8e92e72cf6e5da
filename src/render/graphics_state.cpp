#include "render/graphics_state.h"

#include "render/gl.h"

namespace velm {

GraphicsState::GraphicsState()
    : m_blendSrc(GL_ONE), m_blendDst(GL_ZERO), m_blendEquation(GL_FUNC_ADD), m_polygonFace(GL_FRONT_AND_BACK), m_polygonMode(GL_FILL),
      m_cullFace(GL_BACK) {}

bool GraphicsState::IsEnabled(uint32_t cap) const {
    for (const auto& s : m_switched)
        if (s.first == cap) return s.second;
    // Of the switchable capabilities, only these start enabled.
    return cap == GL_DITHER || cap == GL_MULTISAMPLE;
}

}  // namespace velm
