/*
 * Lets scripts create an off-screen target, draw into it and exchange its colour texture. Begin
 * and End redirect drawing through the renderer, and GetTex hands out whichever texture is
 * attached at the time of the call.
 */
#include "render/fbo_bind.h"

#include "host/bindings.h"
#include "render/fbo.h"

namespace velm {

namespace {

// Fbo(width, height): two numbers, truncated.
int NewFbo(gmThread* t) {
    float width, height;
    if (!gmCheckNumParams(t, 2) || !gmCheckNumber(t, 0, &width) || !gmCheckNumber(t, 1, &height))
        return GM_EXCEPTION;
    PushEngineObject(t, new Fbo(gmFloatToIntOrZero(width), gmFloatToIntOrZero(height)));
    return GM_OK;
}

int Begin(gmThread*, Fbo* fbo) {
    fbo->Begin();
    return GM_OK;
}

int End(gmThread*, Fbo* fbo) {
    fbo->End();
    return GM_OK;
}

int Width(gmThread* t, Fbo* fbo) {
    // The size fixed at construction, 0 if the colour texture got none. SetColorTex does not
    // change it, so it can differ from the size of the texture now attached.
    t->PushInt(fbo->m_width);
    return GM_OK;
}

int Height(gmThread* t, Fbo* fbo) {
    t->PushInt(fbo->m_height);
    return GM_OK;
}

// A new "Texture" value sharing the colour texture.
int GetTex(gmThread* t, Fbo* fbo) {
    PushEngineObject(t, fbo->m_colorTex.Get());
    return GM_OK;
}

int SetColorTex(gmThread* t, Fbo* fbo) {
    Texture* texture;
    if (!gmCheckNumParams(t, 1) || !gmCheckUser(t, 0, &texture)) return GM_EXCEPTION;
    // Ends with the window as the target, so a script that swaps textures in the middle of a pass
    // has to call Begin again before drawing on.
    fbo->SetColorTex(texture);
    return GM_OK;
}

const gmFunctionEntry kFboMethods[] = {
    {"Begin", gmMethod<Fbo, Begin>, nullptr},
    {"End", gmMethod<Fbo, End>, nullptr},
    {"Width", gmMethod<Fbo, Width>, nullptr},
    {"Height", gmMethod<Fbo, Height>, nullptr},
    {"GetTex", gmMethod<Fbo, GetTex>, nullptr},
    {"SetColorTex", gmMethod<Fbo, SetColorTex>, nullptr},
};

const EngineType kFboType = {"Fbo", NewFbo, kFboMethods, gmCountOf(kFboMethods)};

}  // namespace

void RegisterFboType(gmMachine* machine) { RegisterEngineType<Fbo>(machine, kFboType); }

}  // namespace velm
