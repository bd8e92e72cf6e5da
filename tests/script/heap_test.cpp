#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "script/address_range.h"
#include "script_test_util.h"

namespace {

TEST(BlockAllocator, SizeClassesAndCounting) {
  const struct {
    size_t request, counted;
  } cases[] = {{0, 8},    {1, 8},     {8, 8},     {9, 16},    {16, 16},   {17, 24},   {24, 24},
               {25, 32},  {33, 64},   {64, 64},   {65, 128},  {129, 256}, {257, 512}, {512, 512},
               {513, 513}, {4000, 4000}};
  gmBlockAllocator a;
  size_t total = 0;
  std::vector<void*> blocks;
  for (const auto& c : cases) {
    EXPECT_EQ(gmBlockAllocator::CountedSize(c.request), c.counted) << c.request;
    void* p = a.Alloc(c.request);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    std::memset(p, 0xab, c.request);
    total += c.counted;
    EXPECT_EQ(a.Bytes(), total);
    blocks.push_back(p);
  }
  for (void* p : blocks) a.Free(p);
  EXPECT_EQ(a.Bytes(), 0u);
}

TEST(BlockAllocator, FreedCellsAreReused) {
  gmBlockAllocator a;
  void* p = a.Alloc(20);
  a.Free(p);
  EXPECT_EQ(a.Alloc(17), p);  // same class, from the free list
  void* big = a.Alloc(100000);
  a.Free(big);
  a.Free(nullptr);
  EXPECT_EQ(a.Bytes(), 24u);
  // Many blocks across chunk boundaries stay distinct.
  std::vector<char*> many;
  for (int i = 0; i < 300; ++i) {
    many.push_back(static_cast<char*>(a.Alloc(8)));
    *many.back() = char(i);
  }
  for (int i = 0; i < 300; ++i) EXPECT_EQ(*many[size_t(i)], char(i));
  a.ReleaseAll();
  EXPECT_EQ(a.Bytes(), 0u);
}

TEST(BlockAllocator, FreeWithKnownSizeCountsAndReusesLikeFree) {
  // Sizes at class edges and a large block; each freed block comes back for
  // the next request of its class, and many frees after a reset still work
  // (the free stacks hold every cell ever made).
  gmBlockAllocator a;
  const size_t sizes[] = {1, 8, 9, 24, 33, 144, 288, 512, 513, 4000};
  for (size_t size : sizes) {
    void* p = a.Alloc(size);
    EXPECT_EQ(a.Bytes(), gmBlockAllocator::CountedSize(size)) << size;
    a.Free(p, size);
    EXPECT_EQ(a.Bytes(), 0u) << size;
    if (size <= gmBlockAllocator::kMaxSmall) {
      EXPECT_EQ(a.Alloc(size), p) << size;
    }
    a.ReleaseAll();
  }
  for (int round = 0; round < 2; ++round) {
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) blocks.push_back(a.Alloc(144));
    for (void* p : blocks) a.Free(p, 144);
    EXPECT_EQ(a.Bytes(), 0u);
    a.ReleaseAll();
  }
}

TEST(BlockAllocator, MaxBytesBoundsLargeBlocksAndRegions) {
  gmBlockAllocator blocks;
  blocks.SetMaxBytes(size_t(5) << 20);
  // Past the limit a large block is refused; one that fits is still served.
  EXPECT_THROW(blocks.Alloc(size_t(6) << 20), std::bad_alloc);
  void* big = blocks.Alloc(size_t(4) << 20);
  ASSERT_NE(big, nullptr);
  EXPECT_THROW(blocks.Alloc(size_t(2) << 20), std::bad_alloc);
  // Small blocks need a 2 MiB region, which no longer fits either.
  EXPECT_THROW(blocks.Alloc(16), std::bad_alloc);
  EXPECT_EQ(blocks.Bytes(), size_t(4) << 20) << "a refused request counts nothing";
  // Freeing the large block makes room for a region, then small blocks come from it.
  blocks.Free(big);
  std::vector<void*> small;
  for (int i = 0; i < 1000; ++i) small.push_back(blocks.Alloc(64));
  EXPECT_EQ(blocks.Bytes(), size_t(64000));
  // One region is mapped now: 5 MiB leave room for a 3 MiB block, not a 3.5 MiB one.
  EXPECT_THROW(blocks.Alloc((size_t(7) << 20) / 2), std::bad_alloc);
  void* fits = blocks.Alloc(size_t(3) << 20);
  blocks.Free(fits);
  for (void* p : small) blocks.Free(p);
  EXPECT_EQ(blocks.Bytes(), 0u);
}

