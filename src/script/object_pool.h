// object_pool.h - fixed-size cells for collected objects, carved from slabs of
// the object range and recycled through a free list. Slabs go back to the range
// only when the pool is released (machine reset or destruction).
#pragma once

#include <cstddef>
#include <cstdint>

// Slabs a machine's pools may hold together: a machine cannot take the
// whole object range from the others, and tests can reach the limit cheaply.
struct gmSlabBudget {
  size_t m_used = 0;
  size_t m_max = SIZE_MAX;
};

class gmObjectPool {
 public:
  gmObjectPool() = default;
  ~gmObjectPool() { ReleaseAll(); }
  gmObjectPool(const gmObjectPool&) = delete;
  gmObjectPool& operator=(const gmObjectPool&) = delete;

  // The cell size is fixed by the first object kind that uses the pool.
  void SetCellSize(size_t a_size);
  size_t CellSize() const { return m_cellSize; }
  void SetBudget(gmSlabBudget* a_budget) { m_budget = a_budget; }

  // Throws gmRunError (out of memory) when no slab can be had.
  void* Alloc() {
    if (!m_free) Refill();
    FreeCell* c = m_free;
    Unpoison(c);
    m_free = c->m_next;
    ++m_live;
    return c;
  }
  void Free(void* a_cell) {
    FreeCell* c = static_cast<FreeCell*>(a_cell);
    c->m_next = m_free;
    m_free = c;
    --m_live;
    Poison(c);
  }
  void ReleaseAll();
  size_t Live() const { return m_live; }

 private:
  struct FreeCell {
    FreeCell* m_next;
  };
  struct Slab {
    Slab* m_next;
  };
  void Refill();
  void Poison(void* a_cell);
  void Unpoison(void* a_cell);

  size_t m_cellSize = 0;
  FreeCell* m_free = nullptr;
  Slab* m_slabs = nullptr;
  size_t m_live = 0;
  gmSlabBudget* m_budget = nullptr;
};
