#pragma once
// Small readers shared by the rendering bindings.
#include "host/bindings.h"
#include "render/vec.h"
#include "script/thread.h"

namespace velm {

inline bool IsNumberParam(gmThread* t, int index) {
    const int type = t->ParamType(index);
    return type == GM_INT || type == GM_FLOAT;
}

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
