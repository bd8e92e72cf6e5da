#include "script/block_allocator.h"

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

}  // namespace

struct gmBlockAllocator::LargeHeader {
  LargeHeader* m_prev;
  LargeHeader* m_next;
  uint64_t m_size;
  uint32_t m_pad;
  uint32_t m_class;  // kLargeTag, directly before the block
};

gmBlockAllocator::gmBlockAllocator() : m_chunks(nullptr), m_large(nullptr), m_bytes(0) {
  for (auto& f : m_free) f = nullptr;
}

gmBlockAllocator::~gmBlockAllocator() { ReleaseAll(); }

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

void gmBlockAllocator::Refill(int a_class) {
  const size_t stride = kSmallHeader + kClassSize[a_class];
  const uint32_t n = kCellsPerChunk[a_class];
  const size_t bytes = sizeof(Chunk) + stride * n;
  char* mem = static_cast<char*>(MallocOrDie(bytes));
  Chunk* chunk = reinterpret_cast<Chunk*>(mem);
  chunk->m_size = bytes;
  chunk->m_next = m_chunks;
  m_chunks = chunk;
  char* cells = mem + sizeof(Chunk);
  // Thread the cells onto the free list in address order.
  FreeCell* head = m_free[a_class];
  for (uint32_t i = n; i-- > 0;) {
    char* c = cells + i * stride;
    reinterpret_cast<SmallHeader*>(c)->m_class = uint32_t(a_class);
    FreeCell* f = reinterpret_cast<FreeCell*>(c + kSmallHeader);
    f->m_next = head;
    head = f;
    GM_POISON(f, kClassSize[a_class]);
  }
  m_free[a_class] = head;
}

void* gmBlockAllocator::Alloc(size_t a_size) {
  if (a_size > kMaxSmall) {
    char* mem = static_cast<char*>(MallocOrDie(sizeof(LargeHeader) + a_size));
    LargeHeader* h = reinterpret_cast<LargeHeader*>(mem);
    h->m_prev = nullptr;
    h->m_next = m_large;
    if (m_large) m_large->m_prev = h;
    m_large = h;
    h->m_size = a_size;
    h->m_class = kLargeTag;
    m_bytes += a_size;
    return mem + sizeof(LargeHeader);
  }
  const int c = ClassOf(a_size);
  if (!m_free[c]) Refill(c);
  FreeCell* f = m_free[c];
  GM_UNPOISON(f, kClassSize[c]);
  m_free[c] = f->m_next;
  m_bytes += kClassSize[c];
  return f;
}

void gmBlockAllocator::Free(void* a_ptr) {
  if (!a_ptr) return;
  const uint32_t cls = reinterpret_cast<SmallHeader*>(static_cast<char*>(a_ptr) - kSmallHeader)->m_class;
  if (cls == kLargeTag) {
    LargeHeader* h = reinterpret_cast<LargeHeader*>(static_cast<char*>(a_ptr) - sizeof(LargeHeader));
    if (h->m_prev) h->m_prev->m_next = h->m_next; else m_large = h->m_next;
    if (h->m_next) h->m_next->m_prev = h->m_prev;
    m_bytes -= h->m_size;
    std::free(h);
    return;
  }
  FreeCell* f = static_cast<FreeCell*>(a_ptr);
  f->m_next = m_free[cls];
  m_free[cls] = f;
  m_bytes -= kClassSize[cls];
  GM_POISON(f, kClassSize[cls]);
}

void gmBlockAllocator::ReleaseAll() {
  while (m_large) {
    LargeHeader* n = m_large->m_next;
    std::free(m_large);
    m_large = n;
  }
  while (m_chunks) {
    Chunk* n = m_chunks->m_next;
    GM_UNPOISON(m_chunks, m_chunks->m_size);
    std::free(m_chunks);
    m_chunks = n;
  }
  for (auto& f : m_free) f = nullptr;
  m_bytes = 0;
}
