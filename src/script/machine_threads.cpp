// The machine's threads: creation and pooling, frames, the id table, the
// state lists and their changes, and the scheduler's pass (Advance).
#include <algorithm>
#include <new>
#include <vector>

#include "script/lib/core_lib.h"
#include "script/machine.h"

namespace {

// The list heads are threads that are never scheduled; an empty list points at itself.
void InitHead(gmThread& a_head) { a_head.m_listPrev = a_head.m_listNext = &a_head; }

// A null m_listNext means the thread is on no list, so a second call does nothing. Clearing both
// links at the end is what keeps that test valid.
void Unlink(gmThread* a_thread) {
  if (!a_thread->m_listNext) return;
  a_thread->m_listPrev->m_listNext = a_thread->m_listNext;
  a_thread->m_listNext->m_listPrev = a_thread->m_listPrev;
  a_thread->m_listPrev = a_thread->m_listNext = nullptr;
}

// When a_at is a list head this appends at the tail, because the head's m_listPrev is the last
// thread, or the head itself on an empty list. The thread must already be off its old list, since
// its links are overwritten.
void InsertBefore(gmThread* a_at, gmThread* a_thread) {
  a_thread->m_listNext = a_at;
  a_thread->m_listPrev = a_at->m_listPrev;
  a_at->m_listPrev->m_listNext = a_thread;
  a_at->m_listPrev = a_thread;
}

}  // namespace

// ------------------------------------------------------- machine: set-up

void gmMachine::InitThreads() {
  InitHead(m_running);
  InitHead(m_sleeping);
  InitHead(m_blocked);
  InitHead(m_exception);
  // The released list uses its own pair of links, so a thread can be on it and on the blocked list
  // at the same time.
  m_released.m_releasedPrev = m_released.m_releasedNext = &m_released;
  m_idTable.assign(kThreadBuckets, nullptr);
  m_blockTable.assign(kBlockBuckets, BlockBucketEnds());
  m_numBlocks = 0;
  gmGCDisabler off(GetGC());
  RegisterStateType();
  gmRegisterCoreLibrary(this);
}

// Tears threads down directly instead of through ChangeThreadState, so no destroy callback is made
// and nothing goes to the pool. Pooled threads are on no state list and need their own loop.
void gmMachine::DestroyThreads() {
  gmThread* heads[] = {&m_running, &m_sleeping, &m_blocked, &m_exception};
  for (gmThread* head : heads) {
    while (head->m_listNext && head->m_listNext != head) {
      gmThread* t = head->m_listNext;
      Unlink(t);
      RemoveBlocks(t);
      RemoveSignals(t);
      FreeFrames(t);
      DeleteThread(t);
    }
  }
  for (gmThread* t : m_pool) DeleteThread(t);
  m_pool.clear();
  m_idTable.assign(kThreadBuckets, nullptr);
  m_blockTable.assign(kBlockBuckets, BlockBucketEnds());
  m_numBlocks = 0;
  m_released.m_releasedPrev = m_released.m_releasedNext = &m_released;
  // Has to come after the loop over the state lists, because FreeFrames moves each thread's frames
  // onto this free list.
  while (m_freeFrames) {
    gmStackFrame* f = m_freeFrames;
    m_freeFrames = f->m_prev;
    delete f;
  }
  m_numThreads = 0;
  __atomic_store_n(&m_currentThread, nullptr, __ATOMIC_RELAXED);
  m_nextThread = nullptr;
}

// Marks what the threads on the four state lists hold: stack slots below m_top, values of pending
// signals and blocks, and the block result. A slot at or above m_top is not marked, so it keeps
// nothing alive.
void gmMachine::MarkThreadRoots(gmGarbageCollector* a_gc) {
  gmThread* heads[] = {&m_running, &m_blocked, &m_sleeping, &m_exception};
  for (gmThread* head : heads) {
    if (!head->m_listNext) continue;
    for (gmThread* t = head->m_listNext; t != head; t = t->m_listNext) {
      for (int i = 0; i < t->m_top; ++i) a_gc->MarkVariable(t->m_stack[i]);
      for (gmPendingSignal* s = t->m_signals; s; s = s->m_next) a_gc->MarkVariable(s->m_value);
      for (gmBlock* b = t->m_blocks; b; b = b->m_nextInThread) a_gc->MarkVariable(b->m_value);
      a_gc->MarkVariable(t->m_blockResult);
    }
  }
}