TEST(Interning, HashOfSignedBytes) {
  EXPECT_EQ(gmStringObject::HashText("", 0), 0u);
  EXPECT_EQ(gmStringObject::HashText("a", 1), 97u);
  EXPECT_EQ(gmStringObject::HashText("ab", 2), 97u * 33u + 98u);
  EXPECT_EQ(gmStringObject::HashText("\xff", 1), 0xffffffffu);  // -1
  EXPECT_EQ(gmStringObject::HashText("\x80" "a", 2), uint32_t(-128) * 33u + 97u);
}

class Heap : public ::testing::Test, public ScriptFixtureBase {};

TEST_F(Heap, OneObjectPerText) {
  gmStringObject* a = machine.AllocStringObject("hello");
  gmStringObject* b = machine.AllocStringObject("hello world", 5);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetLength(), 5);
  EXPECT_STREQ(a->GetString(), "hello");
  gmStringObject* z1 = machine.AllocStringObject("a\0b", 3);
  gmStringObject* z2 = machine.AllocStringObject("a\0c", 3);
  gmStringObject* z3 = machine.AllocStringObject("a", 1);
  EXPECT_NE(z1, z2);
  EXPECT_NE(z1, z3);
  EXPECT_EQ(z1->GetLength(), 3);
  EXPECT_EQ(machine.GetHeap().FindString("a\0b", 3), z1);
  EXPECT_EQ(machine.GetHeap().FindString("nope", 4), nullptr);
  EXPECT_EQ(machine.AllocStringObject(""), machine.AllocStringObject("", 0));
}

TEST_F(Heap, CollidingTextsShareABucketCorrectly) {
  // Gather three-letter texts that fall into the same bucket and intern them in
  // scrambled order; each must stay findable and distinct.
  std::map<uint32_t, std::vector<std::string>> byBucket;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b)
      for (char c = 'a'; c <= 'z'; ++c) {
        std::string s{a, b, c};
        byBucket[gmStringObject::HashText(s.data(), 3) & 8191u].push_back(s);
      }
  std::vector<std::string> group;
  for (auto& kv : byBucket)
    if (kv.second.size() > group.size()) group = kv.second;
  ASSERT_GE(group.size(), 3u);
  for (size_t i = group.size(); i-- > 0;) machine.AllocStringObject(group[i].c_str());
  for (const std::string& s : group) {
    gmStringObject* o = machine.GetHeap().FindString(s.data(), 3);
    ASSERT_NE(o, nullptr) << s;
    EXPECT_EQ(std::string(o->GetString()), s);
    EXPECT_EQ(machine.AllocStringObject(s.c_str()), o);
  }
}

TEST_F(Heap, MemoryUsageCountsObjectSizesAndBlocks) {
  gmHeap& heap = machine.GetHeap();
  size_t base = machine.GetMemoryUsage();
  machine.AllocStringObject("abc");  // 28 + 4 bytes in class 8
  EXPECT_EQ(machine.GetMemoryUsage() - base, 28u + 8u);
  base = machine.GetMemoryUsage();
  machine.AllocStringObject("abc");  // already there
  EXPECT_EQ(machine.GetMemoryUsage(), base);
  machine.AllocStringObject("abcdefghijklmnop");  // 17 bytes: class 24
  EXPECT_EQ(machine.GetMemoryUsage() - base, 28u + 24u);
  base = machine.GetMemoryUsage();
  machine.AllocTableObject();
  EXPECT_EQ(machine.GetMemoryUsage() - base, 32u);
  base = machine.GetMemoryUsage();
  machine.AllocUserObject(nullptr, GM_USER);
  EXPECT_EQ(machine.GetMemoryUsage() - base, 24u);
  EXPECT_EQ(heap.MemoryUsage(), heap.ObjectBytes() + heap.BlockBytes());
}

TEST_F(Heap, PersistentStringsSurviveCollection) {
  gmStringObject* p = machine.AllocPermanantStringObject("keep me");
  gmStringObject* later = machine.AllocStringObject("promoted");
  EXPECT_EQ(machine.AllocPermanantStringObject("promoted"), later);
  machine.AllocStringObject("drop me");
  machine.FullCollect();
  EXPECT_EQ(machine.GetHeap().FindString("keep me", 7), p);
  EXPECT_EQ(machine.GetHeap().FindString("promoted", 8), later);
  EXPECT_EQ(machine.GetHeap().FindString("drop me", 7), nullptr);
  EXPECT_TRUE(p->IsPersistent());
}

