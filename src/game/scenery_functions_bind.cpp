#include "game/scenery_functions_bind.h"

#include "game/scenery_functions.h"
#include "host/bindings.h"

namespace velm {

namespace {

// hermiteCubicSolver(p0 v2, m0 v2, p1 v2, m1 v2, x float) -> t float. No count
// check: a missing parameter fails its type check.
int HermiteCubicSolver(gmThread* t) {
    Vec2 p0, m0, p1, m1;
    float x;
    if (!gmCheckV2(t, 0, &p0) || !gmCheckV2(t, 1, &m0) || !gmCheckV2(t, 2, &p1) || !gmCheckV2(t, 3, &m1) ||
        !gmCheckFloat(t, 4, &x)) {
        return GM_EXCEPTION;
    }
    t->PushFloat(HermiteCubicSolve(p0, m0, p1, m1, x));
    return GM_OK;
}

// particlesPushAway(particles Particles2d, centre v2, strength float).
int ParticlesPushAway(gmThread* t) {
    Particles2d* particles;
    Vec2 centre;
    float strength;
    if (!gmCheckNumParams(t, 3) || !gmCheckUser(t, 0, &particles) || !gmCheckV2(t, 1, &centre) ||
        !gmCheckFloat(t, 2, &strength)) {
        return GM_EXCEPTION;
    }
    PushParticlesAway(*particles, centre, strength);
    return GM_OK;
}

const gmFunctionEntry kSceneryFunctions[] = {
    {"hermiteCubicSolver", HermiteCubicSolver, nullptr},
    {"particlesPushAway", ParticlesPushAway, nullptr},
};

}  // namespace

void RegisterSceneryFunctions(gmMachine* machine) {
    gmAddLibrary(machine, nullptr, kSceneryFunctions);
}

}  // namespace velm
