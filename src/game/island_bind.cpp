/*
 * Exposes Island to scripts as a constructor and methods that forward to the native object.
 * Wrappers that take arguments check them first and return GM_EXCEPTION on a failure, before an
 * island is made or changed. Those that need random numbers wrap the thread's machine, so their
 * draws come from that machine's one sequence.
 */
#include "game/island_bind.h"

#include "game/island.h"
#include "game/scenery_random.h"
#include "host/bindings.h"

namespace velm {

namespace {

// Island(radius v2, minGrassHeight float, maxGrassHeight float).
int NewIsland(gmThread* t) {
    Vec2 radius;
    float minHeight, maxHeight;
    // The count is tested first and the chain stops at the first failure, so the constructor is
    // reached only with all three values read.
    if (!gmCheckNumParams(t, 3) || !gmCheckV2(t, 0, &radius) || !gmCheckFloat(t, 1, &minHeight) ||
        !gmCheckFloat(t, 2, &maxHeight)) {
        return GM_EXCEPTION;
    }
    // The temporary generator is enough, because Island uses it while building and does not keep
    // it.
    PushEngineObject(t, new Island(radius, minHeight, maxHeight, SceneryRandom(t->GetMachine())));
    return GM_OK;
}

// The draw wrappers do not look at the thread, so surplus script arguments go unnoticed.
int Draw(gmThread*, Island* island) {
    island->Draw();
    return GM_OK;
}

int DrawParticles(gmThread*, Island* island) {
    island->DrawParticles();
    return GM_OK;
}

int DrawBoundingBox(gmThread*, Island* island) {
    island->DrawBoundingBox();
    return GM_OK;
}

int Update(gmThread* t, Island* island) {
    float dt;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &dt)) return GM_EXCEPTION;
    island->Update(dt, SceneryRandom(t->GetMachine()));
    return GM_OK;
}

int Touch(gmThread* t, Island* island) {
    Vec2 position, velocity;
    if (!gmCheckNumParams(t, 2) || !gmCheckV2(t, 0, &position) || !gmCheckV2(t, 1, &velocity)) {
        return GM_EXCEPTION;
    }
    island->Touch(position, velocity, SceneryRandom(t->GetMachine()));
    return GM_OK;
}

int PulsateWind(gmThread* t, Island* island) {
    float amount;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &amount)) return GM_EXCEPTION;
    island->PulsateWind(amount, SceneryRandom(t->GetMachine()));
    return GM_OK;
}

const gmFunctionEntry kIslandMethods[] = {
    {"Draw", gmMethod<Island, Draw>, nullptr},
    {"DrawParticles", gmMethod<Island, DrawParticles>, nullptr},
    {"DrawBoundingBox", gmMethod<Island, DrawBoundingBox>, nullptr},
    {"Update", gmMethod<Island, Update>, nullptr},
    {"Touch", gmMethod<Island, Touch>, nullptr},
    {"PulsateWind", gmMethod<Island, PulsateWind>, nullptr},
};

// The method count is taken from the table, so a new row needs no second edit.
const EngineType kIslandType = {"Island", NewIsland, kIslandMethods, gmCountOf(kIslandMethods)};

}  // namespace

void RegisterIslandType(gmMachine* machine) {
    RegisterEngineType<Island>(machine, kIslandType);
}

}  // namespace velm
