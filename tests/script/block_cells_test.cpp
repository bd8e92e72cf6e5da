// The block allocator's memory comes from finer cells than the classes it
// counts by: every request size is counted by its documented class (or its
// exact size above 512 bytes), gets room for all of its bytes, and frees back
// to the same cells either way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "script/block_allocator.h"

namespace {

TEST(BlockCells, EverySmallSizeIsCountedByItsClassAndHoldsItsBytes) {
  // Every size up to a little past the counted classes, then the medium
  // sizes in steps with each edge and the first size past them.
  std::vector<size_t> sizes;
  for (size_t size = 0; size <= 600; ++size) sizes.push_back(size);
  for (size_t size = 601; size <= gmBlockAllocator::kMaxMedium + 1; size += 7) sizes.push_back(size);
  for (size_t edge : {767, 768, 769, 1152, 1153, 2304, 2305, 4095, 4096, 4097, 4607, 4608, 4609})
    sizes.push_back(edge);
  gmBlockAllocator a;
  for (size_t size : sizes) {
    // Enough blocks of one size to fill more than one chunk, each filled
    // with its own byte: a cell smaller than the request would let a
    // neighbour's bytes overwrite it.
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 40; ++i) {
      auto* p = static_cast<unsigned char*>(a.Alloc(size));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << size;
      std::memset(p, i + 1, size);
      blocks.push_back(p);
    }
    EXPECT_EQ(a.Bytes(), 40 * gmBlockAllocator::CountedSize(size)) << size;
    for (int i = 0; i < 40; ++i) {
      for (size_t k = 0; k < size; ++k) {
        if (blocks[size_t(i)][k] != i + 1) {
          ADD_FAILURE() << "size " << size << " block " << i << " byte " << k;
          break;
        }
      }
    }
    // Half freed by pointer, half with the known size; the same cells come
    // back for the next requests of that size.
    for (int i = 0; i < 40; ++i) {
      if (i % 2)
        a.Free(blocks[size_t(i)]);
      else
        a.Free(blocks[size_t(i)], size);
    }
    EXPECT_EQ(a.Bytes(), 0u) << size;
    if (size <= gmBlockAllocator::kMaxMedium) {
      std::vector<void*> again;
      for (int i = 0; i < 40; ++i) again.push_back(a.Alloc(size));
      for (void* p : again) {
        bool reused = false;
        for (unsigned char* b : blocks) reused = reused || p == b;
        EXPECT_TRUE(reused) << size;
      }
      for (void* p : again) a.Free(p, size);
    }
  }
  EXPECT_EQ(a.Bytes(), 0u);
}

}  // namespace
