#include "script/table_object.h"

#include <cstring>

#include "script/machine.h"
#include "script/run_error.h"

namespace {
inline void EmptyNode(gmTableNode& a_node) {
  a_node.m_key.m_type = GM_NULL;
  a_node.m_key.m_bits = 0;
  a_node.m_value.m_type = GM_NULL;
  a_node.m_value.m_bits = 0;
  a_node.m_next = -1;
}

// A new node array is filled by copying this one (whole-node stores).
const gmTableNode kEmptyNode = [] {
  gmTableNode node;
  std::memset(static_cast<void*>(&node), 0, sizeof node);
  EmptyNode(node);
  return node;
}();

// Bytes of a node array, what either form counts.
inline size_t NodeBytes(int32_t a_capacity) { return sizeof(gmTableNode) * size_t(a_capacity); }
inline size_t ValueBytes(int32_t a_capacity) { return sizeof(gmVariable) * size_t(a_capacity); }
}  // namespace

void gmTableObject::Allocate(gmMachine* a_machine, int32_t a_capacity, bool a_array) {
  gmHeap& heap = a_machine->GetHeap();
  if (a_array) {
    // Counted as the node array it stands for, so the memory usage does not
    // depend on the form.
    gmVariable* values =
        static_cast<gmVariable*>(heap.AllocCounted(ValueBytes(a_capacity), NodeBytes(a_capacity)));
    // Empty: type and word 1 zero (a null value as scripts compare it).
    std::memset(static_cast<void*>(values), 0, ValueBytes(a_capacity));
    m_values = values;
    m_arrayLimit = uint32_t(a_capacity);
  } else {
    gmTableNode* nodes = static_cast<gmTableNode*>(heap.Alloc(NodeBytes(a_capacity)));
    for (int32_t i = 0; i < a_capacity; ++i) std::memcpy(static_cast<void*>(&nodes[i]), &kEmptyNode, sizeof kEmptyNode);
    m_nodes = nodes;
    m_arrayLimit = 0;
  }
  m_capacity = a_capacity;
  m_free = a_capacity - 1;
}

void gmTableObject::FreeNodes(gmMachine* a_machine) {
  gmHeap& heap = a_machine->GetHeap();
  if (m_arrayLimit) {
    heap.FreeCounted(m_values, ValueBytes(m_capacity), NodeBytes(m_capacity));
  } else if (m_nodes) {
    heap.Free(m_nodes, NodeBytes(m_capacity));
  }
  m_values = nullptr;
  m_nodes = nullptr;
  m_arrayLimit = 0;
}

void gmTableObject::ToNodeForm(gmMachine* a_machine) {
  gmTableNode* nodes = static_cast<gmTableNode*>(a_machine->GetHeap().Alloc(NodeBytes(m_capacity)));
  for (int32_t i = 0; i < m_capacity; ++i) {
    gmTableNode& node = nodes[i];
    if (m_values[i].m_type == GM_NULL) {
      EmptyNode(node);
    } else {
      node.m_key = gmVariable::Int(i);
      node.m_key.SetHigh(0.0f, 0.0f);
      node.m_value = m_values[i];
      node.m_next = -1;
    }
  }
  a_machine->GetHeap().FreeCounted(m_values, ValueBytes(m_capacity), NodeBytes(m_capacity));
  m_values = nullptr;
  m_nodes = nodes;
  m_arrayLimit = 0;
}

void gmTableObject::Set(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value) {
  // The common growth of an array first: a new int key into its own empty
  // node, not the free cursor's, so the cursor stays where it is.
  if (InArray(a_key) && a_value.m_type != GM_NULL && m_values[a_key.m_int].m_type == GM_NULL &&
      a_key.m_int != m_free && m_free >= 0) {
    m_values[a_key.m_int] = a_value;
    ++m_count;
    return;
  }
  SetEntry(a_machine, a_key, a_value);
}

