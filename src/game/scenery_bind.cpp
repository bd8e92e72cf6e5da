#include "game/scenery_bind.h"

namespace velm {

bool CheckSceneryIndex(gmThread* t, int param, size_t count, const char* what, int* out) {
    if (!gmCheckInt(t, param, out)) return false;
    if (*out >= 0 && static_cast<size_t>(*out) < count) return true;
    gmLog(t->GetMachine(), "%s index %d is outside 0..%d", what, *out, static_cast<int>(count) - 1);
    return false;
}

}  // namespace velm
