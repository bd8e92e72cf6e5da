#include "script/block_allocator.h"

#include <sys/mman.h>

#include <cassert>
#include <cstdlib>
#include <new>

#include "script/sanitizer.h"

namespace {

constexpr uint32_t kClassSize[gmBlockAllocator::kNumClasses] = {8, 16, 24, 32, 64, 128, 256, 512};
constexpr uint32_t kCellsPerChunk[gmBlockAllocator::kNumClasses] = {64, 64, 64, 64, 32, 32, 16, 16};
constexpr uint32_t kLargeTag = 0xffffffffu;

// Every block is preceded by 8 bytes whose last word names its class (or kLargeTag);
// 8 bytes rather than 4 keep the blocks 8-byte aligned.
struct SmallHeader {
  uint32_t m_pad;
  uint32_t m_class;
};
constexpr size_t kSmallHeader = sizeof(SmallHeader);

void* MallocOrDie(size_t n) {
  void* p = std::malloc(n);
  if (!p) throw std::bad_alloc();
  return p;
}

// Chunks are carved from regions of this size, mapped with transparent huge
// pages asked for: a growing heap then takes one page fault per region
// rather than one per 4 KiB page (faults dominated allocation-heavy scripts).
constexpr size_t kRegionSize = size_t(2) << 20;

// A region aligned to its size, as huge pages need.
void* MapRegion() {
  char* mem = static_cast<char*>(
      mmap(nullptr, 2 * kRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (mem == MAP_FAILED) throw std::bad_alloc();
  const size_t lead = (kRegionSize - reinterpret_cast<uintptr_t>(mem) % kRegionSize) % kRegionSize;
  if (lead) munmap(mem, lead);
  munmap(mem + lead + kRegionSize, kRegionSize - lead);
  mem += lead;
#ifdef MADV_HUGEPAGE
  madvise(mem, kRegionSize, MADV_HUGEPAGE);
#endif
  return mem;
}

}  // namespace

struct gmBlockAllocator::Region {
  Region* m_next;
  size_t m_used;
};

struct gmBlockAllocator::LargeHeader {
  LargeHeader* m_prev;
  LargeHeader* m_next;
  uint64_t m_size;
  uint32_t m_pad;
  uint32_t m_class;  // kLargeTag, directly before the block
};

gmBlockAllocator::gmBlockAllocator() : m_regions(nullptr), m_large(nullptr), m_bytes(0) {}

gmBlockAllocator::~gmBlockAllocator() {
  ReleaseAll();
  for (FreeStack& f : m_free) std::free(f.m_items);
}

int gmBlockAllocator::ClassOf(size_t a_size) {
  if (a_size <= 32) return a_size == 0 ? 0 : int((a_size - 1) >> 3);
  if (a_size <= 64) return 4;
  if (a_size <= 128) return 5;
  if (a_size <= 256) return 6;
  return 7;
}

size_t gmBlockAllocator::CountedSize(size_t a_size) {
  return a_size > kMaxSmall ? a_size : kClassSize[ClassOf(a_size)];
}

char* gmBlockAllocator::CarveChunk(size_t a_bytes) {
  if (!m_regions || m_regions->m_used + a_bytes > kRegionSize) {
    if (m_mappedBytes + kRegionSize > m_maxBytes) throw std::bad_alloc();
    m_mappedBytes += kRegionSize;
    Region* r = static_cast<Region*>(MapRegion());
    r->m_next = m_regions;
    r->m_used = sizeof(Region);
    m_regions = r;
  }
  char* chunk = reinterpret_cast<char*>(m_regions) + m_regions->m_used;
  m_regions->m_used += a_bytes;
  return chunk;
}

void gmBlockAllocator::Refill(int a_class) {
  const size_t stride = kSmallHeader + kClassSize[a_class];
  const uint32_t n = kCellsPerChunk[a_class];
  FreeStack& f = m_free[a_class];
  // The stack can hold every cell of its class, so Free never allocates.
  if (f.m_capacity < f.m_cells + n) {
    uint32_t capacity = f.m_capacity ? f.m_capacity * 2 : 256;
    while (capacity < f.m_cells + n) capacity *= 2;
    void** items = static_cast<void**>(std::realloc(f.m_items, sizeof(void*) * capacity));
    if (!items) throw std::bad_alloc();
    f.m_items = items;
    f.m_capacity = capacity;
  }
  char* cells = CarveChunk(stride * n);
  f.m_cells += n;
  // Pushed from the end, so cells are handed out in address order.
  for (uint32_t i = n; i-- > 0;) {
    char* c = cells + i * stride;
    reinterpret_cast<SmallHeader*>(c)->m_class = uint32_t(a_class);
    GM_POISON(c + kSmallHeader, kClassSize[a_class]);
    f.m_items[f.m_count++] = c + kSmallHeader;
  }
}

void* gmBlockAllocator::Alloc(size_t a_size) {
  if (a_size > kMaxSmall) {
    if (m_mappedBytes > m_maxBytes || a_size > m_maxBytes - m_mappedBytes) throw std::bad_alloc();
    char* mem = static_cast<char*>(MallocOrDie(sizeof(LargeHeader) + a_size));
    LargeHeader* h = reinterpret_cast<LargeHeader*>(mem);
    h->m_prev = nullptr;
    h->m_next = m_large;
    if (m_large) m_large->m_prev = h;
    m_large = h;
    h->m_size = a_size;
    h->m_class = kLargeTag;
    m_bytes += a_size;
    m_mappedBytes += a_size;
    return mem + sizeof(LargeHeader);
  }
  const int c = ClassOf(a_size);
  FreeStack& f = m_free[c];
  if (f.m_count == 0) Refill(c);
  void* p = f.m_items[--f.m_count];
  GM_UNPOISON(p, kClassSize[c]);
  m_bytes += kClassSize[c];
  return p;
}

void gmBlockAllocator::Free(void* a_ptr) {
  if (!a_ptr) return;
  const uint32_t cls = reinterpret_cast<SmallHeader*>(static_cast<char*>(a_ptr) - kSmallHeader)->m_class;
  if (cls == kLargeTag) {
    LargeHeader* h = reinterpret_cast<LargeHeader*>(static_cast<char*>(a_ptr) - sizeof(LargeHeader));
    if (h->m_prev) h->m_prev->m_next = h->m_next; else m_large = h->m_next;
    if (h->m_next) h->m_next->m_prev = h->m_prev;
    m_bytes -= h->m_size;
    m_mappedBytes -= h->m_size;
    std::free(h);
    return;
  }
  PushFree(a_ptr, int(cls));
}

void gmBlockAllocator::Free(void* a_ptr, size_t a_size) {
  if (!a_ptr) return;
  if (a_size > kMaxSmall) {
    Free(a_ptr);
    return;
  }
  const int cls = ClassOf(a_size);
  assert(reinterpret_cast<SmallHeader*>(static_cast<char*>(a_ptr) - kSmallHeader)->m_class == uint32_t(cls));
  PushFree(a_ptr, cls);
}

void gmBlockAllocator::PushFree(void* a_ptr, int a_class) {
  FreeStack& f = m_free[a_class];
  f.m_items[f.m_count++] = a_ptr;
  m_bytes -= kClassSize[a_class];
  GM_POISON(a_ptr, kClassSize[a_class]);
}

void gmBlockAllocator::ReleaseAll() {
  while (m_large) {
    LargeHeader* n = m_large->m_next;
    std::free(m_large);
    m_large = n;
  }
  while (m_regions) {
    Region* n = m_regions->m_next;
    GM_UNPOISON(m_regions, kRegionSize);
    munmap(m_regions, kRegionSize);
    m_regions = n;
  }
  for (FreeStack& f : m_free) f.m_count = f.m_cells = 0;
  m_bytes = 0;
  m_mappedBytes = 0;
}