void gmTableObject::SetEntry(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value) {
  if (m_capacity == 0) {
    // The first nodes: an array while the first key would lie in its own node.
    Allocate(a_machine, 4, a_key.m_type == GM_NULL || (a_key.m_type == GM_INT && uint32_t(a_key.m_int) < 4));
  }
  if (a_key.m_type == GM_NULL) return;
  if (m_arrayLimit) {
    // A key in the array is in its own node or absent; any other key is absent.
    if (InArray(a_key) && m_values[a_key.m_int].m_type != GM_NULL) {
      gmVariable& slot = m_values[a_key.m_int];
      // An int key needs no shading.
      a_machine->GetGC().ShadeVariable(slot);
      if (a_value.m_type != GM_NULL) {
        slot = a_value;
      } else {
        slot.SetNull();
        --m_count;
      }
      return;
    }
    if (a_value.m_type != GM_NULL) Insert(a_machine, a_key, a_value);
    return;
  }

  const int32_t mp = MainNode(a_key);
  int32_t prev = -1;
  for (int32_t n = mp; n >= 0; prev = n, n = m_nodes[n].m_next) {
    gmTableNode& node = m_nodes[n];
    if (!node.m_key.SameKey(a_key)) continue;
    gmGarbageCollector& gc = a_machine->GetGC();
    if (a_value.m_type != GM_NULL) {
      gc.ShadeVariable(node.m_value);
      node.m_value = a_value;
      return;
    }
    gc.ShadeVariable(node.m_key);
    gc.ShadeVariable(node.m_value);
    const int32_t next = node.m_next;
    if (prev >= 0) {
      m_nodes[prev].m_next = next;
      EmptyNode(node);
    } else if (next >= 0) {
      // Removing a chain head: its successor moves up so the chain still starts
      // at its main node.
      node = m_nodes[next];
      EmptyNode(m_nodes[next]);
      ShadeMoved(gc, node);
    } else {
      EmptyNode(node);
    }
    --m_count;
    return;
  }
  if (a_value.m_type == GM_NULL) return;
  Insert(a_machine, a_key, a_value);
}

void gmTableObject::ShadeMoved(gmGarbageCollector& a_gc, const gmTableNode& a_node) {
  if (m_traceCursor > 0) {
    a_gc.ShadeVariable(a_node.m_key);
    a_gc.ShadeVariable(a_node.m_value);
  }
}

void gmTableObject::Insert(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value) {
  // A growth that failed (out of memory) left no free node: try again first.
  if (m_free < 0) FindFree(a_machine);
  if (m_arrayLimit) {
    if (InArray(a_key)) {
      // Its own node, empty since the key is absent.
      m_values[a_key.m_int] = a_value;
      ++m_count;
      if (m_values[m_free].m_type != GM_NULL) FindFree(a_machine);
      return;
    }
    ToNodeForm(a_machine);
  }
  PlaceNode(a_machine, a_key, a_value);
  // The cursor moves only when its node was taken.
  if (m_nodes[m_free].m_key.m_type != GM_NULL) FindFree(a_machine);
}

void gmTableObject::PlaceNode(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value) {
  const int32_t mp = MainNode(a_key);
  gmTableNode& main = m_nodes[mp];
  if (main.m_key.m_type == GM_NULL) {
    main.m_key = a_key;
    main.m_value = a_value;
    main.m_next = -1;
  } else {
    const int32_t f = m_free;  // always an empty node here
    gmTableNode& freeNode = m_nodes[f];
    const int32_t other = MainNode(main.m_key);
    if (other == mp) {
      // A colliding key: the new entry follows the main node.
      freeNode.m_key = a_key;
      freeNode.m_value = a_value;
      freeNode.m_next = main.m_next;
      main.m_next = f;
    } else {
      // The main node holds an entry of another chain: move it out.
      int32_t p = other;
      while (m_nodes[p].m_next != mp) p = m_nodes[p].m_next;
      m_nodes[p].m_next = f;
      freeNode = main;
      ShadeMoved(a_machine->GetGC(), freeNode);
      main.m_key = a_key;
      main.m_value = a_value;
      main.m_next = -1;
    }
  }
  ++m_count;
}

