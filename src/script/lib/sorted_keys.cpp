#include "script/lib/sorted_keys.h"

#include <cstring>
#include <utility>

#include "script/api.h"

namespace {

// True also for two keys of one type other than int, float and string, so
// the sort never swaps those.
bool KeyLess(const gmVariable& a, const gmVariable& b) {
  if (a.m_type != b.m_type) return a.m_type < b.m_type;
  switch (a.m_type) {
    case GM_INT: return a.m_int < b.m_int;
    case GM_FLOAT: return a.m_float < b.m_float;
    case GM_STRING: {
      const gmStringObject* x = a.GetStringObject();
      const gmStringObject* y = b.GetStringObject();
      const int n = x->GetLength() < y->GetLength() ? x->GetLength() : y->GetLength();
      const int c = std::memcmp(x->GetString(), y->GetString(), size_t(n));
      return c != 0 ? c < 0 : x->GetLength() < y->GetLength();
    }
    default: return true;
  }
}

}  // namespace

std::vector<gmVariable> gmSortedKeys(const gmTableObject* a_table) {
  std::vector<gmVariable> keys;
  int pos = GM_TABLE_ITER_START;
  gmVariable key;
  while (a_table->Iterate(pos, &key, nullptr)) keys.push_back(key);
  // An exchange sort: keys i and j swap unless i < j. Not a std::sort, whose
  // order for the keys it may not compare would differ.
  for (size_t i = 0; i + 1 < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j)
      if (!KeyLess(keys[i], keys[j])) std::swap(keys[i], keys[j]);
  return keys;
}
