// block_allocator.h - the machine's general memory for variable-size parts
// (string texts, table node arrays, function code).
//
// Requests up to 512 bytes are served from size classes 8, 16, 24, 32, 64, 128,
// 256, 512 (free list per class, chunks of 64/32/16 cells carved from 2 MiB
// regions); larger ones are separate allocations kept in a list. Bytes() counts the class size (or the
// exact size of a large block) of every live block; it is part of the memory
// usage scripts see.
//
//   void* Alloc(size)   never null; 8-byte aligned
//   void  Free(ptr)     ptr from Alloc (null is ignored)
//   void  Free(ptr, size)   the same when the size asked of Alloc is known:
//                       the freed block is then not touched at all
//   Bytes(), ReleaseAll()
#pragma once

#include <cstddef>
#include <cstdint>

class gmBlockAllocator {
 public:
  static constexpr int kNumClasses = 8;
  static constexpr uint32_t kMaxSmall = 512;

  gmBlockAllocator();
  ~gmBlockAllocator();
  gmBlockAllocator(const gmBlockAllocator&) = delete;
  gmBlockAllocator& operator=(const gmBlockAllocator&) = delete;

  void* Alloc(size_t a_size);
  void Free(void* a_ptr);
  void Free(void* a_ptr, size_t a_size);
  // Frees every block and chunk at once (machine reset / destruction).
  void ReleaseAll();

  size_t Bytes() const { return m_bytes; }
  // System memory this allocator may take (large blocks plus 2 MiB regions);
  // past it Alloc throws std::bad_alloc, which fails the running thread.
  void SetMaxBytes(size_t a_bytes) { m_maxBytes = a_bytes; }
  // The size a request is counted as.
  static size_t CountedSize(size_t a_size);

 private:
  // Free blocks of a class as pointers kept outside the blocks: freeing
  // does not touch the block, which is usually cold by the time the
  // collector destroys its owner.
  struct FreeStack {
    void** m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    uint32_t m_cells = 0;  // cells of the class in all chunks
  };
  struct Region;
  struct LargeHeader;

  static int ClassOf(size_t a_size);
  char* CarveChunk(size_t a_bytes);
  void Refill(int a_class);
  void PushFree(void* a_ptr, int a_class);

  FreeStack m_free[kNumClasses];
  Region* m_regions;
  LargeHeader* m_large;
  size_t m_bytes;
  size_t m_mappedBytes = 0;
  size_t m_maxBytes = SIZE_MAX;
};
