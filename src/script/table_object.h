// table_object.h - gmTableObject, the script's hash table from values to values.
//
// A chained scatter table whose nodes live in one power-of-two array from the
// block allocator. Key identity is (type id, word 1); a reference key hashes as
// word 1 >> 2, any other key as word 1; the main node is hash & (capacity - 1).
// Iteration walks the node array in index order, which scripts can see.
//
//   Get(key)                      value or null
//   Set(machine, key, value)      null value removes; null key does nothing
//   Count(), Capacity()
//   Iterate(pos, &key, &value)    pos starts at -2 (GM_TABLE_ITER_START), ends at -1
//   Duplicate(machine)            shallow copy (create it through gmHeap::AllocTable)
#pragma once

#include <cstdint>

#include "script/object.h"

constexpr int GM_TABLE_ITER_START = -2;
constexpr int GM_TABLE_ITER_END = -1;

struct gmTableNode {
  gmVariable m_key;
  gmVariable m_value;
  int32_t m_next;  // index of the next node of the chain, -1 at the end
};

class gmTableObject final : public gmObject {
 public:
  gmVariable Get(const gmVariable& a_key) const {
    if (m_capacity == 0 || a_key.m_type == GM_NULL) return gmVariable::Null();
    int32_t n = MainNode(a_key);
    do {
      const gmTableNode& node = m_nodes[n];
      if (node.m_key.SameKey(a_key)) return node.m_value;
      n = node.m_next;
    } while (n >= 0);
    return gmVariable::Null();
  }
  // Reads the slot of a key without copying; null pointer when absent.
  const gmVariable* Find(const gmVariable& a_key) const;
  // The value slot of a key the table holds, for overwriting it in place
  // (the caller shades the old value, as Set does); null when absent.
  gmVariable* ValueSlot(const gmVariable& a_key) {
    if (m_capacity == 0 || a_key.m_type == GM_NULL) return nullptr;
    int32_t n = MainNode(a_key);
    do {
      gmTableNode& node = m_nodes[n];
      if (node.m_key.SameKey(a_key)) return &node.m_value;
      n = node.m_next;
    } while (n >= 0);
    return nullptr;
  }

  void Set(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value);

  int Count() const { return m_count; }
  int Capacity() const { return m_capacity; }

  // Next entry at or after a_pos; false (a_pos = -1) when there is none.
  bool Iterate(int& a_pos, gmVariable* a_key, gmVariable* a_value) const;

  gmTableObject* Duplicate(gmMachine* a_machine) const;

  // Node access for tests and tools that show the layout.
  const gmTableNode* Nodes() const { return m_nodes; }
  int FreeCursor() const { return m_free; }

  void Destruct(gmMachine* a_machine) override;
  int Trace(gmMachine* a_machine, gmGarbageCollector* a_gc, int a_workLeft, bool& a_finished) override;
  int GetType() const override { return GM_TABLE; }

  static uint32_t Hash(const gmVariable& a_key) {
    return a_key.m_type > GM_LAST_VALUE_TYPE ? (a_key.m_bits >> 2) : a_key.m_bits;
  }

 private:
  static constexpr int32_t kMaxCapacity = 1 << 28;
  int32_t MainNode(const gmVariable& a_key) const { return int32_t(Hash(a_key) & uint32_t(m_capacity - 1)); }
  void Allocate(gmMachine* a_machine, int32_t a_capacity);
  // Insertion of a key known to be absent; a_barrier false while rebuilding.
  void Insert(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value);
  void Resize(gmMachine* a_machine, int32_t a_capacity);
  void FindFree(gmMachine* a_machine);
  // An entry moved to another node while a trace of this table is unfinished.
  void ShadeMoved(gmGarbageCollector& a_gc, const gmTableNode& a_node);

  gmTableNode* m_nodes = nullptr;
  int32_t m_capacity = 0;
  int32_t m_count = 0;
  int32_t m_free = -1;
  int32_t m_traceCursor = 0;  // where an unfinished trace goes on
};

inline gmVariable gmVariable::Table(const gmTableObject* t) { return Object(GM_TABLE, t); }