void gmTableObject::FindFree(gmMachine* a_machine) {
  if (m_count == m_capacity) {
    m_free = -1;  // every node taken: the walk would pass the first one
  } else if (m_arrayLimit) {
    while (m_free >= 0 && m_values[m_free].m_type != GM_NULL) --m_free;
  } else {
    while (m_free >= 0 && m_nodes[m_free].m_key.m_type != GM_NULL) --m_free;
  }
  if (m_free >= 0) return;
  const int32_t c = m_capacity;
  const int32_t n = m_count;
  if (n >= c - c / 4) {
    Resize(a_machine, c * 2);
  } else if (n > c / 4 || c < 5) {
    for (int32_t i = c - 1; i >= 0; --i) {
      if (m_arrayLimit ? m_values[i].m_type == GM_NULL : m_nodes[i].m_key.m_type == GM_NULL) {
        m_free = i;
        return;
      }
    }
    Resize(a_machine, c);
  } else {
    Resize(a_machine, c / 2);
  }
}

void gmTableObject::Resize(gmMachine* a_machine, int32_t a_capacity) {
  // Far below where the doubling would overflow; the table is unchanged.
  if (a_capacity > kMaxCapacity) throw gmRunError(GM_ERROR_OUT_OF_MEMORY);
  // Reinsertion in node order puts each int key below the new capacity into
  // its own node, which no earlier key can have taken: when every key is one,
  // the rebuilt table is an array with the entries where they were.
  bool array = true;
  if (m_arrayLimit) {
    for (int32_t i = a_capacity; i < m_capacity && array; ++i) array = m_values[i].m_type == GM_NULL;
  } else {
    for (int32_t i = 0; i < m_capacity && array; ++i) {
      const gmVariable& key = m_nodes[i].m_key;
      array = key.m_type == GM_NULL || (key.m_type == GM_INT && uint32_t(key.m_int) < uint32_t(a_capacity));
    }
  }
  gmTableNode* oldNodes = m_arrayLimit ? nullptr : m_nodes;
  gmVariable* oldValues = m_arrayLimit ? m_values : nullptr;
  const int32_t oldCapacity = m_capacity;
  const int32_t count = m_count;
  Allocate(a_machine, a_capacity, array);
  // Reinsertion moves entries without touching the write barrier: nothing is lost.
  // Under an unfinished trace every entry may land in a node already passed,
  // so all of them are shaded.
  gmGarbageCollector& gc = a_machine->GetGC();
  const bool shade = m_traceCursor > 0 && gc.IsRunning();
  if (oldValues && array) {
    // Nodes stay where they were.
    std::memcpy(static_cast<void*>(m_values), oldValues, ValueBytes(oldCapacity < a_capacity ? oldCapacity : a_capacity));
    m_count = count;
    if (shade) {
      for (int32_t i = 0; i < m_capacity; ++i) gc.ShadeVariable(m_values[i]);
    }
  } else if (oldValues) {
    m_count = 0;
    for (int32_t i = 0; i < oldCapacity; ++i) {
      const gmVariable& value = oldValues[i];
      if (value.m_type == GM_NULL) continue;
      if (shade) gc.ShadeVariable(value);  // the key is an int
      Insert(a_machine, gmVariable::Int(i), value);
    }
  } else {
    m_count = 0;
    for (int32_t i = 0; i < oldCapacity; ++i) {
      const gmTableNode& node = oldNodes[i];
      if (node.m_key.m_type == GM_NULL) continue;
      if (shade) {
        gc.ShadeVariable(node.m_key);
        gc.ShadeVariable(node.m_value);
      }
      if (array) {
        m_values[node.m_key.m_int] = node.m_value;
        ++m_count;
      } else {
        // Fewer entries than nodes: the cursor always finds an empty one.
        PlaceNode(a_machine, node.m_key, node.m_value);
        while (m_nodes[m_free].m_key.m_type != GM_NULL) --m_free;
      }
    }
  }
  // Every node above the highest empty one is taken: the cursor the
  // reinsertions would have left.
  if (array) FindFree(a_machine);
  if (m_traceCursor > m_capacity) m_traceCursor = m_capacity;
  if (oldValues) {
    a_machine->GetHeap().FreeCounted(oldValues, ValueBytes(oldCapacity), NodeBytes(oldCapacity));
  } else {
    a_machine->GetHeap().Free(oldNodes, NodeBytes(oldCapacity));
  }
}

