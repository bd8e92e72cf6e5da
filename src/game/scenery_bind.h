#pragma once
// What the scenery bindings share: the range check of node and constraint
// indices, which scripts pass as plain ints.
#include <cstddef>

#include "script/api.h"

namespace velm {

// True when 0 <= index < count; else "<what> index %d is outside 0..%d" and
// false (the function then returns GM_EXCEPTION). Reads no argument: the
// index comes from gmCheckInt first.
bool CheckIndexInRange(gmThread* t, int index, size_t count, const char* what);

}  // namespace velm
