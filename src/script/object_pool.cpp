#include "script/object_pool.h"

#include <cassert>

#include "script/address_range.h"
#include "script/run_error.h"
#include "script/sanitizer.h"

namespace {
constexpr size_t kSlabHeader = 16;
}

void gmObjectPool::SetCellSize(size_t a_size) {
  // Reference keys hash as offset >> 2, so cell strides that are multiples of 16
  // would leave the low hash bits constant and crowd table chains; an odd
  // multiple of 8 keeps all but one of them varying.
  a_size = (a_size + 7) & ~size_t(7);
  if (a_size % 16 == 0) a_size += 8;
  assert(m_cellSize == 0 || m_cellSize == a_size);
  m_cellSize = a_size;
}

void gmObjectPool::Refill() {
  assert(m_cellSize >= sizeof(FreeCell));
  if (m_budget && m_budget->m_used >= m_budget->m_max) throw gmRunError(GM_ERROR_OUT_OF_MEMORY);
  char* mem = static_cast<char*>(gmAddressRange::AllocSlab());
  if (!mem) throw gmRunError(GM_ERROR_OUT_OF_MEMORY);
  if (m_budget) ++m_budget->m_used;
  Slab* slab = reinterpret_cast<Slab*>(mem);
  slab->m_next = m_slabs;
  m_slabs = slab;
  const size_t n = (gmAddressRange::kSlabSize - kSlabHeader) / m_cellSize;
  char* cells = mem + kSlabHeader;
  FreeCell* head = m_free;
  for (size_t i = n; i-- > 0;) {
    FreeCell* c = reinterpret_cast<FreeCell*>(cells + i * m_cellSize);
    c->m_next = head;
    head = c;
    Poison(c);
  }
  m_free = head;
}

void gmObjectPool::Poison(void* a_cell) { GM_POISON(a_cell, m_cellSize); }
void gmObjectPool::Unpoison(void* a_cell) { GM_UNPOISON(a_cell, m_cellSize); }

void gmObjectPool::ReleaseAll() {
  while (m_slabs) {
    Slab* n = m_slabs->m_next;
    GM_UNPOISON(m_slabs, gmAddressRange::kSlabSize);
    gmAddressRange::FreeSlab(m_slabs);
    if (m_budget) --m_budget->m_used;
    m_slabs = n;
  }
  m_free = nullptr;
  m_live = 0;
}
