/*
 * Keeps one live texture per path without owning it: Get lists what it loads under a raw pointer,
 * and a dying texture takes itself off through Remove while m_cached is set.
 */
#include "render/texture_cache.h"

#include "render/gl.h"

namespace velm {

TextureCache* g_textureCache = nullptr;

TextureCache::~TextureCache() {
    // A texture that outlives the cache must not reach back into it.
    for (auto& entry : m_textures)
        if (entry.second) entry.second->m_cached = false;
}

StrongHandle<Texture> TextureCache::Get(const std::string& path) {
    auto it = m_textures.find(path);
    if (it != m_textures.end() && it->second) return StrongHandle<Texture>(it->second);

    Texture* t = new Texture();
    t->m_cached = true;
    t->m_internalFormat = GL_RGBA8;
    t->m_format = GL_RGBA;
    t->m_type = GL_UNSIGNED_BYTE;
    // Takes the first reference before the load; the map entry below adds none, so the returned
    // handle is what keeps the texture alive.
    StrongHandle<Texture> ref(t);
    t->LoadFromFile(path);
    m_textures[path] = t;
    return ref;
}

void TextureCache::Remove(const std::string& path, const Texture* texture) {
    auto it = m_textures.find(path);
    if (it != m_textures.end() && it->second == texture) m_textures.erase(it);
}

TextureCache* CreateTextureCache() {
    if (!g_textureCache) g_textureCache = new TextureCache();
    return g_textureCache;
}

void DestroyTextureCache() {
    // Deleting null does nothing, so a second call is harmless.
    delete g_textureCache;
    g_textureCache = nullptr;
}

}  // namespace velm
