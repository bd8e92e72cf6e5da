/*
 * Makes Perlin2d usable from scripts: registration passes on a type record that names the
 * constructor function and the method table, through which script calls reach NewPerlin2d and Get.
 */
#include "render/perlin2d_bind.h"

#include "host/bindings.h"
#include "render/perlin2d.h"
#include "render/vec.h"

namespace velm {

namespace {

// Perlin2d() or Perlin2d(persistence float, frequencyFactor float, octaves int).
int NewPerlin2d(gmThread* t) {
    if (t->GetNumParams() == 0) {
        PushEngineObject(t, new Perlin2d());
        return GM_OK;
    }
    float persistence, frequencyFactor;
    int octaves;
    // The count is checked first, and a failed check returns before the two floats and the int,
    // which start without values, are read.
    if (!gmCheckNumParams(t, 3) || !gmCheckFloat(t, 0, &persistence) || !gmCheckFloat(t, 1, &frequencyFactor) ||
        !gmCheckInt(t, 2, &octaves))
        return GM_EXCEPTION;
    PushEngineObject(t, new Perlin2d(persistence, frequencyFactor, octaves));
    return GM_OK;
}

// Get(pos v2) or Get(x float, y float); other counts fail without a message.
int Get(gmThread* t, Perlin2d* noise) {
    Vec2 pos;
    // Both accepted forms fill pos, so the one call below serves a vector and a pair of floats
    // alike.
    switch (t->GetNumParams()) {
    case 1:
        if (!gmCheckV2(t, 0, &pos)) return GM_EXCEPTION;
        break;
    case 2:
        if (!gmCheckFloat(t, 0, &pos.x) || !gmCheckFloat(t, 1, &pos.y)) return GM_EXCEPTION;
        break;
    default:
        return GM_EXCEPTION;
    }
    t->PushFloat(noise->Get(pos.x, pos.y));
    return GM_OK;
}

const gmFunctionEntry kPerlin2dMethods[] = {
    {"Get", gmMethod<Perlin2d, Get>, nullptr},
};

const EngineType kPerlin2dType = {"Perlin2d", NewPerlin2d, kPerlin2dMethods, gmCountOf(kPerlin2dMethods)};

}  // namespace

void RegisterPerlin2dType(gmMachine* machine) { RegisterEngineType<Perlin2d>(machine, kPerlin2dType); }

}  // namespace velm
