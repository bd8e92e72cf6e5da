#pragma once
// An off-screen render target: an EXT framebuffer object with a colour
// texture and a depth renderbuffer. Drawing between Begin and End lands in
// the colour texture, which can be drawn like any texture or swapped for
// another (ping-pong passes).
#include <cstddef>
#include <cstdint>

#include "core/handle.h"
#include "render/texture.h"

namespace velm {

class Fbo : public HandledObj<Fbo> {
public:
    // The depth renderbuffer, an empty RGBA8 colour texture and the
    // framebuffer joining them, all of width x height.
    Fbo(int32_t width, int32_t height);
    ~Fbo();
    Fbo(const Fbo&) = delete;
    Fbo& operator=(const Fbo&) = delete;

    // Drawing goes to the colour texture, with a viewport of its size.
    void Begin();
    // Back to the window: its framebuffer and its full viewport. Begin and
    // End do not nest.
    void End();
    // Attaches another colour texture. Leaves the window as the target, even
    // between Begin and End; the depth buffer keeps its construction size.
    void SetColorTex(Texture* texture);

    // The depth buffer, and the colour texture while no one else holds it
    // (a texture a script also holds counts as its own); scripts' collector
    // counts it.
    size_t NativeBytes() const;

    bool m_bound = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_fboId = 0;
    uint32_t m_depthId = 0;
    StrongHandle<Texture> m_colorTex;

private:
    void WindowViewport();
};

}  // namespace velm
