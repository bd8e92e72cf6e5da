#include "script/block_allocator.h"

#include <sys/mman.h>

#include <cassert>
#include <cstdlib>
#include <new>

#include "script/sanitizer.h"

namespace {

constexpr uint32_t kClassSize[gmBlockAllocator::kNumClasses] = {8, 16, 24, 32, 64, 128, 256, 512};
// Cell classes: each lies inside one counted class (its counted size is that
// class's), so counting by the request or by the cell gives the same bytes.
constexpr int kCells = gmBlockAllocator::kNumCellClasses;
// Above 512 bytes (counted 0 here) a block counts its exact size, kept in
// its header; those sizes fit tables of 16, 32, 64 and 128 nodes.
constexpr uint32_t kCellSize[kCells] = {8,   16,  24,   32,   48,   64,   80,   96,   128,  144,  176,  208,  256, 320,
                                        384, 448, 512,  576,  768,  1024, 1152, 1536, 2048, 2304, 3072, 4096, 4608};
constexpr uint32_t kCellCounted[kCells] = {8,   16,  24,  32, 64, 64, 128, 128, 128, 256, 256, 256, 256, 512,
                                           512, 512, 512, 0,  0,  0,  0,   0,   0,   0,   0,   0,   0};
constexpr uint32_t kCellsPerChunk[kCells] = {64, 64, 64, 64, 32, 32, 32, 32, 32, 16, 16, 16, 16, 16,
                                             16, 16, 16, 8,  8,  8,  8,  8,  8,  8,  8,  8,  8};
static_assert(kCellSize[kCells - 1] == gmBlockAllocator::kMaxMedium, "the last cell class is the largest request");
constexpr uint32_t kLargeTag = 0xffffffffu;

// Cell class of a small request: a table indexed by 8-byte steps.
struct CellClassTable {
  uint8_t m_of[gmBlockAllocator::kMaxMedium / 8 + 1];
  constexpr CellClassTable() : m_of() {
    int c = 0;
    for (uint32_t i = 0; i <= gmBlockAllocator::kMaxMedium / 8; ++i) {
      while (kCellSize[c] < i * 8) ++c;
      m_of[i] = uint8_t(c);
    }
  }
};
constexpr CellClassTable kCellOf;
inline int CellClassOf(size_t a_size) { return kCellOf.m_of[(a_size + 7) >> 3]; }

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
// pages asked for from the second region on: a growing heap then takes one
// page fault per region rather than one per 4 KiB page (faults dominated
// allocation-heavy scripts), while a small script's heap stays small.
constexpr size_t kRegionSize = size_t(2) << 20;

constexpr size_t kPageSize = 4096;
inline size_t MappedBytes(size_t a_bytes) { return (a_bytes + kPageSize - 1) & ~(kPageSize - 1); }

// A mapping of a_bytes (whole pages) that starts on a 2 MiB boundary, so that
// whole huge pages fit in it when they are asked for.
void* MapAligned(size_t a_bytes, bool a_hugePages) {
  const size_t bytes = MappedBytes(a_bytes);
  char* mem = static_cast<char*>(
      mmap(nullptr, bytes + kRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (mem == MAP_FAILED) throw std::bad_alloc();
  const size_t lead = (kRegionSize - reinterpret_cast<uintptr_t>(mem) % kRegionSize) % kRegionSize;
  if (lead) munmap(mem, lead);
  munmap(mem + lead + bytes, kRegionSize - lead);
  mem += lead;
#ifdef MADV_HUGEPAGE
  if (a_hugePages) madvise(mem, bytes, MADV_HUGEPAGE);
#endif
  return mem;
}

// Blocks from this size on (big tables' node arrays) are mapped on their own
// with huge pages asked for: filling one takes a page fault per 2 MiB rather
// than per 4 KiB, which dominated building large tables.
constexpr size_t kMappedBlock = size_t(1) << 20;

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
    Region* r = static_cast<Region*>(MapAligned(kRegionSize, m_regions != nullptr));
    r->m_next = m_regions;
    r->m_used = sizeof(Region);
    m_regions = r;
  }
  char* chunk = reinterpret_cast<char*>(m_regions) + m_regions->m_used;
  m_regions->m_used += a_bytes;
  return chunk;
}

void gmBlockAllocator::Refill(int a_class) {
  const size_t stride = kSmallHeader + kCellSize[a_class];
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
    GM_POISON(c + kSmallHeader, kCellSize[a_class]);
    f.m_items[f.m_count++] = c + kSmallHeader;
  }
}

