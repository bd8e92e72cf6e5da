#pragma once
// What the scenery bindings share: node and constraint indices, which
// scripts pass as plain ints, and the node read every skeleton type offers.
#include <cstddef>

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

}  // namespace velm
