#pragma once
// Small readers shared by the rendering bindings.
#include "render/vec.h"
#include "script/thread.h"

namespace velm {

// Truncates toward zero; NaN and values outside the int range give 0, so a
// script's odd number can never become undefined behaviour.
inline int TruncToInt(float v) { return (v > -2147483648.0f && v < 2147483648.0f) ? static_cast<int>(v) : 0; }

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
