/*
 * Keeps one object per distinct text in a hash table of ordered chains, and creates and ends the
 * heap's objects. A new string takes its text from the block allocator and its cell from a pool,
 * joins its chain and is then linked into the collector. Lookup and insertion rely on the same
 * chain order, so both can stop early. Ending an object runs its Destruct while its cell is still
 * valid, and only then does the pool get the cell back.
 */
#include "script/heap.h"

#include <cstdlib>
#include <cstring>

constexpr uint32_t gmHeap::kCountedSize[gmHeap::POOL_COUNT];

gmHeap::gmHeap(gmMachine* a_machine) : m_machine(a_machine), m_gc(this, a_machine) {
  m_buckets = static_cast<gmStringObject**>(std::calloc(kInternBuckets, sizeof(gmStringObject*)));
  if (!m_buckets) throw std::bad_alloc();
  for (auto& p : m_pools) p.SetBudget(&m_slabBudget);
  // The function pool gets no size here; NewObject sets it from the first type allocated there.
  m_pools[POOL_STRING].SetCellSize(sizeof(gmStringObject));
  m_pools[POOL_TABLE].SetCellSize(sizeof(gmTableObject));
  m_pools[POOL_USER].SetCellSize(sizeof(gmUserObject));
}

gmHeap::~gmHeap() {
  // Must come before the free, because DestroyAll still clears the bucket array.
  DestroyAll();
  std::free(m_buckets);
}