// ------------------------------------------------------------ threads

gmStackFrame* gmMachine::NewFrame() {
  gmStackFrame* f = m_freeFrames;
  if (f) {
    m_freeFrames = f->m_prev;
  } else {
    f = new gmStackFrame;
  }
  // Only the flags are reset. A recycled frame still carries its old fields, m_prev among them, so
  // the caller has to fill in the rest.
  f->m_flags = GM_FRAME_NONE;
  return f;
}

// Moves the frames one by one from the thread to the machine's free list and leaves m_frame null,
// so calling it again is harmless.
void gmMachine::FreeFrames(gmThread* a_thread) {
  while (gmStackFrame* f = a_thread->m_frame) {
    a_thread->m_frame = f->m_prev;
    f->m_prev = m_freeFrames;
    m_freeFrames = f;
  }
}

gmThread* gmMachine::NewThread(int* a_id) {
  gmThread* t;
  if (!m_pool.empty()) {
    t = m_pool.back();
    m_pool.pop_back();
  } else {
    t = new (m_threadMemory.Alloc(sizeof(gmThread))) gmThread(this);
  }
  // Ids stay unique among live threads, also after the counter wraps.
  do {
    ++m_nextThreadId;
    if (m_nextThreadId <= 0) m_nextThreadId = 1;
  } while (LookupThread(m_nextThreadId));
  t->m_id = m_nextThreadId;
  t->m_group = m_currentThread ? m_currentThread->m_group : 0;
  t->m_startTime = m_time;
  t->m_timeStamp = 0;
  t->m_top = t->m_base = 0;
  t->m_frame = nullptr;
  t->m_instruction = nullptr;
  t->m_numParameters = 0;
  t->m_debugFlags = t->m_debugFrame = 0;
  t->m_skipBool = false;
  // -1 means that no call is pending. Zero cannot serve for that, as EnterState stores an argument
  // count here and a call may have no arguments.
  t->m_pendingCall = -1;
  t->m_killRequested = false;
  t->m_blockResult.SetNull();
  t->Touch(GM_THREAD_INITIAL_STACK);

  // Grows before the bucket is chosen, since growing changes the mask and moves the chains. With
  // 64 buckets this happens when 128 threads are already live. The mask needs a power of two as
  // the table size.
  if (size_t(m_numThreads) >= 2 * m_idTable.size()) GrowIdTable();
  gmThread** link = &m_idTable[size_t(t->m_id) & (m_idTable.size() - 1)];
  while (*link && (*link)->m_id < t->m_id) link = &(*link)->m_idNext;
  t->m_idNext = *link;
  *link = t;
  ++m_numThreads;

  // Set directly, because a recycled thread is still GM_THREAD_KILLED and ChangeThreadState
  // refuses to leave that state.
  t->m_state = GM_THREAD_RUNNING;
  ListAppend(m_running, t);
  if (a_id) *a_id = t->m_id;
  return t;
}

void gmMachine::GrowIdTable() {
  const size_t n = m_idTable.size();
  std::vector<gmThread*> grown(2 * n, nullptr);
  // Chain b splits into b and b + n; walking it in order and appending to
  // each tail keeps both ordered by id.
  for (size_t b = 0; b < n; ++b) {
    gmThread** tails[2] = {&grown[b], &grown[b + n]};
    for (gmThread* t = m_idTable[b]; t;) {
      gmThread* next = t->m_idNext;
      // The bit of value n decides the half. With n = 64, ids 6 and 70 share bucket 6; 70 has the
      // bit set and moves to bucket 70, while 6 stays. The tail is a reference, so advancing it
      // below updates the array.
      gmThread**& tail = tails[(size_t(t->m_id) & n) ? 1 : 0];
      *tail = t;
      t->m_idNext = nullptr;
      tail = &t->m_idNext;
      t = next;
    }
  }
  m_idTable.swap(grown);
}

