#include "script/address_range.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace gmAddressRange {

char* g_base = nullptr;

namespace {

// The range is reserved inaccessible and committed in steps, so an idle
// process costs address space only.
constexpr size_t kCommitStep = 64 * kSlabSize;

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

void Reserve(Range& r) {
  // 4 GiB is the most a 32-bit offset can address; smaller reservations are
  // tried when the system refuses that much address space.
  static const size_t sizes[] = {size_t(4) << 30, size_t(1) << 30, size_t(256) << 20};
  for (size_t size : sizes) {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      g_base = static_cast<char*>(p);
      r.reserved = size - kSlabSize;  // the last slab stays unused so offsets fit 32 bits
      r.bump = kSlabSize;             // the first slab is never used: offset 0 means "none"
      r.committed = kSlabSize;
      return;
    }
  }
  std::fprintf(stderr, "gm: cannot reserve the script object range\n");
  std::abort();
}

}  // namespace

void* AllocSlab() {
  Range& r = TheRange();
  std::lock_guard<std::mutex> guard(r.lock);
  ++r.inUse;
  if (!r.freeSlabs.empty()) {
    void* s = r.freeSlabs.back();
    r.freeSlabs.pop_back();
    return s;
  }
  if (!g_base) Reserve(r);
  if (r.bump + kSlabSize > r.reserved) {
    std::fprintf(stderr, "gm: script object range exhausted\n");
    std::abort();
  }
  if (r.bump + kSlabSize > r.committed) {
    size_t step = kCommitStep;
    if (r.committed + step > r.reserved) step = r.reserved - r.committed;
    if (mprotect(g_base + r.committed, step, PROT_READ | PROT_WRITE) != 0) {
      std::fprintf(stderr, "gm: cannot commit script object memory\n");
      std::abort();
    }
    r.committed += step;
  }
  void* s = g_base + r.bump;
  r.bump += kSlabSize;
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
