#pragma once
// Shares textures loaded from files by their exact path string. The cache
// holds no reference: an entry lives exactly as long as its texture.
#include <map>
#include <string>

#include "core/handle.h"
#include "render/texture.h"

namespace velm {

class TextureCache {
public:
    // Textures still alive are told they are no longer listed.
    ~TextureCache();

    // The texture for path, loaded on first use. Paths are compared byte for
    // byte: "a.png" and "./a.png" are two textures.
    StrongHandle<Texture> Get(const std::string& path);

    // Called by a dying texture; only removes the entry if it is that texture.
    void Remove(const std::string& path, const Texture* texture);

    // Number of textures listed (tests, tools).
    size_t Size() const { return m_textures.size(); }

private:
    std::map<std::string, Texture*> m_textures;
};

extern TextureCache* g_textureCache;
// Creates the cache unless it exists.
TextureCache* CreateTextureCache();
void DestroyTextureCache();

}  // namespace velm
