#include "render/perlin2d_bind.h"

#include "host/bindings.h"
#include "render/perlin2d.h"

namespace velm {

namespace {

// Perlin2d() or Perlin2d(persistence float, frequencyFactor float, octaves int).
int NewPerlin2d(gmThread* t) {
    if (t->GetNumParams() == 0) {
        PushEngineObject(t, new Perlin2d());
        return GM_OK;
    }
    GM_CHECK_NUM_PARAMS(t, 3);
    GM_CHECK_PARAM(t, 0, GM_FLOAT);
    GM_CHECK_PARAM(t, 1, GM_FLOAT);
    GM_CHECK_PARAM(t, 2, GM_INT);
    PushEngineObject(t, new Perlin2d(t->Param(0).m_float, t->Param(1).m_float, t->ParamInt(2)));
    return GM_OK;
}

// Get(pos v2) or Get(x float, y float); other counts fail without a message.
int Get(gmThread* t, Perlin2d* noise) {
    switch (t->GetNumParams()) {
    case 1:
        GM_CHECK_PARAM(t, 0, GM_VEC2);
        t->PushFloat(noise->Get(t->Param(0).m_float, t->Param(0).m_y));
        return GM_OK;
    case 2:
        GM_CHECK_PARAM(t, 0, GM_FLOAT);
        GM_CHECK_PARAM(t, 1, GM_FLOAT);
        t->PushFloat(noise->Get(t->Param(0).m_float, t->Param(1).m_float));
        return GM_OK;
    default:
        return GM_EXCEPTION;
    }
}

const gmFunctionEntry kPerlin2dMethods[] = {
    {"Get", Method<Perlin2d, Get>, nullptr},
};

const EngineType kPerlin2dType = {"Perlin2d", NewPerlin2d, kPerlin2dMethods, gmCountOf(kPerlin2dMethods)};

}  // namespace

void RegisterPerlin2dType(gmMachine* machine) { RegisterEngineType<Perlin2d>(machine, kPerlin2dType); }

}  // namespace velm
