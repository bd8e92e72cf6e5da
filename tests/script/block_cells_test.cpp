// The block allocator's memory comes from finer cells than the classes it
// counts by: every request size is counted by its documented class, gets
// room for all of its bytes, and frees back to the same cells either way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "script/block_allocator.h"

namespace {

TEST(BlockCells, EverySmallSizeIsCountedByItsClassAndHoldsItsBytes) {
  gmBlockAllocator a;
  for (size_t size = 0; size <= gmBlockAllocator::kMaxSmall + 1; ++size) {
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
    if (size <= gmBlockAllocator::kMaxSmall) {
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
