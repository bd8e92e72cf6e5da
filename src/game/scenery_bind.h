#pragma once
// What the scenery bindings share: node and constraint indices, which
// scripts pass as plain ints, and the node read every skeleton type offers.
#include <cstddef>

#include "host/bindings.h"
#include "script/api.h"

namespace velm {

// Parameter `arg` as an index below `count`, in the family's manner: not an
// int gives "expecting param %d as int", out of range "<what> index %d is
// outside 0..%d"; either gives false (the function then returns GM_EXCEPTION).
bool CheckIndexParam(gmThread* t, int arg, size_t count, const char* what, size_t* out);

// GetNodePos(i int) → v2, for a type whose skeleton is `m_skeleton`.
template <class T>
int GetNodePos(gmThread* t, T* self) {
    size_t i;
    if (!gmCheckNumParams(t, 1) || !CheckIndexParam(t, 0, self->m_skeleton.m_nodes.size(), "node", &i))
        return GM_EXCEPTION;
    const auto& n = self->m_skeleton.m_nodes[i];
    t->PushV2(n.x, n.y);
    return GM_OK;
}

// The script face of a scenery type that only draws: T() ignores its
// arguments, Draw() draws, and Update(dt float) has nothing to advance but
// still checks its argument, so scripts call it as every other type's.
template <class T>
int NewDrawOnlyScenery(gmThread* t) {
    PushEngineObject(t, new T());
    return GM_OK;
}

template <class T>
int DrawOnlySceneryDraw(gmThread*, T* self) {
    self->Draw();
    return GM_OK;
}

template <class T>
int DrawOnlySceneryUpdate(gmThread* t, T*) {
    float dt;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &dt)) return GM_EXCEPTION;
    return GM_OK;
}

template <class T>
void RegisterDrawOnlySceneryType(gmMachine* machine, const char* name) {
    static const gmFunctionEntry kMethods[] = {
        {"Draw", gmMethod<T, DrawOnlySceneryDraw<T>>, nullptr},
        {"Update", gmMethod<T, DrawOnlySceneryUpdate<T>>, nullptr},
    };
    RegisterEngineType<T>(machine, {name, NewDrawOnlyScenery<T>, kMethods, gmCountOf(kMethods)});
}

}  // namespace velm