TEST_F(Heap, InternTableKeepsEveryStringThroughGrowthAndRemoval) {
  // Far more strings than the table starts with buckets, so it grows several
  // times while persistent and collectable strings are mixed; chains split on
  // growth must keep every string findable, and removal must still unlink.
  const int n = 5 * gmHeap::kInternBuckets;
  std::vector<gmStringObject*> made(size_t(n), nullptr);
  for (int k = 0; k < n; ++k) {
    const int i = int((uint32_t(k) * 7919u) % uint32_t(n));  // scrambled order
    const std::string text = "s" + std::to_string(i);
    made[size_t(i)] = (i % 3 == 0) ? machine.AllocPermanantStringObject(text.c_str())
                                   : machine.AllocStringObject(text.c_str());
  }
  for (int i = 0; i < n; ++i) {
    const std::string text = "s" + std::to_string(i);
    ASSERT_EQ(machine.GetHeap().FindString(text.data(), int(text.size())), made[size_t(i)]) << text;
    ASSERT_EQ(machine.AllocStringObject(text.c_str()), made[size_t(i)]) << text;
  }
  machine.FullCollect();
  for (int i = 0; i < n; ++i) {
    const std::string text = "s" + std::to_string(i);
    gmStringObject* found = machine.GetHeap().FindString(text.data(), int(text.size()));
    if (i % 3 == 0) {
      ASSERT_EQ(found, made[size_t(i)]) << text;
    } else {
      ASSERT_EQ(found, nullptr) << text;
    }
  }
  // Texts made again after the collection are new, single objects.
  gmStringObject* again = machine.AllocStringObject("s1");
  EXPECT_EQ(machine.AllocStringObject("s1"), again);
  EXPECT_EQ(std::string(again->GetString()), "s1");
}

struct DestructLog {
  static std::vector<intptr_t> ids;
  static void Destruct(gmMachine*, gmUserObject* u) { ids.push_back(reinterpret_cast<intptr_t>(u->m_user)); }
};
std::vector<intptr_t> DestructLog::ids;

TEST(HeapLifecycle, ResetDestroysEverythingAndRestartsTypeIds) {
  DestructLog::ids.clear();
  const size_t slabsBefore = gmAddressRange::SlabsInUse();
  {
    gmMachine m;
    const int base = m.GetTypes().Count();  // the machine's own types come first
    const int t1 = m.GetTypes().NewUserType("first");
    const int t2 = m.GetTypes().NewUserType("second");
    EXPECT_EQ(t1, base);
    EXPECT_EQ(t2, base + 1);
    m.GetTypes().SetCallbacks(t1, nullptr, &DestructLog::Destruct, nullptr);
    m.AllocUserObject(reinterpret_cast<void*>(1), t1);
    gmUserObject* kept = m.AllocUserObject(reinterpret_cast<void*>(2), t1);
    m.GetGlobals()->Set(&m, gmVariable::Int(0), gmVariable::User(kept));
    m.GetGC().SetWorkPerIncrement(7);
    m.Reset();
    EXPECT_EQ(DestructLog::ids.size(), 2u);  // reachable or not, all go
    EXPECT_EQ(m.GetTypes().Count(), base);
    const int again = m.GetTypes().NewUserType("again");
    EXPECT_EQ(again, base);
    EXPECT_EQ(m.GetGC().GetWorkPerIncrement(), 100);
    EXPECT_EQ(m.GetGC().GetDestructPerIncrement(), 100);
    EXPECT_TRUE(m.GetGlobals()->Get(gmVariable::Int(0)).IsNull());
    m.GetTypes().SetCallbacks(again, nullptr, &DestructLog::Destruct, nullptr);
    m.AllocUserObject(reinterpret_cast<void*>(3), again);
  }
  ASSERT_EQ(DestructLog::ids.size(), 3u);
  EXPECT_EQ(DestructLog::ids[2], 3);  // machine destruction runs the callbacks too
  EXPECT_EQ(gmAddressRange::SlabsInUse(), slabsBefore);  // pools gave their slabs back
}

TEST(HeapLifecycle, ConstructionDefaults) {
  gmMachine m;
  gmGarbageCollector& gc = m.GetGC();
  EXPECT_EQ(gc.GetWorkPerIncrement(), 200);
  EXPECT_EQ(gc.GetDestructPerIncrement(), 200);
  EXPECT_EQ(gc.GetDesiredHard(), 131072);
  EXPECT_EQ(gc.GetDesiredSoft(), 117964);
  EXPECT_TRUE(gc.GetAutoAdjust());
  EXPECT_TRUE(gc.IsEnabled());
  EXPECT_FALSE(gc.IsRunning());
}

}  // namespace
