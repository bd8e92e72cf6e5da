#include "game/water_ripples_bind.h"

#include "game/water_ripples.h"
#include "host/bindings.h"

namespace velm {

namespace {

// WaterRipples(scale float): the state textures are the window's width and
// its height times scale.
int NewWaterRipples(gmThread* t) {
    float scale;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &scale)) return GM_EXCEPTION;
    PushEngineObject(t, new WaterRipples(scale));
    return GM_OK;
}

int Draw(gmThread*, WaterRipples* ripples) {
    ripples->Draw();
    return GM_OK;
}

// Update(dt float): checked, not used; the simulation steps in Draw.
int Update(gmThread* t, WaterRipples*) {
    float dt;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &dt)) return GM_EXCEPTION;
    return GM_OK;
}

// GetTex() → Texture: the state before the newest.
int GetTex(gmThread* t, WaterRipples* ripples) {
    PushEngineObject(t, ripples->CurrentTex());
    return GM_OK;
}

// Touch(position v2, size float): position in texels of the state textures.
int Touch(gmThread* t, WaterRipples* ripples) {
    Vec2 position;
    float size;
    if (!gmCheckNumParams(t, 2) || !gmCheckV2(t, 0, &position) || !gmCheckFloat(t, 1, &size)) return GM_EXCEPTION;
    ripples->Touch(position, size);
    return GM_OK;
}

const gmFunctionEntry kWaterRipplesMethods[] = {
    {"Draw", gmMethod<WaterRipples, Draw>, nullptr},
    {"Update", gmMethod<WaterRipples, Update>, nullptr},
    {"GetTex", gmMethod<WaterRipples, GetTex>, nullptr},
    {"Touch", gmMethod<WaterRipples, Touch>, nullptr},
};

const EngineType kWaterRipplesType = {"WaterRipples", NewWaterRipples, kWaterRipplesMethods,
                                      gmCountOf(kWaterRipplesMethods)};

}  // namespace

void RegisterWaterRipplesType(gmMachine* machine) {
    RegisterEngineType<WaterRipples>(machine, kWaterRipplesType);
}

}  // namespace velm
