// gc.h - gmGarbageCollector, the incremental tri-colour mark-and-sweep collector.
//
// Every object is in one list: black (reached in this cycle, or created during
// or after it), grey (reached, not yet traced), white (not yet reached) or
// garbage (not reached by the previous cycle, destroyed in this cycle), or the
// persistent list (never collected). An object's mark is the epoch (mod 4) of
// the cycle that last reached it, so white and garbage are told apart by mark.
//
// A cycle: flip (garbage = previous white, white = everything else) -> root scan
// (one increment) -> marking (work budget) -> destruction (destruct budget) ->
// idle. Unreachable objects die in the second cycle after they became so.
//
// Which marks count as not yet reached is a bit set (m_whiteMask, empty while
// idle), so a full collection can mark the live set once for two cycles
// (FullCollect in gc.cpp).
//
//   Shade(obj) / ShadeVariable(v)   write barrier (no-op while idle)
//   MarkObject / MarkVariable       for trace and root-scan code
//   CollectGarbage(force)           the per-frame driver; true when a full collection ran
//   FullCollect()                   destroys everything unreachable now
//   settings, counters, SetRootScanner, ForEachObject
//   HoldNative / ReleaseNative / TraceNative   native memory (below)
//
// Native memory: user objects may keep native or GL memory alive that the
// memory usage does not see, so dropping heavy objects would never start a
// cycle. Their types report it per native object: one native object counts
// once however many user objects hold it, from the first hold to the last
// release, which gives back exactly what is counted then (a size reported
// again moves the record and the total together), so the total cannot
// drift. It paces the collector apart from the usage and its limits: an idle
// collector starts a cycle when the total passes the native limit (twice
// the native bytes the last cycle reached, at least kNativeFloor), and while
// the total is over it each increment gets extra work in proportion to the
// native bytes held since the previous call, so that allocating about a
// limit's worth pays for about two cycles: garbage that is heavy goes within
// a few frames, with the work spread over them rather than one pause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "script/object.h"

class gmHeap;

class gmGarbageCollector {
 public:
  // Called at the start of each cycle's root scan; it marks every root.
  using RootScanner = void (*)(void* a_user, gmGarbageCollector* a_gc);

  static constexpr int kDefaultWork = 200;
  static constexpr int kDefaultDestructs = 200;
  static constexpr int kResetWork = 100;
  static constexpr int kResetDestructs = 100;
  static constexpr int kDefaultHard = 131072;
  static constexpr int kDefaultSoft = 117964;

  enum Phase { IDLE, ROOT_SCAN, MARK, DESTROY };

  gmGarbageCollector(gmHeap* a_heap, gmMachine* a_machine);
  ~gmGarbageCollector();
  gmGarbageCollector(const gmGarbageCollector&) = delete;
  gmGarbageCollector& operator=(const gmGarbageCollector&) = delete;

  void SetRootScanner(RootScanner a_fn, void* a_user) {
    m_rootScanner = a_fn;
    m_rootUser = a_user;
  }

  // --- object membership (heap side) ---
  void LinkNew(gmObject* a_obj) {
    a_obj->m_mark = m_epoch;
    a_obj->m_persistent = 0;
    PushFront(m_black, a_obj);
  }
  void LinkPersistent(gmObject* a_obj) {
    a_obj->m_persistent = 1;
    PushFront(m_persistent, a_obj);
  }
  void MakePersistent(gmObject* a_obj);
  // An unreached string created again by text: it is in use again.
  void Revive(gmObject* a_obj) {
    if (a_obj->m_persistent || a_obj->m_mark == m_epoch) return;
    a_obj->m_mark = m_epoch;
    a_obj->Unlink();
    // During marking a revived object still has to be traced.
    PushFront(m_phase == IDLE ? m_black : m_grey, a_obj);
  }

  // --- marking ---
  bool IsRunning() const { return m_phase != IDLE; }
  Phase GetPhase() const { return m_phase; }
  // Write barrier: while a cycle runs, a not yet reached object becomes grey.
  void Shade(gmObject* a_obj) {
    if (((m_whiteMask >> a_obj->m_mark) & 1) && !a_obj->m_persistent) MakeGrey(a_obj);
  }
  void ShadeVariable(const gmVariable& a_v) {
    if (a_v.m_type > GM_LAST_VALUE_TYPE) Shade(a_v.GetObject());
  }
  void MarkObject(gmObject* a_obj) { Shade(a_obj); }
  void MarkVariable(const gmVariable& a_v) { ShadeVariable(a_v); }
  // True when the object was reached in the running (or last) cycle.
  bool IsReached(const gmObject* a_obj) const { return a_obj->m_persistent || a_obj->m_mark == m_epoch; }

