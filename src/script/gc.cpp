#include "script/gc.h"

#include "script/heap.h"

gmGarbageCollector::gmGarbageCollector(gmHeap* a_heap, gmMachine* a_machine) : m_heap(a_heap), m_machine(a_machine) {
  InitHead(m_black);
  InitHead(m_grey);
  InitHead(m_white);
  InitHead(m_garbage);
  InitHead(m_persistent);
}

gmGarbageCollector::~gmGarbageCollector() = default;

void gmGarbageCollector::Splice(gmGCLink& a_to, gmGCLink& a_from) {
  if (Empty(a_from)) return;
  gmGCLink* first = a_from.m_gcNext;
  gmGCLink* last = a_from.m_gcPrev;
  last->m_gcNext = a_to.m_gcNext;
  a_to.m_gcNext->m_gcPrev = last;
  a_to.m_gcNext = first;
  first->m_gcPrev = &a_to;
  InitHead(a_from);
}

void gmGarbageCollector::MakePersistent(gmObject* a_obj) {
  a_obj->Unlink();
  LinkPersistent(a_obj);
}

void gmGarbageCollector::StartCycle() {
  if (m_phase != IDLE) return;
  // The previous cycle left no grey objects and destroyed its garbage; what it
  // did not reach is now garbage, and everything else waits to be reached again.
  Splice(m_garbage, m_white);
  Splice(m_white, m_black);
  m_epoch = uint8_t((m_epoch + 1) & 3);
  m_phase = ROOT_SCAN;
}

void gmGarbageCollector::ScanRoots() {
  if (m_rootScanner) m_rootScanner(m_rootUser, this);
}

int gmGarbageCollector::TraceGrey(int a_budget) {
  while (a_budget > 0 && !Empty(m_grey)) {
    gmObject* obj = static_cast<gmObject*>(m_grey.m_gcNext);
    obj->Unlink();
    PushFront(m_black, obj);
    bool finished = true;
    int work = obj->Trace(m_machine, this, a_budget, finished);
    if (work < 1) work = 1;  // every trace costs something, so an increment always ends
    a_budget -= work;
    if (!finished) {
      obj->Unlink();
      PushFront(m_grey, obj);
    }
  }
  return a_budget;
}

void gmGarbageCollector::DestroyGarbage(int a_max) {
  for (int n = 0; n < a_max && !Empty(m_garbage); ++n) {
    gmObject* obj = static_cast<gmObject*>(m_garbage.m_gcNext);
    obj->Unlink();
    m_heap->DestroyObject(obj);
  }
}

bool gmGarbageCollector::Increment(int a_workBudget, int a_destructBudget) {
  switch (m_phase) {
    case IDLE:
      return false;
    case ROOT_SCAN:
      ScanRoots();
      m_phase = MARK;
      return false;
    case MARK:
      TraceGrey(a_workBudget);
      if (!Empty(m_grey)) return false;
      m_phase = DESTROY;
      [[fallthrough]];
    case DESTROY:
      // Objects shaded after marking ended are traced before anything is destroyed.
      if (!Empty(m_grey)) {
        TraceGrey(a_workBudget);
        if (!Empty(m_grey)) return false;
      }
      if (Empty(m_garbage)) {
        m_phase = IDLE;
        return true;
      }
      DestroyGarbage(a_destructBudget);
      return false;
  }
  return false;
}

bool gmGarbageCollector::CollectGarbage(bool a_force) {
  if (!m_enabled) return false;
  if (m_torture && !a_force) {
    TortureStep();
    return false;
  }
  if (m_hard < m_soft) m_soft = m_hard;
  ++m_callsSinceCheck;
  if (!a_force && m_heap->MemoryUsage() <= size_t(m_hard < 0 ? 0 : m_hard)) {
    if (m_phase == IDLE && m_heap->MemoryUsage() > size_t(m_soft < 0 ? 0 : m_soft)) {
      StartCycle();
      ++m_cyclesSinceCheck;
    }
    if (m_phase != IDLE) {
      if (Increment(m_workPerIncrement, m_destructPerIncrement)) {
        if (m_cyclesSinceCheck >= 2) {
          if (m_callsSinceCheck < 100) ++m_warnings;
          m_cyclesSinceCheck = 0;
          m_callsSinceCheck = 0;
        }
        ++m_incrementalCycles;
      }
    }
    return false;
  }
  ++m_fullCollections;
  FullCollect();
  if (m_autoAdjust) AdjustLimits();
  if (m_torture) StartCycle();
  return true;
}

