/*
 * Turns a script int into a checked container index. On failure the output is left unwritten.
 */
#include "game/scenery_bind.h"

namespace velm {

bool CheckIndexParam(gmThread* t, int arg, size_t count, const char* what, size_t* out) {
    int index;
    if (!gmCheckInt(t, arg, &index)) return false;
    // With a count of 0 no index passes.
    if (index < 0 || static_cast<size_t>(index) >= count) {
        gmLog(t->GetMachine(), "%s index %d is outside 0..%d", what, index, static_cast<int>(count) - 1);
        return false;
    }
    *out = static_cast<size_t>(index);
    return true;
}

}  // namespace velm
