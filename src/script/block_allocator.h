// block_allocator.h - the machine's general memory for variable-size parts
// (string texts, table node arrays, function code).
//
// Requests up to 512 bytes are counted by the size classes 8, 16, 24, 32, 64,
// 128, 256, 512; larger ones are separate allocations kept in a list. Bytes()
// counts the class size (or the exact size of a large block) of every live
// block; it is part of the memory usage scripts see. The memory behind a
// small block comes from finer classes (a free list each, chunks carved from
// regions) so that a request just above a counted boundary, such as a
// table's first four nodes (144 bytes), does not take twice its size.
// Requests above 512 bytes up to kMaxMedium are counted by their exact size
// as large ones are, but also come from cells: a table growing to 16 or 32
// nodes does not go to the system allocator.
//
//   void* Alloc(size)   never null; 8-byte aligned
//   void  Free(ptr)     ptr from Alloc (null is ignored)
//   void  Free(ptr, size)   the same when the size asked of Alloc is known:
//                       the freed block is then not touched at all
//   AllocCounted(size, countedAs) / FreeCounted(ptr, size, countedAs)
//                       a block of size bytes counted as a request of
//                       countedAs (>= size) bytes: for parts kept in a
//                       smaller form than the one the memory usage counts
//   Bytes(), ReleaseAll()
#pragma once

#include <cstddef>
#include <cstdint>

class gmBlockAllocator {
 public:
  static constexpr int kNumClasses = 8;        // counted classes
  static constexpr int kNumCellClasses = 27;   // classes of the memory itself
  static constexpr uint32_t kMaxMedium = 4608;  // largest request served from cells
  static constexpr uint32_t kMaxSmall = 512;

  gmBlockAllocator();
  ~gmBlockAllocator();
  gmBlockAllocator(const gmBlockAllocator&) = delete;
  gmBlockAllocator& operator=(const gmBlockAllocator&) = delete;

  void* Alloc(size_t a_size);
  void Free(void* a_ptr);
  void Free(void* a_ptr, size_t a_size);
  void* AllocCounted(size_t a_size, size_t a_countedAs) {
    void* p = Alloc(a_size);
    m_bytes += CountedSize(a_countedAs) - CountedSize(a_size);
    return p;
  }
  void FreeCounted(void* a_ptr, size_t a_size, size_t a_countedAs) {
    if (!a_ptr) return;
    Free(a_ptr, a_size);
    m_bytes -= CountedSize(a_countedAs) - CountedSize(a_size);
  }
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
  static void FreeLarge(LargeHeader* a_header);

  FreeStack m_free[kNumCellClasses];
  Region* m_regions;
  LargeHeader* m_large;
  size_t m_bytes;
  size_t m_mappedBytes = 0;
  size_t m_maxBytes = SIZE_MAX;
};