  // --- driving ---
  bool CollectGarbage(bool a_force);
  void FullCollect();
  // On (the default), a full collection marks the live set once where a
  // second cycle could not find anything the first did not (see gc.cpp);
  // off, it always runs its cycles one after another. The outcome is the same.
  void SetFullCollectShortcut(bool a_on) { m_shortcut = a_on; }
  bool GetFullCollectShortcut() const { return m_shortcut; }
  // Full collections that marked the live set once (since construction or reset).
  int GetShortcutFullCollects() const { return m_shortcutCollects; }
  // Starts a cycle (flip) when idle.
  void StartCycle();
  // One increment with the given budgets; true when it completed the cycle.
  bool Increment(int a_workBudget, int a_destructBudget);

  // Torture mode (for tests of the machine): a cycle is always running, and
  // every unforced CollectGarbage call and every TortureStep (the interpreter calls it
  // after each native function returns, where library code allocates) runs
  // one increment without budgets, whatever the memory usage. Cycles turn
  // over every few allocating calls, so a missing write barrier or root shows
  // up quickly. Collection still happens only where the machine's state is
  // saved. gmMachine turns it on when the environment has GM_GC_TORTURE=1.
  void SetTorture(bool a_on) {
    m_torture = a_on;
    if (a_on) StartCycle();
  }
  bool GetTorture() const { return m_torture; }
  void TortureStep();

