#include "host/bindings.h"

namespace velm {

bool ReadV2Param(gmThread* t, float out[2]) {
    out[0] = out[1] = 0.0f;
    if (t->GetNumParams() == 0) return true;
    const gmVariable& v = t->Param(0);
    if (v.m_type != GM_VEC2) return false;
    out[0] = v.m_float;
    out[1] = v.m_y;
    return true;
}

bool ReadV3Param(gmThread* t, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (t->GetNumParams() == 0) return true;
    const gmVariable& v = t->Param(0);
    if (v.m_type != GM_VEC3) return false;
    out[0] = v.m_float;
    out[1] = v.m_y;
    out[2] = v.m_z;
    return true;
}

bool ReadOptionalFloatParam(gmThread* t, int index, float* out, float def) {
    if (t->GetNumParams() < index + 1) {
        *out = def;
        return true;
    }
    const gmVariable& v = t->Param(index);
    if (v.m_type == GM_FLOAT) {
        *out = v.m_float;
        return true;
    }
    *out = def;
    return false;
}

bool CommonTrace(gmMachine*, gmUserObject*, gmGarbageCollector*, int, int& workDone) {
    workDone = 1;
    return true;
}

}  // namespace velm
