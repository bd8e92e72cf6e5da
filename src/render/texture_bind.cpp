#include "render/texture_bind.h"

#include "host/bindings.h"
#include "render/gl.h"
#include "render/texture.h"
#include "render/texture_cache.h"
#include "render/vec_bind.h"

namespace velm {

namespace {

int NewTexture(gmThread* t) {
    GM_CHECK_NUM_PARAMS(t, 1);
    if (t->ParamType(0) == GM_STRING) {
        if (!g_textureCache) return GM_EXCEPTION;
        StrongHandle<Texture> texture = g_textureCache->Get(t->ParamString(0));
        PushEngineObject(t, texture.Get());
        return GM_OK;
    }
    if (t->ParamType(0) == GM_VEC2) {
        const Vec2 size = V2Param(t, 0);
        Texture* texture = Texture::CreateEmpty(gmFloatToIntOrZero(size.x), gmFloatToIntOrZero(size.y), GL_RGBA8,
                                                GL_RGBA, GL_UNSIGNED_BYTE);
        PushEngineObject(t, texture);
        return GM_OK;
    }
    return GM_EXCEPTION;
}

int Bind(gmThread* t, Texture* texture) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_INT);
    texture->Bind(t->ParamInt(0));
    return GM_OK;
}

int Unbind(gmThread*, Texture* texture) {
    texture->Unbind();
    return GM_OK;
}

int Dimen(gmThread* t, Texture* texture) {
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
    texture->GenMipMaps();
    return GM_OK;
}

int Filename(gmThread* t, Texture* texture) {
    t->PushNewString(texture->m_filename.c_str(), static_cast<int>(texture->m_filename.size()));
    return GM_OK;
}

const gmFunctionEntry kTextureMethods[] = {
    {"Bind", Method<Texture, Bind>, nullptr},
    {"Unbind", Method<Texture, Unbind>, nullptr},
    {"Dimen", Method<Texture, Dimen>, nullptr},
    {"Width", Method<Texture, Width>, nullptr},
    {"Height", Method<Texture, Height>, nullptr},
    {"Id", Method<Texture, Id>, nullptr},
    {"GenMipMaps", Method<Texture, GenMipMaps>, nullptr},
    {"Filename", Method<Texture, Filename>, nullptr},
};

const EngineType kTextureType = {"Texture", NewTexture, kTextureMethods, gmCountOf(kTextureMethods)};

}  // namespace

void RegisterTextureType(gmMachine* machine) { RegisterEngineType<Texture>(machine, kTextureType); }

}  // namespace velm