  // --- settings ---
  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool a_on) { m_enabled = a_on; }
  int GetWorkPerIncrement() const { return m_workPerIncrement; }
  void SetWorkPerIncrement(int a_n) { m_workPerIncrement = a_n; }
  int GetDestructPerIncrement() const { return m_destructPerIncrement; }
  void SetDestructPerIncrement(int a_n) { m_destructPerIncrement = a_n; }
  int GetDesiredHard() const { return m_hard; }
  void SetDesiredHard(int a_n) { m_hard = a_n; }
  int GetDesiredSoft() const { return m_soft; }
  void SetDesiredSoft(int a_n) { m_soft = a_n; }
  bool GetAutoAdjust() const { return m_autoAdjust; }
  void SetAutoAdjust(bool a_on) { m_autoAdjust = a_on; }

  // --- counters ---
  int GetFullCollections() const { return m_fullCollections; }
  int GetIncrementalCycles() const { return m_incrementalCycles; }
  int GetWarnings() const { return m_warnings; }

  // Back to the settings of a reset machine (100/100, default limits, counters 0).
  void ResetSettings(int a_work, int a_destructs);
  // Destroys every object, persistent ones included, without any phase
  // (machine reset and destruction). Destruct callbacks run.
  void DestroyAll();

  // --- native memory (see the top of this file) ---
  static constexpr size_t kNativeFloor = size_t(64) << 20;
  // A new user object holds a_native of a_bytes (the first hold counts it).
  void HoldNative(const void* a_native, size_t a_bytes);
  // A user object holding a_native goes (the last one gives its bytes back).
  void ReleaseNative(const void* a_native);
  // A trace reached a user object holding a_native, now of a_bytes.
  void TraceNative(const void* a_native, size_t a_bytes);
  size_t GetNativeBytes() const { return m_native; }
  size_t GetNativeLimit() const { return m_nativeLimit; }
  // Native objects counted, and cycles that native memory started.
  size_t GetNativeObjects() const { return m_natives.size(); }
  int GetNativeCycles() const { return m_nativeCycles; }

  size_t CountList(int a_which) const;  // 0 black, 1 grey, 2 white, 3 garbage, 4 persistent
  // Calls a_fn(gmObject*) for each object of one list (numbered as above), in list order.
  template <class F>
  void ForEachObject(int a_which, F&& a_fn) const {
    const gmGCLink* head = ListHead(a_which);
    for (const gmGCLink* l = head->m_gcNext; l != head; l = l->m_gcNext)
      a_fn(static_cast<gmObject*>(const_cast<gmGCLink*>(l)));
  }

 private:
  static void PushFront(gmGCLink& a_head, gmObject* a_obj) {
    a_obj->m_gcPrev = &a_head;
    a_obj->m_gcNext = a_head.m_gcNext;
    a_head.m_gcNext->m_gcPrev = a_obj;
    a_head.m_gcNext = a_obj;
  }
  static bool Empty(const gmGCLink& a_head) { return a_head.m_gcNext == &a_head; }
  static void InitHead(gmGCLink& a_head) { a_head.m_gcPrev = a_head.m_gcNext = &a_head; }
  // Moves every node of a_from to the front of a_to.
  static void Splice(gmGCLink& a_to, gmGCLink& a_from);
  const gmGCLink* ListHead(int a_which) const;
  static uint8_t MarkBit(int a_epoch) { return uint8_t(1u << (a_epoch & 3)); }
  // A running cycle has not reached objects marked by the cycle before it.
  void SetPhase(Phase a_phase) {
    m_phase = a_phase;
    m_whiteMask = a_phase == IDLE ? 0 : MarkBit(m_epoch + 3);
  }
  void MakeGrey(gmObject* a_obj) {
    a_obj->m_mark = m_epoch;
    a_obj->Unlink();
    PushFront(m_grey, a_obj);
  }
  void ScanRoots();
  // Traces grey objects while budget remains; returns the budget left.
  int TraceGrey(int a_budget);
  void DestroyGarbage(int a_max);
  void AdjustLimits();
  // The extra work of one increment while native memory is over its limit.
  int NativeAssist() const;
  struct NativeRecord;
  void SetNativeBytes(NativeRecord& a_record, size_t a_bytes);
  void ForgetNatives();
  bool CanMarkOnce() const;
  void FullCollectMarkingOnce();
  void FullCollectByCycles();

  gmHeap* m_heap;
  gmMachine* m_machine;
  RootScanner m_rootScanner = nullptr;
  void* m_rootUser = nullptr;

  gmGCLink m_black, m_grey, m_white, m_garbage, m_persistent;
  uint8_t m_epoch = 0;
  Phase m_phase = IDLE;
  uint8_t m_whiteMask = 0;  // bit m set: an object with mark m is not yet reached
  int m_unfinished = 0;     // grey objects whose trace stopped part way

  bool m_enabled = true;
  bool m_autoAdjust = true;
  bool m_torture = false;
  bool m_shortcut = true;
  bool m_restartUnfinished = false;  // FullCollectMarkingOnce, step 1
  int m_shortcutCollects = 0;
  int m_workPerIncrement = kDefaultWork;
  int m_destructPerIncrement = kDefaultDestructs;
  int m_hard = kDefaultHard;
  int m_soft = kDefaultSoft;

  int m_fullCollections = 0;
  int m_incrementalCycles = 0;
  int m_warnings = 0;
  int m_cyclesSinceCheck = 0;
  int m_callsSinceCheck = 0;

  struct NativeRecord {
    size_t m_bytes = 0;
    int m_holders = 0;
    uint32_t m_reachedIn = 0;  // the cycle that last reached it
  };
  std::unordered_map<const void*, NativeRecord> m_natives;
  size_t m_native = 0;         // sum of the records' bytes
  size_t m_nativeNew = 0;      // bytes counted since the previous CollectGarbage call
  size_t m_nativeReached = 0;  // bytes the running cycle reached
  size_t m_nativeLimit = kNativeFloor;
  uint32_t m_cycle = 0;        // cycles started, for m_reachedIn
  size_t m_cycleWork = 0;      // trace work of the running cycle
  size_t m_lastCycleWork = 0;  // and of the last one completed
  int m_nativeCycles = 0;
};

// Keeps collection off for a scope (type registration, compiling, loading).
class gmGCDisabler {
 public:
  explicit gmGCDisabler(gmGarbageCollector& a_gc) : m_gc(a_gc), m_was(a_gc.IsEnabled()) { a_gc.SetEnabled(false); }
  ~gmGCDisabler() { m_gc.SetEnabled(m_was); }
  gmGCDisabler(const gmGCDisabler&) = delete;
  gmGCDisabler& operator=(const gmGCDisabler&) = delete;

 private:
  gmGarbageCollector& m_gc;
  bool m_was;
};