void* gmBlockAllocator::Alloc(size_t a_size) {
  if (a_size > kMaxSmall && a_size <= kMaxMedium) {
    const int c = CellClassOf(a_size);
    FreeStack& f = m_free[c];
    if (f.m_count == 0) Refill(c);
    void* p = f.m_items[--f.m_count];
    GM_UNPOISON(p, kCellSize[c]);
    reinterpret_cast<SmallHeader*>(static_cast<char*>(p) - kSmallHeader)->m_pad = uint32_t(a_size);
    m_bytes += a_size;
    return p;
  }
  if (a_size > kMaxSmall) {
    if (m_mappedBytes > m_maxBytes || a_size > m_maxBytes - m_mappedBytes) throw std::bad_alloc();
    char* mem = static_cast<char*>(a_size >= kMappedBlock ? MapAligned(sizeof(LargeHeader) + a_size, true)
                                                          : MallocOrDie(sizeof(LargeHeader) + a_size));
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
  const int c = CellClassOf(a_size);
  FreeStack& f = m_free[c];
  if (f.m_count == 0) Refill(c);
  void* p = f.m_items[--f.m_count];
  GM_UNPOISON(p, kCellSize[c]);
  m_bytes += kCellCounted[c];
  return p;
}

void gmBlockAllocator::Free(void* a_ptr) {
  if (!a_ptr) return;
  const SmallHeader* header = reinterpret_cast<SmallHeader*>(static_cast<char*>(a_ptr) - kSmallHeader);
  const uint32_t cls = header->m_class;
  if (cls == kLargeTag) {
    LargeHeader* h = reinterpret_cast<LargeHeader*>(static_cast<char*>(a_ptr) - sizeof(LargeHeader));
    if (h->m_prev) h->m_prev->m_next = h->m_next; else m_large = h->m_next;
    if (h->m_next) h->m_next->m_prev = h->m_prev;
    m_bytes -= h->m_size;
    m_mappedBytes -= h->m_size;
    FreeLarge(h);
    return;
  }
  if (kCellCounted[cls] == 0) m_bytes -= header->m_pad;  // a medium block: its exact size
  PushFree(a_ptr, int(cls));
}

void gmBlockAllocator::Free(void* a_ptr, size_t a_size) {
  if (!a_ptr) return;
  if (a_size > kMaxMedium) {
    Free(a_ptr);
    return;
  }
  const int cls = CellClassOf(a_size);
  if (a_size > kMaxSmall) m_bytes -= a_size;
  assert(reinterpret_cast<SmallHeader*>(static_cast<char*>(a_ptr) - kSmallHeader)->m_class == uint32_t(cls));
  PushFree(a_ptr, cls);
}

void gmBlockAllocator::PushFree(void* a_ptr, int a_class) {
  FreeStack& f = m_free[a_class];
  f.m_items[f.m_count++] = a_ptr;
  m_bytes -= kCellCounted[a_class];
  GM_POISON(a_ptr, kCellSize[a_class]);
}

void gmBlockAllocator::FreeLarge(LargeHeader* a_header) {
  if (a_header->m_size >= kMappedBlock) {
    munmap(a_header, MappedBytes(sizeof(LargeHeader) + a_header->m_size));
  } else {
    std::free(a_header);
  }
}

void gmBlockAllocator::ReleaseAll() {
  while (m_large) {
    LargeHeader* n = m_large->m_next;
    FreeLarge(m_large);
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
