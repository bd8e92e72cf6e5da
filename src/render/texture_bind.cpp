#include "render/texture_bind.h"

#include "host/bindings.h"
#include "render/bind_util.h"
#include "render/gl.h"
#include "render/texture.h"
#include "render/texture_cache.h"

namespace velm {

int g_textureType = 0;

namespace {

int NewTexture(gmThread* t) {
    if (!CheckNumParams(t, 1)) return GM_EXCEPTION;
    if (t->ParamType(0) == GM_STRING) {
        if (!g_textureCache) return GM_EXCEPTION;
        StrongHandle<Texture> texture = g_textureCache->Get(t->ParamString(0));
        PushEngineObject(t, g_textureType, texture.Get());
        return GM_OK;
    }
    if (t->ParamType(0) == GM_VEC2) {
        const Vec2 size = V2Param(t, 0);
        Texture* texture =
            Texture::CreateEmpty(TruncToInt(size.x), TruncToInt(size.y), GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
        PushEngineObject(t, g_textureType, texture);
        return GM_OK;
    }
    return GM_EXCEPTION;
}

Texture* This(gmThread* t) { return ThisObject<Texture>(t, g_textureType); }

int Bind(gmThread* t) {
    Texture* texture = This(t);
    if (!texture) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_INT)) return GM_EXCEPTION;
    texture->Bind(t->ParamInt(0));
    return GM_OK;
}

int Unbind(gmThread* t) {
    Texture* texture = This(t);
    if (!texture) return GM_EXCEPTION;
    texture->Unbind();
    return GM_OK;
}

int Dimen(gmThread* t) {
    Texture* texture = This(t);
    if (!texture) return GM_EXCEPTION;
    t->PushV2(static_cast<float>(texture->m_width), static_cast<float>(texture->m_height));
    return GM_OK;
}

int Width(gmThread* t) {
    Texture* texture = This(t);
    if (!texture) return GM_EXCEPTION;
    t->PushInt(texture->m_width);
    return GM_OK;
}

int Height(gmThread* t) {
    Texture* texture = This(t);
    if (!texture) return GM_EXCEPTION;
    t->PushInt(texture->m_height);
    return GM_OK;
}

int Id(gmThread* t) {
    Texture* texture = This(t);
    if (!texture) return GM_EXCEPTION;
    t->PushInt(static_cast<int>(texture->m_glId));
    return GM_OK;
}

int GenMipMaps(gmThread* t) {
    Texture* texture = This(t);
    if (!texture) return GM_EXCEPTION;
    texture->GenMipMaps();
    return GM_OK;
}

int Filename(gmThread* t) {
    Texture* texture = This(t);
    if (!texture) return GM_EXCEPTION;
    t->PushNewString(texture->m_filename.c_str(), static_cast<int>(texture->m_filename.size()));
    return GM_OK;
}

const gmFunctionEntry kTextureMethods[] = {
    {"Bind", Bind, nullptr},
    {"Unbind", Unbind, nullptr},
    {"Dimen", Dimen, nullptr},
    {"Width", Width, nullptr},
    {"Height", Height, nullptr},
    {"Id", Id, nullptr},
    {"GenMipMaps", GenMipMaps, nullptr},
    {"Filename", Filename, nullptr},
};

}  // namespace

void RegisterTextureType(gmMachine* machine) {
    const gmFunctionEntry constructor = {"Texture", NewTexture, nullptr};
    machine->AddLibrary(nullptr, &constructor, 1);
    g_textureType = machine->NewUserType("Texture");
    machine->AddTypeMethods(g_textureType, kTextureMethods, int(sizeof kTextureMethods / sizeof kTextureMethods[0]));
    SetEngineTypeCallbacks<Texture>(machine, g_textureType);
}

}  // namespace velm
