// table_object.h - gmTableObject, the script's hash table from values to values.
//
// A chained scatter table whose nodes live in one power-of-two array from the
// block allocator. Key identity is (type id, word 1); a reference key hashes as
// word 1 >> 2, any other key as word 1; the main node is hash & (capacity - 1).
// Iteration walks the node array in index order, which scripts can see.
//
// Array form: while every entry is an int key k < capacity lying in node k
// (its own main node), the node array is fully determined by which keys are
// present, so the table keeps only the values (a null value is an empty node)
// and leaves keys and links implicit. It behaves exactly as the node array it
// stands for: same capacity, free cursor, growth, iteration and counted
// memory (the block is counted as the node array would be). An insertion that
// would put an entry anywhere else turns it into the node form first; a
// rebuild whose keys all fit takes the array form again.
//
//   Get(key)                      value or null
//   Set(machine, key, value)      null value removes; null key does nothing
//   Count(), Capacity()
//   Iterate(pos, &key, &value)    pos starts at -2 (GM_TABLE_ITER_START), ends at -1
//   Duplicate(machine)            shallow copy (create it through gmHeap::AllocTable)
//   Nodes()[i], FreeCursor()      the node layout, in either form (tests, tools)
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/object.h"

constexpr int GM_TABLE_ITER_START = -2;
constexpr int GM_TABLE_ITER_END = -1;

struct gmTableNode {
  gmVariable m_key;
  gmVariable m_value;
  int32_t m_next;  // index of the next node of the chain, -1 at the end
};

// Read-only view of a table's nodes as the node form lays them out.
class gmTableNodes {
 public:
  gmTableNodes(const gmTableNode* a_nodes, const gmVariable* a_values) : m_nodes(a_nodes), m_values(a_values) {}
  gmTableNode operator[](int a_index) const {
    if (m_nodes) return m_nodes[a_index];
    gmTableNode node;
    if (m_values[a_index].m_type == GM_NULL) {
      node.m_key = gmVariable::Null();
      node.m_value = gmVariable::Null();
    } else {
      node.m_key = gmVariable::Int(a_index);
      node.m_value = m_values[a_index];
    }
    node.m_key.SetHigh(0.0f, 0.0f);
    node.m_next = -1;
    return node;
  }

 private:
  const gmTableNode* m_nodes;
  const gmVariable* m_values;
};

class gmTableObject final : public gmObject {
 public:
  gmVariable Get(const gmVariable& a_key) const {
    // An empty node's value in the array is null (type and word 1 zero).
    if (InArray(a_key)) return m_values[a_key.m_int];
    if (m_arrayLimit || !m_nodes || a_key.m_type == GM_NULL) return gmVariable::Null();
    int32_t n = MainNode(a_key);
    do {
      const gmTableNode& node = m_nodes[n];
      if (node.m_key.SameKey(a_key)) return node.m_value;
      n = node.m_next;
    } while (n >= 0);
    return gmVariable::Null();
  }
  // Reads the slot of a key without copying; null pointer when absent.
  const gmVariable* Find(const gmVariable& a_key) const {
    if (InArray(a_key)) return m_values[a_key.m_int].m_type != GM_NULL ? &m_values[a_key.m_int] : nullptr;
    if (m_arrayLimit || !m_nodes || a_key.m_type == GM_NULL) return nullptr;
    int32_t n = MainNode(a_key);
    do {
      const gmTableNode& node = m_nodes[n];
      if (node.m_key.SameKey(a_key)) return &node.m_value;
      n = node.m_next;
    } while (n >= 0);
    return nullptr;
  }
  // The value slot in node a_hint when that node holds the key (type id,
  // word 1); null otherwise, with no further lookup.
  const gmVariable* AtHint(int32_t a_type, uint32_t a_bits, int32_t a_hint) const {
    if (m_arrayLimit || uint32_t(a_hint) >= uint32_t(m_capacity)) return nullptr;
    const gmTableNode& node = m_nodes[a_hint];
    return node.m_key.m_type == a_type && node.m_key.m_bits == a_bits ? &node.m_value : nullptr;
  }
  // Find, also giving the node the key was found in (for AtHint later); -1
  // when it is absent or the table is in the array form.
  const gmVariable* FindNode(const gmVariable& a_key, int32_t* a_node) const {
    const gmVariable* slot = Find(a_key);
    *a_node = slot && !m_arrayLimit ? int32_t(reinterpret_cast<const gmTableNode*>(
                                                  reinterpret_cast<const char*>(slot) - offsetof(gmTableNode, m_value)) -
                                              m_nodes)
                                    : -1;
    return slot;
  }
  // The value slot of a key the table holds, for overwriting it in place
  // (the caller shades the old value, as Set does); null when absent.
  gmVariable* ValueSlot(const gmVariable& a_key) { return const_cast<gmVariable*>(Find(a_key)); }

  void Set(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value);

  int Count() const { return m_count; }
  int Capacity() const { return m_capacity; }
  // True while the table keeps only values (see the top of this file).
  bool IsArrayForm() const { return m_arrayLimit != 0; }

  // Next entry at or after a_pos; false (a_pos = -1) when there is none.
  bool Iterate(int& a_pos, gmVariable* a_key, gmVariable* a_value) const;

  gmTableObject* Duplicate(gmMachine* a_machine) const;

  // Node access for tests and tools that show the layout.
  gmTableNodes Nodes() const {
    return m_arrayLimit ? gmTableNodes(nullptr, m_values) : gmTableNodes(m_nodes, nullptr);
  }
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
  void SetEntry(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value);
  // An int key with its own node in the array form (never in the node form).
  bool InArray(const gmVariable& a_key) const {
    return a_key.m_type == GM_INT && uint32_t(a_key.m_int) < m_arrayLimit;
  }
  // A new node array (a_array: values only), all empty, free cursor on the last node.
  void Allocate(gmMachine* a_machine, int32_t a_capacity, bool a_array);
  void FreeNodes(gmMachine* a_machine);
  // Array form to node form, nothing moving.
  void ToNodeForm(gmMachine* a_machine);
  // Insertion of a key known to be absent (either form; one that does not
  // fit the array turns it into the node form).
  void Insert(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value);
  // Node form: the entry into its main node or, when that is taken, the free
  // cursor's node (which must be empty); the cursor is left where it is.
  void PlaceNode(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value);
  void Resize(gmMachine* a_machine, int32_t a_capacity);
  void FindFree(gmMachine* a_machine);
  // An entry moved to another node while a trace of this table is unfinished.
  void ShadeMoved(gmGarbageCollector& a_gc, const gmTableNode& a_node);

  // First, so it fills the space after the object header: a table cell stays
  // as small as before the array form.
  uint32_t m_arrayLimit = 0;  // the capacity in the array form, else 0
  // The node form's nodes, or the array form's values (m_arrayLimit says which).
  union {
    gmTableNode* m_nodes = nullptr;
    gmVariable* m_values;
  };
  int32_t m_capacity = 0;
  int32_t m_count = 0;
  int32_t m_free = -1;
  int32_t m_traceCursor = 0;  // where an unfinished trace goes on
};

inline gmVariable gmVariable::Table(const gmTableObject* t) { return Object(GM_TABLE, t); }
