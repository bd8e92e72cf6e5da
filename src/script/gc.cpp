#include "script/gc.h"

#include "script/heap.h"
#include "script/machine.h"

namespace {
constexpr int kUnlimited = 0x7fffffff;
}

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
  SetPhase(ROOT_SCAN);
  ++m_cycle;
  m_cycleWork = 0;
  m_nativeReached = 0;
}

void gmGarbageCollector::ScanRoots() {
  if (m_rootScanner) m_rootScanner(m_rootUser, this);
}

int gmGarbageCollector::TraceGrey(int a_budget) {
  while (a_budget > 0 && !Empty(m_grey)) {
    gmObject* obj = static_cast<gmObject*>(m_grey.m_gcNext);
    obj->Unlink();
    PushFront(m_black, obj);
    if (obj->m_unfinished && m_restartUnfinished) {
      // The running cycle's trace of this table stopped part way; it is taken
      // to its end without marking anything, so the trace below starts afresh.
      const uint8_t white = m_whiteMask;
      m_whiteMask = 0;
      bool done = true;
      obj->Trace(m_machine, this, kUnlimited, done);
      m_whiteMask = white;
      obj->m_unfinished = 0;
      --m_unfinished;
    }
    bool finished = true;
    int work = obj->Trace(m_machine, this, a_budget, finished);
    if (work < 1) work = 1;  // every trace costs something, so an increment always ends
    a_budget -= work;
    m_cycleWork += size_t(work);
    if (!finished) {
      obj->Unlink();
      PushFront(m_grey, obj);
      if (!obj->m_unfinished) {
        obj->m_unfinished = 1;
        ++m_unfinished;
      }
    } else if (obj->m_unfinished) {
      obj->m_unfinished = 0;
      --m_unfinished;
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
      SetPhase(MARK);
      return false;
    case MARK:
      TraceGrey(a_workBudget);
      if (!Empty(m_grey)) return false;
      SetPhase(DESTROY);
      [[fallthrough]];
    case DESTROY:
      // Objects shaded after marking ended are traced before anything is destroyed.
      if (!Empty(m_grey)) {
        TraceGrey(a_workBudget);
        if (!Empty(m_grey)) return false;
      }
      if (Empty(m_garbage)) {
        SetPhase(IDLE);
        // What this cycle reached is the live native memory it knows of.
        m_lastCycleWork = m_cycleWork;
        m_nativeLimit = m_nativeReached * 2 > kNativeFloor ? m_nativeReached * 2 : kNativeFloor;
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
    } else if (m_phase == IDLE && m_native > m_nativeLimit) {
      // Not a cycle of the soft limit: the warning check does not count it.
      StartCycle();
      ++m_nativeCycles;
    }
    if (m_phase != IDLE) {
      const int extra = NativeAssist();
      const int work = extra > kUnlimited - m_workPerIncrement ? kUnlimited : m_workPerIncrement + extra;
      const int destructs = extra > kUnlimited - m_destructPerIncrement ? kUnlimited : m_destructPerIncrement + extra;
      if (Increment(work, destructs)) {
        if (m_cyclesSinceCheck >= 2) {
          if (m_callsSinceCheck < 100) ++m_warnings;
          m_cyclesSinceCheck = 0;
          m_callsSinceCheck = 0;
        }
        ++m_incrementalCycles;
      }
    }
    m_nativeNew = 0;
    return false;
  }
  ++m_fullCollections;
  FullCollect();
  m_nativeNew = 0;
  if (m_autoAdjust) AdjustLimits();
  if (m_torture) StartCycle();
  return true;
}

int gmGarbageCollector::NativeAssist() const {
  if (m_native <= m_nativeLimit || m_nativeNew == 0) return 0;
  // A cycle's work: the last one's, or one unit per object before any has run.
  size_t objects = 0;
  for (int p = 0; p < gmHeap::POOL_COUNT; ++p) objects += m_heap->LiveObjects(gmHeap::Pool(p));
  const double cycle = double(m_lastCycleWork > objects ? m_lastCycleWork : objects);
  // A limit's worth of new native memory pays for two cycles; one call does
  // at most that much, so even a huge burst costs no more than two cycles.
  double extra = 2.0 * cycle * double(m_nativeNew) / double(m_nativeLimit);
  if (extra > 2.0 * cycle) extra = 2.0 * cycle;
  return extra >= double(kUnlimited) ? kUnlimited : int(extra);
}

void gmGarbageCollector::SetNativeBytes(NativeRecord& a_record, size_t a_bytes) {
  if (a_bytes >= a_record.m_bytes) {
    m_native += a_bytes - a_record.m_bytes;
    m_nativeNew += a_bytes - a_record.m_bytes;
  } else {
    m_native -= a_record.m_bytes - a_bytes;
  }
  a_record.m_bytes = a_bytes;
}

void gmGarbageCollector::HoldNative(const void* a_native, size_t a_bytes) {
  NativeRecord& r = m_natives[a_native];
  // A new record was not reached by the running cycle.
  if (r.m_holders++ == 0) r.m_reachedIn = m_cycle - 1;
  SetNativeBytes(r, a_bytes);
}

void gmGarbageCollector::ReleaseNative(const void* a_native) {
  auto it = m_natives.find(a_native);
  if (it == m_natives.end() || --it->second.m_holders > 0) return;
  m_native -= it->second.m_bytes;
  m_natives.erase(it);
}

void gmGarbageCollector::TraceNative(const void* a_native, size_t a_bytes) {
  auto it = m_natives.find(a_native);
  if (it == m_natives.end()) return;
  NativeRecord& r = it->second;
  SetNativeBytes(r, a_bytes);
  if (r.m_reachedIn != m_cycle) {
    r.m_reachedIn = m_cycle;
    m_nativeReached += a_bytes;
  }
}

void gmGarbageCollector::ForgetNatives() {
  m_natives.clear();
  m_native = 0;
  m_nativeNew = 0;
  m_nativeReached = 0;
  m_nativeLimit = kNativeFloor;
}

void gmGarbageCollector::TortureStep() {
  if (!m_enabled) return;
  m_nativeNew = 0;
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
  // Finish the running cycle (or a fresh one), then one more complete cycle:
  // what that second cycle did not reach is everything unreachable now.
  if (m_phase == IDLE) StartCycle();
  if (m_shortcut && CanMarkOnce()) {
    ++m_shortcutCollects;
    FullCollectMarkingOnce();
  } else {
    FullCollectByCycles();
  }
  // A third cycle starts and destroys its whole garbage at once; its root scan
  // is left for the next increment.
  StartCycle();
  DestroyGarbage(kUnlimited);
  // Everything unreachable is gone: what is left is live.
  m_nativeLimit = m_native * 2 > kNativeFloor ? m_native * 2 : kNativeFloor;
}

void gmGarbageCollector::FullCollectByCycles() {
  while (!Increment(kUnlimited, kUnlimited)) {
  }
  StartCycle();
  while (!Increment(kUnlimited, kUnlimited)) {
  }
}

// Between the end of the running cycle's marking and the second cycle's root
// scan only the running cycle's garbage is destroyed. When that runs no host
// code (no user object among it) and no machine callback is told of the root
// scan, nothing can change the object graph there, so the second cycle
// reaches exactly the objects reachable from the roots now: the live set. The
// running cycle reached all of them too (that is what its write barrier is
// for), and a live object refers only to live ones. The embedder's root scan
// hook and the user types' trace callbacks only mark.
bool gmGarbageCollector::CanMarkOnce() const {
  if (m_machine && m_machine->GetHooks().m_machineCallback) return false;
  if (m_heap->LiveObjects(gmHeap::POOL_USER) > 0) {
    for (const gmGCLink* l = m_garbage.m_gcNext; l != &m_garbage; l = l->m_gcNext)
      if (static_cast<const gmObject*>(l)->m_pool == gmHeap::POOL_USER) return false;
  }
  // A stopped trace can be taken to its end without marking only for tables,
  // whose trace does nothing else.
  if (m_unfinished > 0) {
    for (const gmGCLink* l = m_grey.m_gcNext; l != &m_grey; l = l->m_gcNext) {
      const gmObject* obj = static_cast<const gmObject*>(l);
      if (obj->m_unfinished && obj->m_pool != gmHeap::POOL_TABLE) return false;
    }
  }
  return true;
}

// The same end state as FullCollectByCycles with the live set marked once:
//  1. The second cycle's marking comes first, from the roots as they are now,
//     counting everything the running cycle reached or may still reach as not
//     yet reached. Its trace order, and so the list order of the live set, is
//     the second cycle's, since both start with every live object unreached.
//     A root scan the running cycle still has to do would only shade roots,
//     which are live: it is left out.
//  2. The running cycle's marking is finished without the live set. What is
//     left is the dead objects it reaches from its grey ones. Live objects
//     reach only live ones, so leaving them out does not change the order in
//     which the dead ones are traced; they stay in the black list in the
//     order the second cycle's flip turns into its white list.
//  3. The running cycle destroys its garbage, the second cycle flips, its
//     marking is the live set of step 1, and its destruction runs as usual:
//     a destruct callback there sees the same state as without the shortcut.
void gmGarbageCollector::FullCollectMarkingOnce() {
  const int epoch = m_epoch;
  gmGCLink black, grey;
  InitHead(black);
  InitHead(grey);
  Splice(black, m_black);
  Splice(grey, m_grey);
  m_epoch = uint8_t((epoch + 1) & 3);
  m_whiteMask = uint8_t(MarkBit(epoch) | MarkBit(epoch + 3));
  m_restartUnfinished = true;
  ScanRoots();
  while (!Empty(m_grey)) TraceGrey(kUnlimited);
  m_restartUnfinished = false;
  gmGCLink live;
  InitHead(live);
  Splice(live, m_black);

  m_epoch = uint8_t(epoch);
  SetPhase(MARK);
  Splice(m_black, black);
  Splice(m_grey, grey);
  while (!Empty(m_grey)) TraceGrey(kUnlimited);
  DestroyGarbage(kUnlimited);
  SetPhase(IDLE);

  StartCycle();
  Splice(m_black, live);
  SetPhase(DESTROY);
  while (!Increment(kUnlimited, kUnlimited)) {
  }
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
  m_shortcutCollects = 0;
  m_cyclesSinceCheck = 0;
  m_callsSinceCheck = 0;
  m_nativeCycles = 0;
  m_lastCycleWork = 0;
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
  SetPhase(IDLE);
  m_unfinished = 0;
  // Every holder is gone; a native object that lives on elsewhere is no
  // longer this machine's.
  ForgetNatives();
}

const gmGCLink* gmGarbageCollector::ListHead(int a_which) const {
  const gmGCLink* lists[] = {&m_black, &m_grey, &m_white, &m_garbage, &m_persistent};
  return lists[a_which];
}

size_t gmGarbageCollector::CountList(int a_which) const {
  size_t n = 0;
  ForEachObject(a_which, [&n](gmObject*) { ++n; });
  return n;
}
