#include "game/scenery_bind.h"

namespace velm {

bool CheckIndexInRange(gmThread* t, int index, size_t count, const char* what) {
    if (index >= 0 && static_cast<size_t>(index) < count) return true;
    gmLog(t->GetMachine(), "%s index %d is outside 0..%d", what, index, static_cast<int>(count) - 1);
    return false;
}

}  // namespace velm
