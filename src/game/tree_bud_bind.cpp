/*
 * Makes the young plant available to scripts. The wrappers check arguments and forward to a
 * TreeBud, and the two getters push their result on the script stack. The random generator is
 * needed only while the plant is built, so Update and Touch do without it, unlike the tree's.
 */
#include "game/tree_bud_bind.h"

#include "game/scenery_bind.h"
#include "game/scenery_random.h"
#include "game/tree_bud.h"
#include "host/bindings.h"

namespace velm {

namespace {

// TreeBud(): arguments are ignored.
int NewTreeBud(gmThread* t) {
    PushEngineObject(t, new TreeBud(SceneryRandom(t->GetMachine())));
    return GM_OK;
}

int Draw(gmThread*, TreeBud* bud) {
    bud->Draw();
    return GM_OK;
}

int DrawDebug(gmThread*, TreeBud* bud) {
    bud->DrawDebug();
    return GM_OK;
}

int Update(gmThread* t, TreeBud* bud) {
    float dt;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &dt)) return GM_EXCEPTION;
    bud->Update(dt);
    return GM_OK;
}

// Takes two arguments and pushes no result, where the tree's Touch expects a third and returns 0.
int Touch(gmThread* t, TreeBud* bud) {
    Vec2 position, velocity;
    if (!gmCheckNumParams(t, 2) || !gmCheckV2(t, 0, &position) || !gmCheckV2(t, 1, &velocity)) {
        return GM_EXCEPTION;
    }
    bud->Touch(position, velocity);
    return GM_OK;
}

int PulsateWind(gmThread* t, TreeBud* bud) {
    float x;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &x)) return GM_EXCEPTION;
    bud->PulsateWind(x);
    return GM_OK;
}

// The position is in the plant's local space, so a script that draws the plant elsewhere must
// apply the same transform to it.
int GetBudPos(gmThread* t, TreeBud* bud) {
    const Vec2 p = bud->BudPos();
    t->PushV2(p.x, p.y);
    return GM_OK;
}

int GetSeedRotation(gmThread* t, TreeBud* bud) {
    t->PushFloat(bud->SeedRotation());
    return GM_OK;
}

// GetNodePos is the shared template, instantiated here for TreeBud.
const gmFunctionEntry kTreeBudMethods[] = {
    {"Draw", gmMethod<TreeBud, Draw>, nullptr},
    {"DrawDebug", gmMethod<TreeBud, DrawDebug>, nullptr},
    {"Update", gmMethod<TreeBud, Update>, nullptr},
    {"Touch", gmMethod<TreeBud, Touch>, nullptr},
    {"PulsateWind", gmMethod<TreeBud, PulsateWind>, nullptr},
    {"GetNodePos", gmMethod<TreeBud, GetNodePos<TreeBud>>, nullptr},
    {"GetBudPos", gmMethod<TreeBud, GetBudPos>, nullptr},
    {"GetSeedRotation", gmMethod<TreeBud, GetSeedRotation>, nullptr},
};

const EngineType kTreeBudType = {"TreeBud", NewTreeBud, kTreeBudMethods, gmCountOf(kTreeBudMethods)};

}  // namespace

void RegisterTreeBudType(gmMachine* machine) {
    RegisterEngineType<TreeBud>(machine, kTreeBudType);
}

}  // namespace velm
