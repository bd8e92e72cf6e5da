#pragma once
// One GL 2D texture: loaded from an image file through the texture cache, or
// created empty at a size (render-target colour buffers, canvases filled
// with sub-image updates).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/handle.h"

namespace velm {

class Texture : public HandledObj<Texture> {
public:
    // A new, uncached texture of the given size with no data; clamped and
    // linearly filtered. The caller takes the first reference. A size
    // outside 1 to MaxSize(), or one GL has no memory for, gives a console
    // line and a texture of size 0 x 0 with no storage.
    static Texture* CreateEmpty(int32_t width, int32_t height, uint32_t internalFormat,
                                uint32_t format, uint32_t type);

    // GL_MAX_TEXTURE_SIZE of the context.
    static int32_t MaxSize();
    static bool SizeFits(int32_t width, int32_t height);

    // Deletes the GL texture and, when cached, its cache entry.
    ~Texture();

    // Uploads the image at path (through DevIL) into a new GL texture.
    // A missing or unreadable file is not reported; the texture is then
    // an empty 0 x 0 one.
    void LoadFromFile(const std::string& path);

    // Replaces a rectangle of level 0 with pixels in m_format and m_type.
    void UpdateSubImage(const void* pixels, int32_t width, int32_t height, int32_t x, int32_t y);

    // Makes unit active, enables texturing there and binds this texture.
    void Bind(int32_t unit);
    // On the unit of the last Bind (which stays active): disables texturing
    // and unbinds. Without a Bind it acts on the active unit.
    void Unbind();
    // Asks GL to build mipmaps for the texture bound on the active unit.
    void GenMipMaps();

    // The GL memory of level 0, at four bytes a texel (what drivers keep for
    // RGB and RGBA alike); scripts' collector counts it.
    size_t NativeBytes() const;

    bool m_cached = false;
    uint32_t m_internalFormat = 0;
    uint32_t m_format = 0;
    uint32_t m_type = 0;
    std::string m_filename;
    uint32_t m_glId = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_boundUnit = -1;

private:
    friend class TextureCache;
    Texture() = default;
};

}  // namespace velm
