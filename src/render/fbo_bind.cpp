#include "render/fbo_bind.h"

#include "host/bindings.h"
#include "render/fbo.h"

namespace velm {

namespace {

// Fbo(width, height): two numbers, truncated.
int NewFbo(gmThread* t) {
    GM_CHECK_NUM_PARAMS(t, 2);
    GM_CHECK_PARAM(t, 0, GM_FLOAT_OR_INT);
    GM_CHECK_PARAM(t, 1, GM_FLOAT_OR_INT);
    PushEngineObject(t, new Fbo(gmFloatToIntOrZero(gmToFloat(t->Param(0))), gmFloatToIntOrZero(gmToFloat(t->Param(1)))));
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
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_USER_PARAM(t, 0, Texture);
    fbo->SetColorTex(UserParam<Texture>(t, 0));
    return GM_OK;
}

const gmFunctionEntry kFboMethods[] = {
    {"Begin", Method<Fbo, Begin>, nullptr},
    {"End", Method<Fbo, End>, nullptr},
    {"Width", Method<Fbo, Width>, nullptr},
    {"Height", Method<Fbo, Height>, nullptr},
    {"GetTex", Method<Fbo, GetTex>, nullptr},
    {"SetColorTex", Method<Fbo, SetColorTex>, nullptr},
};

const EngineType kFboType = {"Fbo", NewFbo, kFboMethods, gmCountOf(kFboMethods)};

}  // namespace

void RegisterFboType(gmMachine* machine) { RegisterEngineType<Fbo>(machine, kFboType); }

}  // namespace velm
