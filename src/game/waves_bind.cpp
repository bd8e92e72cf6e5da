/*
 * Exposes the wave sheet to scripts as a type with a constructor, Draw and Update, each a thin
 * wrapper that passes on to the Waves object.
 */
#include "game/waves_bind.h"

#include "game/scenery_random.h"
#include "game/waves.h"
#include "host/bindings.h"

namespace velm {

namespace {

// Waves(): arguments are ignored.
int NewWaves(gmThread* t) {
    // The generator is a temporary that lasts until this statement ends, which is enough because
    // Waves draws from it only while being constructed.
    PushEngineObject(t, new Waves(SceneryRandom(t->GetMachine())));
    return GM_OK;
}

int Draw(gmThread*, Waves* waves) {
    waves->Draw();
    return GM_OK;
}

// Update(dt float): seconds.
int Update(gmThread* t, Waves* waves) {
    float dt;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &dt)) return GM_EXCEPTION;
    waves->Update(dt);
    return GM_OK;
}

const gmFunctionEntry kWavesMethods[] = {
    {"Draw", gmMethod<Waves, Draw>, nullptr},
    {"Update", gmMethod<Waves, Update>, nullptr},
};

const EngineType kWavesType = {"Waves", NewWaves, kWavesMethods, gmCountOf(kWavesMethods)};

}  // namespace

void RegisterWavesType(gmMachine* machine) {
    RegisterEngineType<Waves>(machine, kWavesType);
}

}  // namespace velm
