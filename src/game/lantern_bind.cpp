#include "game/lantern_bind.h"

#include "game/lantern.h"
#include "host/bindings.h"

namespace velm {

namespace {

// Lantern(): arguments are ignored.
int NewLantern(gmThread* t) {
    PushEngineObject(t, new Lantern());
    return GM_OK;
}

int Draw(gmThread*, Lantern* lantern) {
    lantern->Draw();
    return GM_OK;
}

// Update(dt float): the box never changes; the argument is still checked, so
// scripts call it as they call every other type's.
int Update(gmThread* t, Lantern*) {
    float dt;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &dt)) return GM_EXCEPTION;
    return GM_OK;
}

const gmFunctionEntry kLanternMethods[] = {
    {"Draw", gmMethod<Lantern, Draw>, nullptr},
    {"Update", gmMethod<Lantern, Update>, nullptr},
};

const EngineType kLanternType = {"Lantern", NewLantern, kLanternMethods, gmCountOf(kLanternMethods)};

}  // namespace

void RegisterLanternType(gmMachine* machine) {
    RegisterEngineType<Lantern>(machine, kLanternType);
}

}  // namespace velm
