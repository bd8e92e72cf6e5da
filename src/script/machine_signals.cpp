// Signals and blocks: block and endon records, keyed by value in the block
// table and listed per thread, and the pending signals of released threads.
#include <new>
#include <vector>

#include "script/machine.h"

gmMachine::BlockBucketEnds& gmMachine::BlockBucket(const gmVariable& a_value) {
  // Keys hash as table keys do.
  return m_blockTable[gmTableObject::Hash(a_value) & (m_blockTable.size() - 1)];
}

void gmMachine::GrowBlockTable() {
  std::vector<BlockBucketEnds> grown(2 * m_blockTable.size());
  m_blockTable.swap(grown);
  // Each old chain is walked in order and appended to the new tails, so the
  // records of one value keep their arrival order.
  for (const BlockBucketEnds& old : grown) {
    for (gmBlock* b = old.m_first; b;) {
      gmBlock* next = b->m_nextInBucket;
      BlockBucketEnds& ends = BlockBucket(b->m_value);
      b->m_prevInBucket = ends.m_last;
      b->m_nextInBucket = nullptr;
      if (ends.m_last)
        ends.m_last->m_nextInBucket = b;
      else
        ends.m_first = b;
      ends.m_last = b;
      b = next;
    }
  }
}

void gmMachine::RemoveBlocks(gmThread* a_thread) {
  while (gmBlock* b = a_thread->m_blocks) {
    a_thread->m_blocks = b->m_nextInThread;
    BlockBucketEnds& ends = BlockBucket(b->m_value);
    if (b->m_prevInBucket)
      b->m_prevInBucket->m_nextInBucket = b->m_nextInBucket;
    else
      ends.m_first = b->m_nextInBucket;
    if (b->m_nextInBucket)
      b->m_nextInBucket->m_prevInBucket = b->m_prevInBucket;
    else
      ends.m_last = b->m_prevInBucket;
    --m_numBlocks;
    b->~gmBlock();
    GetHeap().Free(b);
  }
}

void gmMachine::FreeSignals(gmThread* a_thread) {
  while (gmPendingSignal* s = a_thread->m_signals) {
    a_thread->m_signals = s->m_next;
    GetHeap().Free(s);
  }
}

int gmMachine::BlockOnValues(gmThread* a_thread, const gmVariable* a_values, int a_count, bool a_endon) {
  if (!a_endon) {
    // A signal that arrived while the thread was already released.
    gmPendingSignal** link = &a_thread->m_signals;
    for (gmPendingSignal* s = *link; s; link = &s->m_next, s = *link) {
      for (int i = 0; i < a_count; ++i) {
        if (s->m_value.SameKey(a_values[i])) {
          *link = s->m_next;
          GetHeap().Free(s);
          return i;
        }
      }
    }
    RemoveSignals(a_thread);
  }
  for (int i = 0; i < a_count; ++i) {
    if (a_values[i].IsNull()) return GM_BLOCK_NULL;
    for (gmBlock* b = a_thread->m_blocks; b; b = b->m_nextInThread)
      if (b->m_value.SameKey(a_values[i])) return GM_BLOCK_DUPLICATE;
    auto* b = new (GetHeap().Alloc(sizeof(gmBlock))) gmBlock();
    b->m_value = a_values[i];
    b->m_thread = a_thread;
    b->m_endon = a_endon;
    b->m_fired = false;
    b->m_signaller = 0;
    b->m_nextInThread = a_thread->m_blocks;
    a_thread->m_blocks = b;
    // Appended to its bucket, so signals visit waiters in arrival order.
    if (m_numBlocks >= 2 * m_blockTable.size()) GrowBlockTable();
    BlockBucketEnds& ends = BlockBucket(a_values[i]);
    b->m_nextInBucket = nullptr;
    b->m_prevInBucket = ends.m_last;
    if (ends.m_last)
      ends.m_last->m_nextInBucket = b;
    else
      ends.m_first = b;
    ends.m_last = b;
    ++m_numBlocks;
  }
  return GM_BLOCK_WAIT;
}

bool gmMachine::SignalValue(const gmVariable& a_value, int a_threadId, int a_signaller) {
  // The matching records first: releasing and ending threads edits the lists.
  // Most signals reach a few waiters: those fit without allocating.
  struct Match {
    gmBlock* m_block;
    int m_id;
  };
  constexpr size_t kInline = 8;
  Match inlineMatches[kInline];
  std::vector<Match> moreMatches;
  size_t count = 0;
  for (gmBlock* b = BlockBucket(a_value).m_first; b; b = b->m_nextInBucket) {
    if (!b->m_value.SameKey(a_value)) continue;
    if (a_threadId && b->m_thread->m_id != a_threadId) continue;
    const Match m = {b, b->m_thread->m_id};
    if (count < kInline) {
      inlineMatches[count] = m;
    } else {
      if (count == kInline) moreMatches.assign(inlineMatches, inlineMatches + kInline);
      moreMatches.push_back(m);
    }
    ++count;
    if (a_threadId) break;
  }
  const Match* matches = count > kInline ? moreMatches.data() : inlineMatches;
  for (size_t i = 0; i < count; ++i) {
    gmThread* t;
    gmBlock* b = nullptr;
    if (i == 0) {
      // Nothing has changed since the records were gathered.
      b = matches[0].m_block;
      t = b->m_thread;
    } else {
      t = LookupThread(matches[i].m_id);
      if (!t) continue;
      // The record may be gone if an earlier match ended or released its thread.
      for (gmBlock* r = t->m_blocks; r; r = r->m_nextInThread)
        if (r == matches[i].m_block) b = r;
    }
    if (b && b->m_endon) {
      if (t == m_currentThread || t->m_executing)
        t->m_killRequested = true;
      else
        KillThread(t);
    } else if (t->m_state == GM_THREAD_SYS_PENDING) {
      auto* s = static_cast<gmPendingSignal*>(GetHeap().Alloc(sizeof(gmPendingSignal)));
      s->m_value = a_value;
      s->m_signaller = a_signaller;
      s->m_next = nullptr;
      gmPendingSignal** link = &t->m_signals;
      while (*link) link = &(*link)->m_next;
      *link = s;
    } else if (b && t->m_state == GM_THREAD_BLOCKED) {
      b->m_fired = true;
      b->m_signaller = a_signaller;
      t->m_blockResult = b->m_value;
      ChangeThreadState(t, GM_THREAD_SYS_PENDING);
    }
  }
  return count > 0;
}
