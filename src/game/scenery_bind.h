#pragma once
// What the scenery bindings share: index checks for nodes and constraints.
#include <cstddef>

#include "script/api.h"

namespace velm {

// Parameter `param` as an index below `count`, else "expecting param %d as
// <what> index 0..<count-1>, got %d" and false (an int is checked first).
bool CheckSceneryIndex(gmThread* t, int param, size_t count, const char* what, int* out);

}  // namespace velm