void gmGarbageCollector::TortureStep() {
  if (!m_enabled) return;
  constexpr int kUnlimited = 0x7fffffff;
  StartCycle();
  if (Increment(kUnlimited, kUnlimited)) {
    ++m_incrementalCycles;
    StartCycle();
  }
}

void gmGarbageCollector::AdjustLimits() {
  const float u = float(m_heap->MemoryUsage());
  const float h = float(m_hard);
  const float s = float(m_soft);
  if (u < s) {
    if (u / h < 0.5f) return;
    const float r = s / h - 0.1f;
    if (r > 0.25f) {
      if (u < h * r) m_soft = int(h * r);
    } else {
      ++m_warnings;
    }
    return;
  }
  const int g = int(u * 1.5f);
  const int s2 = m_soft > int(float(g) * 0.9f) ? m_soft : int(float(g) * 0.9f);
  const int h2 = m_hard > g ? m_hard : g;
  m_soft = s2;
  m_hard = (float(s2) / float(h2) < 0.9f) ? int(float(s2) * 1.1111112f) : h2;
}

void gmGarbageCollector::FullCollect() {
  constexpr int kUnlimited = 0x7fffffff;
  // Finish the running cycle (or a fresh one), then one more complete cycle:
  // what that second cycle did not reach is everything unreachable now.
  if (m_phase == IDLE) StartCycle();
  while (!Increment(kUnlimited, kUnlimited)) {
  }
  StartCycle();
  while (!Increment(kUnlimited, kUnlimited)) {
  }
  // A third cycle starts and destroys its whole garbage at once; its root scan
  // is left for the next increment.
  StartCycle();
  DestroyGarbage(kUnlimited);
}

void gmGarbageCollector::ResetSettings(int a_work, int a_destructs) {
  m_enabled = true;
  m_autoAdjust = true;
  m_workPerIncrement = a_work;
  m_destructPerIncrement = a_destructs;
  m_hard = kDefaultHard;
  m_soft = kDefaultSoft;
  m_fullCollections = 0;
  m_incrementalCycles = 0;
  m_warnings = 0;
  m_cyclesSinceCheck = 0;
  m_callsSinceCheck = 0;
}

void gmGarbageCollector::DestroyAll() {
  // Destruct callbacks may look at other objects, so every object stays valid
  // until all callbacks have run: user objects go first, then the rest.
  gmGCLink* lists[] = {&m_black, &m_grey, &m_white, &m_garbage, &m_persistent};
  gmGCLink all;
  InitHead(all);
  for (gmGCLink* l : lists) Splice(all, *l);
  gmGCLink rest;
  InitHead(rest);
  while (!Empty(all)) {
    gmObject* obj = static_cast<gmObject*>(all.m_gcNext);
    obj->Unlink();
    if (obj->m_pool == gmHeap::POOL_USER) {
      m_heap->DestroyObject(obj);
    } else {
      PushFront(rest, obj);
    }
  }
  while (!Empty(rest)) {
    gmObject* obj = static_cast<gmObject*>(rest.m_gcNext);
    obj->Unlink();
    m_heap->DestroyObject(obj);
  }
  m_phase = IDLE;
}

size_t gmGarbageCollector::CountList(int a_which) const {
  const gmGCLink* lists[] = {&m_black, &m_grey, &m_white, &m_garbage, &m_persistent};
  size_t n = 0;
  for (const gmGCLink* l = lists[a_which]->m_gcNext; l != lists[a_which]; l = l->m_gcNext) ++n;
  return n;
}
