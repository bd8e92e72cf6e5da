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
}  // namespace

const gmVariable* gmTableObject::Find(const gmVariable& a_key) const {
  if (m_capacity == 0 || a_key.m_type == GM_NULL) return nullptr;
  int32_t n = MainNode(a_key);
  do {
    const gmTableNode& node = m_nodes[n];
    if (node.m_key.SameKey(a_key)) return &node.m_value;
    n = node.m_next;
  } while (n >= 0);
  return nullptr;
}

void gmTableObject::Allocate(gmMachine* a_machine, int32_t a_capacity) {
  m_nodes = static_cast<gmTableNode*>(a_machine->GetHeap().Alloc(sizeof(gmTableNode) * size_t(a_capacity)));
  for (int32_t i = 0; i < a_capacity; ++i) EmptyNode(m_nodes[i]);
  m_capacity = a_capacity;
  m_free = a_capacity - 1;
}

void gmTableObject::Set(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value) {
  if (m_capacity == 0) Allocate(a_machine, 4);
  if (a_key.m_type == GM_NULL) return;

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
  FindFree(a_machine);
}

void gmTableObject::FindFree(gmMachine* a_machine) {
  while (m_free >= 0 && m_nodes[m_free].m_key.m_type != GM_NULL) --m_free;
  if (m_free >= 0) return;
  const int32_t c = m_capacity;
  const int32_t n = m_count;
  if (n >= c - c / 4) {
    Resize(a_machine, c * 2);
  } else if (n > c / 4 || c < 5) {
    for (int32_t i = c - 1; i >= 0; --i) {
      if (m_nodes[i].m_key.m_type == GM_NULL) {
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
  gmTableNode* old = m_nodes;
  const int32_t oldCapacity = m_capacity;
  Allocate(a_machine, a_capacity);
  m_count = 0;
  // Reinsertion moves entries without touching the write barrier: nothing is lost.
  // Under an unfinished trace every entry may land in a node already passed,
  // so all of them are shaded.
  gmGarbageCollector& gc = a_machine->GetGC();
  const bool shade = m_traceCursor > 0 && gc.IsRunning();
  for (int32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].m_key.m_type == GM_NULL) continue;
    if (shade) {
      gc.ShadeVariable(old[i].m_key);
      gc.ShadeVariable(old[i].m_value);
    }
    Insert(a_machine, old[i].m_key, old[i].m_value);
  }
  if (m_traceCursor > m_capacity) m_traceCursor = m_capacity;
  a_machine->GetHeap().Free(old, sizeof(gmTableNode) * size_t(oldCapacity));
}

bool gmTableObject::Iterate(int& a_pos, gmVariable* a_key, gmVariable* a_value) const {
  int i = a_pos == GM_TABLE_ITER_START ? 0 : a_pos;
  if (i >= 0) {
    for (; i < m_capacity; ++i) {
      const gmTableNode& node = m_nodes[i];
      if (node.m_key.m_type != GM_NULL) {
        if (a_key) *a_key = node.m_key;
        if (a_value) *a_value = node.m_value;
        a_pos = i + 1;
        return true;
      }
    }
  }
  a_pos = GM_TABLE_ITER_END;
  return false;
}

gmTableObject* gmTableObject::Duplicate(gmMachine* a_machine) const {
  gmTableObject* copy = a_machine->GetHeap().AllocTable();
  if (m_capacity == 0) return copy;
  copy->Allocate(a_machine, m_capacity);
  for (int32_t i = 0; i < m_capacity; ++i) {
    if (m_nodes[i].m_key.m_type != GM_NULL) copy->Set(a_machine, m_nodes[i].m_key, m_nodes[i].m_value);
  }
  return copy;
}

void gmTableObject::Destruct(gmMachine* a_machine) {
  a_machine->GetHeap().Free(m_nodes, sizeof(gmTableNode) * size_t(m_capacity));
  m_nodes = nullptr;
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
  for (; i < m_capacity; ++i) {
    const gmTableNode& node = m_nodes[i];
    if (node.m_key.m_type > GM_LAST_VALUE_TYPE) {
      a_gc->MarkObject(node.m_key.GetObject());
      ++work;
    }
    if (node.m_value.m_type > GM_LAST_VALUE_TYPE) {
      a_gc->MarkObject(node.m_value.GetObject());
      ++work;
    }
    // At least one node per call, so every increment makes progress.
    if (work >= a_workLeft && i + 1 < m_capacity) {
      m_traceCursor = i + 1;
      a_finished = false;
      return work;
    }
  }
  m_traceCursor = 0;
  a_finished = true;
  return work;
}
