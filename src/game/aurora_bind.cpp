#include "game/aurora_bind.h"

#include "game/aurora.h"
#include "host/bindings.h"

namespace velm {

namespace {

// Aurora(): arguments are ignored.
int NewAurora(gmThread* t) {
    PushEngineObject(t, new Aurora());
    return GM_OK;
}

int Draw(gmThread*, Aurora* aurora) {
    aurora->Draw();
    return GM_OK;
}

// Update(dt float): the ribbon has nothing to advance; the argument is still
// checked, so scripts call it as they call every other type's.
int Update(gmThread* t, Aurora*) {
    float dt;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &dt)) return GM_EXCEPTION;
    return GM_OK;
}

const gmFunctionEntry kAuroraMethods[] = {
    {"Draw", gmMethod<Aurora, Draw>, nullptr},
    {"Update", gmMethod<Aurora, Update>, nullptr},
};

const EngineType kAuroraType = {"Aurora", NewAurora, kAuroraMethods, gmCountOf(kAuroraMethods)};

}  // namespace

void RegisterAuroraType(gmMachine* machine) {
    RegisterEngineType<Aurora>(machine, kAuroraType);
}

}  // namespace velm
