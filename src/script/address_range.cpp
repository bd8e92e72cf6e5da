#include "script/address_range.h"

#include <sys/mman.h>

#include <mutex>
#include <vector>

namespace gmAddressRange {

char* g_base = nullptr;

namespace {

// The range is reserved inaccessible and committed in steps, so an idle
// process costs address space only. Steps are huge-page sized and aligned,
// and huge pages are asked for from the second step on: a growing heap then
// takes one page fault per 2 MiB rather than one per 4 KiB, while a small
// script's objects stay in small pages.
constexpr size_t kCommitStep = size_t(2) << 20;

struct Range {
  std::mutex lock;
  size_t reserved = 0;
  size_t committed = 0;  // bytes from the base that are readable and writable
  size_t bump = 0;       // next never-used offset
  std::vector<void*> freeSlabs;
  size_t inUse = 0;
};

Range& TheRange() {
  static Range r;
  return r;
}

bool Reserve(Range& r) {
  // 4 GiB is the most a 32-bit offset can address; smaller reservations are
  // tried when the system refuses that much address space.
  static const size_t sizes[] = {size_t(4) << 30, size_t(1) << 30, size_t(256) << 20};
  for (size_t size : sizes) {
    char* p = static_cast<char*>(
        mmap(nullptr, size + kCommitStep, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (p != MAP_FAILED) {
      const size_t lead = (kCommitStep - reinterpret_cast<uintptr_t>(p) % kCommitStep) % kCommitStep;
      if (lead) munmap(p, lead);
      munmap(p + lead + size, kCommitStep - lead);
      g_base = p + lead;
      r.reserved = size - kSlabSize;  // the last slab stays unused so offsets fit 32 bits
      r.bump = kSlabSize;             // the first slab is never used: offset 0 means "none"
      r.committed = kSlabSize;  // ... and stays inaccessible
      return true;
    }
  }
  return false;
}

}  // namespace

void* AllocSlab() {
  Range& r = TheRange();
  std::lock_guard<std::mutex> guard(r.lock);
  if (!r.freeSlabs.empty()) {
    void* s = r.freeSlabs.back();
    r.freeSlabs.pop_back();
    ++r.inUse;
    return s;
  }
  // Failures go back to the pool, which fails the running thread.
  if (!g_base && !Reserve(r)) return nullptr;
  if (r.bump + kSlabSize > r.reserved) return nullptr;
  if (r.bump + kSlabSize > r.committed) {
    // Up to the next step boundary, so every later step is one whole huge page.
    size_t step = kCommitStep - r.committed % kCommitStep;
    if (r.committed + step > r.reserved) step = r.reserved - r.committed;
    if (mprotect(g_base + r.committed, step, PROT_READ | PROT_WRITE) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
    if (r.committed >= kCommitStep) madvise(g_base + r.committed, step, MADV_HUGEPAGE);
#endif
    r.committed += step;
  }
  void* s = g_base + r.bump;
  r.bump += kSlabSize;
  ++r.inUse;
  return s;
}

void FreeSlab(void* slab) {
  Range& r = TheRange();
  std::lock_guard<std::mutex> guard(r.lock);
  --r.inUse;
  r.freeSlabs.push_back(slab);
}

size_t SlabsInUse() {
  Range& r = TheRange();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.inUse;
}

}  // namespace gmAddressRange
