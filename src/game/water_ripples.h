#pragma once
// A ripple simulation that lives on the graphics card: three half-float
// textures hold successive states of a water height field, and each Draw
// renders the next state from the two latest into the third through an Fbo
// and the ripple program, then rotates the three. Touch stamps a
// disturbance into the newest state; GetTex hands scripts a state to shade
// or distort their water with. The textures are the window's width and its
// height times the scale given at construction.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/handle.h"
#include "render/fbo.h"
#include "render/shader_program.h"
#include "render/texture.h"
#include "render/vec.h"

namespace velm {

class WaterRipples : public HandledObj<WaterRipples> {
public:
    static constexpr const char* kVertexProgram = "common/shader/fboDefault.vp";
    static constexpr const char* kFragmentProgram = "game/shoal/shader/waterRipples.fp";
    // A touch writes this height, 1.0 as a half float.
    static constexpr uint16_t kTouchHeight = 0x3C00;

    // Flat state textures of the window's size (height times scale), the
    // Fbo and the program. Needs the window and a GL context. A driver
    // without half-float textures or render targets gets one console line
    // (the first time only); such an object then never steps.
    explicit WaterRipples(float scale);

    // One simulation step. Leaves blending and the depth test off, the
    // window as the target with its full viewport, and no program in use.
    void Draw();
    // A (2 size) x size block of height 1.0 centred on position (texels)
    // into the newest state; ignored unless wholly inside and clear of the
    // left and bottom edges.
    void Touch(Vec2 position, float size);
    // The state the next step reads as "currTex": the one before the newest.
    Texture* CurrentTex() const { return m_states[m_current].Get(); }
    // The newest state, the one Touch writes to.
    Texture* NewestTex() const { return m_states[1 - m_current].Get(); }

    // The three states and the Fbo's depth buffer, those nobody else holds;
    // scripts' collector counts them.
    size_t NativeBytes() const;

    // Whether this driver runs the simulation (half-float textures that can
    // be rendered to).
    bool m_supported = false;
    StrongHandle<Fbo> m_fbo;
    StrongHandle<Texture> m_states[3];
    StrongHandle<ShaderProgram> m_program;
    float m_scale = 1.0f;
    int32_t m_current = 0;
    int32_t m_prevTexLocation = -1;
    int32_t m_currTexLocation = -1;
    int32_t m_miscLocation = -1;

private:
    // Why the driver cannot run the simulation; empty when it can.
    std::string Unsupported() const;
    // Why this driver has no half-float textures at all, or "".
    static std::string NoFloatTextures();

    // The block Touch uploads, kept so touching does not allocate.
    std::vector<uint16_t> m_stamp;
};

}  // namespace velm