// Finds the chain from m_id, so the id must still be the one the thread was inserted under. A
// thread that is not in the table is left alone.
void gmMachine::UnlinkId(gmThread* a_thread) {
  gmThread** link = &m_idTable[size_t(a_thread->m_id) & (m_idTable.size() - 1)];
  while (*link && *link != a_thread) link = &(*link)->m_idNext;
  if (*link) *link = a_thread->m_idNext;
  a_thread->m_idNext = nullptr;
}

// Runs the destructor by hand because NewThread built the object with placement new. It unlinks
// nothing: the caller must have taken the thread off its lists first.
void gmMachine::DeleteThread(gmThread* a_thread) {
  a_thread->~gmThread();
  m_threadMemory.Free(a_thread, sizeof(gmThread));
}

gmThread* gmMachine::LookupThread(int a_id) const {
  for (gmThread* t = m_idTable[size_t(a_id) & (m_idTable.size() - 1)]; t; t = t->m_idNext) {
    if (t->m_id == a_id) return t;
    // Chains are kept in ascending id order, so a larger id proves that the wanted one is absent.
    if (t->m_id > a_id) break;
  }
  return nullptr;
}

void gmMachine::ListAppend(gmThread& a_head, gmThread* a_thread) { InsertBefore(&a_head, a_thread); }

void gmMachine::InsertSleeping(gmThread* a_thread) {
  // After the last sleeper that wakes no later, found from the back: sleeps
  // mostly end in the order they start, so many sleepers insert in constant
  // time rather than each walking the whole list.
  gmThread* at = m_sleeping.m_listPrev;
  while (at != &m_sleeping && at->m_timeStamp > a_thread->m_timeStamp) at = at->m_listPrev;
  // Keeps the list ascending by m_timeStamp, which must be set beforehand. With wake times 10, 20
  // and 30, a new 20 goes between 20 and 30. If all wake later, at is the head and the thread
  // becomes the first.
  InsertBefore(at->m_listNext, a_thread);
}

// Moves a thread between states in a fixed order: drop what belonged to the old state, leave its
// list, store the new state, then join the new list. Asking for the current state does nothing, so
// a running thread keeps its place.
void gmMachine::ChangeThreadState(gmThread* a_thread, gmThreadState a_state) {
  const gmThreadState old = a_thread->m_state;
  if (old == a_state) return;
  if (old == GM_THREAD_KILLED) return;  // a finished thread stays finished

  const bool wasBlocked = old == GM_THREAD_BLOCKED || old == GM_THREAD_SYS_PENDING;
  const bool staysBlocked = a_state == GM_THREAD_BLOCKED || a_state == GM_THREAD_SYS_PENDING;
  if (old == GM_THREAD_RUNNING) RemoveSignals(a_thread);
  if (wasBlocked && !staysBlocked) RemoveBlocks(a_thread);
  // Going between BLOCKED and SYS_PENDING keeps the thread's place in the blocked list and its
  // m_blockedSeq, which Advance later uses to order the resumes.
  if (!(wasBlocked && staysBlocked)) {
    // The pass may have remembered this thread as the next one to run.
    if (a_thread == m_nextThread) m_nextThread = a_thread->m_listNext;
    // Must follow the m_nextThread update, which reads the m_listNext that this call clears.
    Unlink(a_thread);
  }
  if (old == GM_THREAD_SYS_PENDING) {
    a_thread->m_releasedPrev->m_releasedNext = a_thread->m_releasedNext;
    a_thread->m_releasedNext->m_releasedPrev = a_thread->m_releasedPrev;
    a_thread->m_releasedPrev = a_thread->m_releasedNext = nullptr;
  }
  a_thread->m_state = a_state;

  switch (a_state) {
    case GM_THREAD_RUNNING:
      ListAppend(m_running, a_thread);
      break;
    case GM_THREAD_SLEEPING:
      InsertSleeping(a_thread);
      break;
    case GM_THREAD_BLOCKED:
    case GM_THREAD_SYS_PENDING:
      if (!wasBlocked) {
        ListAppend(m_blocked, a_thread);
        a_thread->m_blockedSeq = ++m_blockedSeq;
      }
      if (a_state == GM_THREAD_SYS_PENDING) {
        a_thread->m_releasedNext = &m_released;
        a_thread->m_releasedPrev = m_released.m_releasedPrev;
        m_released.m_releasedPrev->m_releasedNext = a_thread;
        m_released.m_releasedPrev = a_thread;
      }
      break;
    case GM_THREAD_EXCEPTION:
      ListAppend(m_exception, a_thread);
      break;
    case GM_THREAD_KILLED: {
      // At this point the thread can still be found by id and its stack is intact, but it is off
      // the state lists and already marked killed, so a further state change from the callback
      // returns at once.
      if (m_hooks.m_machineCallback) m_hooks.m_machineCallback(this, GM_MACHINE_THREAD_DESTROY, a_thread);
      UnlinkId(a_thread);
      RemoveBlocks(a_thread);
      RemoveSignals(a_thread);
      FreeFrames(a_thread);
      a_thread->m_top = a_thread->m_base = 0;
      a_thread->m_instruction = nullptr;
      a_thread->m_pendingCall = -1;
      a_thread->m_blockResult.SetNull();
      --m_numThreads;
      // A thread that is executing further up (a nested run) is recycled
      // when that run returns.
      if (!a_thread->m_executing) {
        if (int(m_pool.size()) < kThreadPool)
          m_pool.push_back(a_thread);
        else
          DeleteThread(a_thread);
      }
      break;
    }
    default:
      break;
  }
}