namespace {
// Order within a chain: by full hash, then bytes as unsigned, then length.
// The hash decides almost every step, so a walk seldom compares texts.
inline int CompareKey(const gmStringObject* a_s, uint32_t a_h, const char* a_text, int a_length) {
  const uint32_t sh = a_s->GetHash();
  if (sh != a_h) return sh < a_h ? -1 : 1;
  if (a_s->GetLength() == a_length && a_length <= 16) {
    // Equal hashes nearly always mean equal texts; short ones are compared
    // here rather than through a library call.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a_s->GetString());
    const unsigned char* y = reinterpret_cast<const unsigned char*>(a_text);
    for (int i = 0; i < a_length; ++i) {
      if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
  }
  // Only the common prefix is compared; on a tie the shorter text sorts first, so "ab" against
  // "abc" gives 2 - 3 = -1.
  const int n = a_s->GetLength() < a_length ? a_s->GetLength() : a_length;
  const int c = std::memcmp(a_s->GetString(), a_text, size_t(n));
  if (c != 0) return c;
  return a_s->GetLength() - a_length;
}
}  // namespace

// a_length must be the real length here; a negative one is not measured as in Intern. The mask
// picks a bucket only because the bucket count is a power of two.
gmStringObject* gmHeap::FindString(const char* a_text, int a_length) const {
  const uint32_t h = gmStringObject::HashText(a_text, a_length);
  for (gmStringObject* s = m_buckets[h & (m_bucketCount - 1)]; s; s = s->m_bucketNext) {
    int c = CompareKey(s, h, a_text, a_length);
    if (c == 0) return s;
    if (c > 0) break;
  }
  return nullptr;
}

gmStringObject* gmHeap::Intern(const char* a_text, int a_length, bool a_persistent) {
  if (a_length < 0) {
    const size_t n = std::strlen(a_text);
    // Checked before the cast, since a size_t length might not fit an int.
    CheckStringLength(n);
    a_length = int(n);
  }
  return Intern(a_text, a_length, gmStringObject::HashText(a_text, a_length), a_persistent);
}

gmStringObject* gmHeap::Intern(const char* a_text, int a_length, uint32_t h, bool a_persistent) {
  // link is the pointer that leads to s, so when the search stops it is exactly where a new string
  // keeps the chain ordered.
  gmStringObject** link = &m_buckets[h & (m_bucketCount - 1)];
  for (gmStringObject* s = *link; s; s = *link) {
    int c = CompareKey(s, h, a_text, a_length);
    if (c == 0) {
      // A persistent request upgrades an existing string; an ordinary request never takes
      // persistence away.
      if (a_persistent) {
        if (!s->m_persistent) m_gc.MakePersistent(s);
      } else {
        m_gc.Revive(s);
      }
      return s;
    }
    if (c > 0) break;
    link = &s->m_bucketNext;
  }
  // Applies to new texts only, and throws before anything has been allocated.
  CheckStringLength(size_t(a_length));
  // The text first: when the cell cannot be had, the text goes back.
  char* text = static_cast<char*>(m_blocks.Alloc(size_t(a_length) + 1));
  gmObjectPool& pool = m_pools[POOL_STRING];
  gmStringObject* s;
  try {
    s = new (pool.Alloc()) gmStringObject();
  } catch (...) {
    m_blocks.Free(text, size_t(a_length) + 1);
    throw;
  }
  s->m_pool = POOL_STRING;
  std::memcpy(text, a_text, size_t(a_length));
  text[a_length] = 0;
  s->m_string = text;
  s->m_length = a_length;
  s->m_hash = h;
  s->m_bucketNext = *link;
  s->m_bucketLink = link;
  if (*link) (*link)->m_bucketLink = &s->m_bucketNext;
  *link = s;
  ++m_stringCount;
  m_objectBytes += kCountedSize[POOL_STRING];
  // With 8192 buckets the 16385th string triggers this. Growing may move s to another chain, so
  // link must not be used afterwards.
  if (m_stringCount > 2 * m_bucketCount) GrowBuckets();
  if (a_persistent) {
    m_gc.LinkPersistent(s);
  } else {
    m_gc.LinkNew(s);
  }
  return s;
}

void gmHeap::GrowBuckets() {
  const size_t n = m_bucketCount;
  auto* grown = static_cast<gmStringObject**>(std::calloc(2 * n, sizeof(gmStringObject*)));
  if (!grown) return;  // longer chains, still correct
  // Chain b splits into b and b + n; walking it in order and appending to
  // each tail keeps both halves in chain order.
  for (size_t b = 0; b < n; ++b) {
    gmStringObject** tails[2] = {&grown[b], &grown[b + n]};
    for (gmStringObject* s = m_buckets[b]; s;) {
      gmStringObject* next = s->m_bucketNext;
      // With n = 8192, hashes 3 and 8195 share bucket 3; afterwards 3 stays and 8195 moves to
      // bucket 8195. tail is a reference, so advancing it updates the array.
      gmStringObject**& tail = tails[(s->m_hash & n) ? 1 : 0];
      *tail = s;
      s->m_bucketLink = tail;
      s->m_bucketNext = nullptr;
      tail = &s->m_bucketNext;
      s = next;
    }
  }
  std::free(m_buckets);
  m_buckets = grown;
  m_bucketCount = 2 * n;
}

gmStringObject* gmHeap::AllocString(const char* a_text, int a_length) { return Intern(a_text, a_length, false); }

gmStringObject* gmHeap::AllocPersistentString(const char* a_text, int a_length) {
  return Intern(a_text, a_length, true);
}

gmTableObject* gmHeap::AllocTable() { return NewObject<gmTableObject>(POOL_TABLE); }

gmUserObject* gmHeap::AllocUser(int a_type, void* a_user) {
  return NewObject<gmUserObject>(POOL_USER, a_type, a_user);
}

void gmHeap::RemoveString(gmStringObject* a_str) {
  // Unlinked through the pointer that points at it: no walk along the chain.
  *a_str->m_bucketLink = a_str->m_bucketNext;
  // The successor inherits the link; otherwise its own removal would write through this string's
  // recycled cell.
  if (a_str->m_bucketNext) a_str->m_bucketNext->m_bucketLink = a_str->m_bucketLink;
  --m_stringCount;
}

void gmHeap::DestroyObject(gmObject* a_obj) {
  // Read first, because the object may not be touched after its destructor.
  const int pool = a_obj->m_pool;
  a_obj->Destruct(m_machine);
  a_obj->~gmObject();
  m_objectBytes -= kCountedSize[pool];
  m_pools[pool].Free(a_obj);
}

void gmHeap::DestroyAll() {
  m_gc.DestroyAll();
  for (auto& p : m_pools) p.ReleaseAll();
  m_blocks.ReleaseAll();
  // The array keeps its grown size, so the current count is cleared, not kInternBuckets.
  std::memset(m_buckets, 0, sizeof(gmStringObject*) * m_bucketCount);
  m_stringCount = 0;
  m_objectBytes = 0;
}