bool gmTableObject::Iterate(int& a_pos, gmVariable* a_key, gmVariable* a_value) const {
  int i = a_pos == GM_TABLE_ITER_START ? 0 : a_pos;
  if (i >= 0) {
    for (; i < m_capacity; ++i) {
      if (m_arrayLimit) {
        if (m_values[i].m_type == GM_NULL) continue;
        if (a_key) a_key->SetInt(i);
        if (a_value) *a_value = m_values[i];
      } else {
        const gmTableNode& node = m_nodes[i];
        if (node.m_key.m_type == GM_NULL) continue;
        if (a_key) *a_key = node.m_key;
        if (a_value) *a_value = node.m_value;
      }
      a_pos = i + 1;
      return true;
    }
  }
  a_pos = GM_TABLE_ITER_END;
  return false;
}

gmTableObject* gmTableObject::Duplicate(gmMachine* a_machine) const {
  gmTableObject* copy = a_machine->GetHeap().AllocTable();
  if (m_capacity == 0) return copy;
  copy->Allocate(a_machine, m_capacity, m_arrayLimit != 0);
  gmVariable key, value;
  for (int pos = GM_TABLE_ITER_START; Iterate(pos, &key, &value);) copy->Set(a_machine, key, value);
  return copy;
}

void gmTableObject::Destruct(gmMachine* a_machine) {
  FreeNodes(a_machine);
  m_capacity = 0;
  m_count = 0;
}

// A large table is traced over several increments: the node index to go on
// from is kept. Entries that insertion, removal or a rebuild move while a
// trace is unfinished are shaded where they move (ShadeMoved, Resize), since
// they may land in nodes the trace has already passed.
int gmTableObject::Trace(gmMachine*, gmGarbageCollector* a_gc, int a_workLeft, bool& a_finished) {
  int work = 1;
  int32_t i = m_traceCursor < m_capacity ? m_traceCursor : 0;
  const int32_t capacity = m_capacity;
  // The budget is looked at after each node; it changes only where a
  // reference is marked, and is spent at the start only when a_workLeft <= 1.
  // At least one node per call, so every increment makes progress.
  int32_t end = work >= a_workLeft && i + 1 < capacity ? i + 1 : capacity;
  if (m_arrayLimit) {
    const gmVariable* values = m_values;
    // Int keys: only the values can be references.
    for (; i < end; ++i) {
      if (values[i].m_type > GM_LAST_VALUE_TYPE) {
        a_gc->MarkObject(values[i].GetObject());
        if (++work >= a_workLeft && i + 1 < capacity) end = i + 1;
      }
    }
  } else {
    const gmTableNode* nodes = m_nodes;
    for (; i < end; ++i) {
      const gmTableNode& node = nodes[i];
      if (node.m_key.m_type > GM_LAST_VALUE_TYPE) {
        a_gc->MarkObject(node.m_key.GetObject());
        ++work;
      }
      if (node.m_value.m_type > GM_LAST_VALUE_TYPE) {
        a_gc->MarkObject(node.m_value.GetObject());
        ++work;
      }
      if (work >= a_workLeft && i + 1 < capacity) end = i + 1;
    }
  }
  if (i < capacity) {
    m_traceCursor = i;
    a_finished = false;
    return work;
  }
  m_traceCursor = 0;
  a_finished = true;
  return work;
}

// Every script table is one of these cells: the array form must not make
// them bigger.
static_assert(sizeof(gmTableObject) <= 56, "a table cell grew");