void gmMachine::EndExceptionThreads() {
  while (m_exception.m_listNext != &m_exception) KillThread(m_exception.m_listNext);
}

// The next thread is fetched before the call, so a_fn may kill or move the thread it is given, but
// not the one after it. A thread moved to a list walked later is visited again. Returns false as
// soon as a_fn does.
bool gmMachine::VisitThreads(bool (*a_fn)(gmThread*, void*), void* a_user) {
  gmThread* heads[] = {&m_running, &m_blocked, &m_sleeping, &m_exception};
  for (gmThread* head : heads) {
    for (gmThread* t = head->m_listNext; t != head;) {
      gmThread* next = t->m_listNext;
      if (!a_fn(t, a_user)) return false;
      t = next;
    }
  }
  return true;
}

int gmMachine::Advance(int a_deltaMs) {
  m_time += a_deltaMs;

  // The list is sorted by wake time, so the loop can stop at the first thread that is not yet due.
  // Each state change removes the front thread.
  while (m_sleeping.m_listNext != &m_sleeping && m_sleeping.m_listNext->m_timeStamp <= m_time)
    ChangeThreadState(m_sleeping.m_listNext, GM_THREAD_RUNNING);

  // Released threads resume in the order of the blocked list, which is the
  // order they blocked in; only they are visited, not every waiting thread.
  auto resume = [this](gmThread* t) {
    // The released value replaces the top stack slot, so the script finds it there when it
    // continues.
    if (t->m_top > 0) t->m_stack[t->m_top - 1] = t->m_blockResult;
    t->m_blockResult.SetNull();
    RemoveSignals(t);
    ChangeThreadState(t, GM_THREAD_RUNNING);
  };
  gmThread* first = m_released.m_releasedNext;
  if (first != &m_released && first->m_releasedNext == &m_released) {
    resume(first);  // one thread, as when two threads hand over in turn
  } else if (first != &m_released) {
    // The pointers are copied out first because resume takes each thread off the released list,
    // which would break a walk along its links.
    std::vector<gmThread*>& released = m_releasedOrder;
    released.clear();
    for (gmThread* t = first; t != &m_released; t = t->m_releasedNext) released.push_back(t);
    std::sort(released.begin(), released.end(),
              [](const gmThread* a, const gmThread* b) { return a->m_blockedSeq < b->m_blockedSeq; });
    for (gmThread* t : released) resume(t);
  }

  gmThread* saved = m_nextThread;
  for (gmThread* t = m_running.m_listNext; t != &m_running;) {
    // Remembered before Execute, as the thread may leave the list while it runs. A thread appended
    // meanwhile is reached in this pass, unless t was the last: then the head is already stored
    // here and the newcomer waits for the next pass.
    m_nextThread = t->m_listNext;
    // A stopped thread is skipped but stays on the running list, so the hook is asked again at the
    // next pass.
    bool stopped = t->m_debugFlags && m_debugHooks.m_isStopped && m_debugHooks.m_isStopped(t);
    if (!stopped) Execute(t);
    t = m_nextThread;
  }
  m_nextThread = saved;

  CollectGarbage(false);
  return m_numThreads;
}
