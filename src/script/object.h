// object.h - gmObject, the base of every collected object.
//
// An object sits in a cell of one of the heap's pools (inside the object range),
// is linked into exactly one of the collector's lists and carries the mark of
// the cycle that last reached it. Kinds implement:
//   Destruct(machine)   free the variable parts (not the cell; the heap recycles it)
//   Trace(machine, gc, workLeft, finished) -> work units; mark what it references
//   GetType()           the script type id of values referring to it
// New kinds (function objects) are created through gmHeap::NewObject<T>(pool,
// constructor arguments); the pool fixes the counted size.
#pragma once

#include <cstdint>

#include "script/value.h"

// Intrusive doubly linked list node used by the collector's lists.
struct gmGCLink {
  gmGCLink* m_gcPrev = nullptr;
  gmGCLink* m_gcNext = nullptr;

  void Unlink() {
    m_gcPrev->m_gcNext = m_gcNext;
    m_gcNext->m_gcPrev = m_gcPrev;
  }
};

class gmObject : public gmGCLink {
 public:
  gmObject() = default;
  virtual ~gmObject() = default;  // runs after Destruct, before the cell is recycled
  gmObject(const gmObject&) = delete;
  gmObject& operator=(const gmObject&) = delete;

  virtual void Destruct(gmMachine* a_machine) = 0;
  // Marks referenced objects through the collector. Returns work units spent;
  // a_finished = false asks to be traced again later.
  virtual int Trace(gmMachine* a_machine, gmGarbageCollector* a_gc, int a_workLeft, bool& a_finished) = 0;
  virtual int GetType() const = 0;

  uint32_t GetRef() const { return gmRangeEncode(this); }
  bool IsPersistent() const { return m_persistent != 0; }

  // Collector state, owned by gmGarbageCollector and gmHeap.
  uint8_t m_mark = 0;        // epoch of the cycle that last reached it
  uint8_t m_persistent = 0;  // never collected
  uint8_t m_pool = 0;        // heap pool the cell came from
  uint8_t m_unfinished = 0;  // its last trace stopped part way (it is grey)
};
