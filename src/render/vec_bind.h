#pragma once
// Script vector parameters as the renderer's vectors, for the rendering bindings.
#include "render/vec.h"
#include "script/api.h"

namespace velm {

// Parameter `index` as a vector (its type checked before).
inline Vec2 V2Param(gmThread* t, int index) {
    const gmVariable& v = t->Param(index);
    return {v.m_float, v.m_y};
}
inline Vec3 V3Param(gmThread* t, int index) {
    const gmVariable& v = t->Param(index);
    return {v.m_float, v.m_y, v.m_z};
}

}  // namespace velm
