/*
 * Lets scripts create a star field and call its drawing methods. Each wrapper checks its
 * arguments, then forwards to the Stars object. DrawRange uses whatever buffer is bound, so the
 * script itself must call BeginVbo first and EndVbo last.
 */
#include "game/stars_bind.h"

#include "game/scenery_random.h"
#include "game/stars.h"
#include "host/bindings.h"

namespace velm {

namespace {

// Stars(count int, cornerA v2, cornerB v2).
int NewStars(gmThread* t) {
    int count;
    Vec2 a, b;
    // The checks stop at the first failure, so count, a and b are used only once all three are
    // filled in.
    if (!gmCheckNumParams(t, 3) || !gmCheckInt(t, 0, &count) || !gmCheckV2(t, 1, &a) || !gmCheckV2(t, 2, &b))
        return GM_EXCEPTION;
    // The generator wrapper is a temporary that lasts only until this statement ends.
    PushEngineObject(t, new Stars(count, a, b, SceneryRandom(t->GetMachine())));
    return GM_OK;
}

// DrawRange(from float, to float): fractions of the field; binds nothing.
int DrawRange(gmThread* t, Stars* stars) {
    float from, to;
    if (!gmCheckNumParams(t, 2) || !gmCheckFloat(t, 0, &from) || !gmCheckFloat(t, 1, &to)) return GM_EXCEPTION;
    stars->DrawRange(from, to);
    return GM_OK;
}

int BeginVbo(gmThread*, Stars* stars) {
    stars->BeginVbo();
    return GM_OK;
}

int EndVbo(gmThread*, Stars* stars) {
    stars->EndVbo();
    return GM_OK;
}

const gmFunctionEntry kStarsMethods[] = {
    {"DrawRange", gmMethod<Stars, DrawRange>, nullptr},
    {"BeginVbo", gmMethod<Stars, BeginVbo>, nullptr},
    {"EndVbo", gmMethod<Stars, EndVbo>, nullptr},
};

const EngineType kStarsType = {"Stars", NewStars, kStarsMethods, gmCountOf(kStarsMethods)};

}  // namespace

void RegisterStarsType(gmMachine* machine) {
    RegisterEngineType<Stars>(machine, kStarsType);
}

}  // namespace velm
