/*
 * Lets scripts make textures and ask about them. The type of the constructor's single argument
 * picks the route: a string goes through the shared cache, a Vec2 makes a new empty texture that
 * the cache never lists. The methods then forward to the Texture or push one of its fields.
 */
#include "render/texture_bind.h"

#include "host/bindings.h"
#include "render/gl.h"
#include "render/texture.h"
#include "render/texture_cache.h"
#include "render/vec.h"

namespace velm {

namespace {

int NewTexture(gmThread* t) {
    if (!gmCheckNumParams(t, 1)) return GM_EXCEPTION;
    if (t->ParamType(0) == GM_STRING) {
        const char* path;
        // A missing cache raises the same exception as a bad argument.
        if (!gmCheckString(t, 0, &path) || !g_textureCache) return GM_EXCEPTION;
        // The cache holds no reference, so this handle keeps a newly loaded texture alive until it
        // has been pushed. A file that does not load raises nothing: the script gets a 0 x 0
        // texture.
        StrongHandle<Texture> texture = g_textureCache->Get(path);
        PushEngineObject(t, texture.Get());
        return GM_OK;
    }
    if (t->ParamType(0) == GM_VEC2) {
        Vec2 size;
        if (!gmCheckV2(t, 0, &size)) return GM_EXCEPTION;
        // Saturated, not zeroed: a side beyond the int range is refused all
        // the same, and the refusal shows (near enough) the size asked for.
        Texture* texture = Texture::CreateEmpty(gmFloatToIntSaturating(size.x), gmFloatToIntSaturating(size.y),
                                                GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
        // CreateEmpty returns an object even for a refused size; Width and Height of 0 are how a
        // script can tell.
        PushEngineObject(t, texture);
        return GM_OK;
    }
    // Any other argument type ends here.
    return GM_EXCEPTION;
}

int Bind(gmThread* t, Texture* texture) {
    int unit;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &unit)) return GM_EXCEPTION;
    texture->Bind(unit);
    return GM_OK;
}

int Unbind(gmThread*, Texture* texture) {
    texture->Unbind();
    return GM_OK;
}

int Dimen(gmThread* t, Texture* texture) {
    // Floats hold whole numbers exactly up to 16777216, so no real texture side is rounded.
    t->PushV2(static_cast<float>(texture->m_width), static_cast<float>(texture->m_height));
    return GM_OK;
}

int Width(gmThread* t, Texture* texture) {
    t->PushInt(texture->m_width);
    return GM_OK;
}

int Height(gmThread* t, Texture* texture) {
    t->PushInt(texture->m_height);
    return GM_OK;
}

int Id(gmThread* t, Texture* texture) {
    t->PushInt(static_cast<int>(texture->m_glId));
    return GM_OK;
}

int GenMipMaps(gmThread*, Texture* texture) {
    // Acts on whatever is bound on the active unit, not on this object, so the script has to Bind
    // this texture first.
    texture->GenMipMaps();
    return GM_OK;
}

int Filename(gmThread* t, Texture* texture) {
    // Empty for a texture made from a size, since only LoadFromFile sets the name.
    t->PushNewString(texture->m_filename.c_str(), static_cast<int>(texture->m_filename.size()));
    return GM_OK;
}

const gmFunctionEntry kTextureMethods[] = {
    {"Bind", gmMethod<Texture, Bind>, nullptr},
    {"Unbind", gmMethod<Texture, Unbind>, nullptr},
    {"Dimen", gmMethod<Texture, Dimen>, nullptr},
    {"Width", gmMethod<Texture, Width>, nullptr},
    {"Height", gmMethod<Texture, Height>, nullptr},
    {"Id", gmMethod<Texture, Id>, nullptr},
    {"GenMipMaps", gmMethod<Texture, GenMipMaps>, nullptr},
    {"Filename", gmMethod<Texture, Filename>, nullptr},
};

const EngineType kTextureType = {"Texture", NewTexture, kTextureMethods, gmCountOf(kTextureMethods)};

}  // namespace

void RegisterTextureType(gmMachine* machine) { RegisterEngineType<Texture>(machine, kTextureType); }

}  // namespace velm
