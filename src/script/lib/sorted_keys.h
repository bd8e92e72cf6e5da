#pragma once
// sorted_keys.h - a table's keys in the one order that saved tables and the
// engine's table views both show: by type id first; ints, floats and strings
// by value (strings byte by byte, a prefix first). Keys of one other type
// (tables, functions, user objects) are never swapped with each other; where
// they end up is whatever the exchange sort's swaps with other keys leave.
#include <vector>

#include "script/api.h"

class gmTableObject;

// Every key of a_table in that order.
std::vector<gmVariable> gmSortedKeys(const gmTableObject* a_table);
