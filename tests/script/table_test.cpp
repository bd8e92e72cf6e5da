#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "script_test_util.h"

namespace {

class Table : public ::testing::Test, public ScriptFixtureBase {
 protected:
  gmTableObject* t = machine.AllocTableObject();

  void Put(int k, gmVariable v) { t->Set(&machine, I(k), v); }
  void Put(int k, int v) { Put(k, I(v)); }
  void Remove(int k) { t->Set(&machine, I(k), N()); }

  std::vector<int> IntKeysInOrder(const gmTableObject* tbl) {
    std::vector<int> keys;
    int pos = GM_TABLE_ITER_START;
    gmVariable k, v;
    while (tbl->Iterate(pos, &k, &v)) keys.push_back(k.m_int);
    EXPECT_EQ(pos, GM_TABLE_ITER_END);
    return keys;
  }

  // Structural rules every table must keep: each chain starts at the main node
  // of its keys, every entry is reachable from its main node, the count matches,
  // and the free cursor (when inside the array) is on an empty node.
  void CheckInvariants(const gmTableObject* tbl) {
    const int cap = tbl->Capacity();
    const gmTableNodes nodes = tbl->Nodes();
    int occupied = 0;
    for (int i = 0; i < cap; ++i) {
      const gmTableNode& n = nodes[i];
      if (n.m_key.m_type == GM_NULL) {
        EXPECT_EQ(n.m_next, -1) << "empty node " << i << " links on";
        continue;
      }
      ++occupied;
      const int mp = int(gmTableObject::Hash(n.m_key) & uint32_t(cap - 1));
      int j = mp, steps = 0;
      while (j != i && j >= 0 && steps <= cap) {
        j = nodes[j].m_next;
        ++steps;
      }
      EXPECT_EQ(j, i) << "node " << i << " not reachable from its main node " << mp;
      EXPECT_EQ(int(gmTableObject::Hash(nodes[mp].m_key) & uint32_t(cap - 1)), mp)
          << "chain head at " << mp << " belongs to another chain";
    }
    EXPECT_EQ(occupied, tbl->Count());
    if (cap > 0) {
      ASSERT_GE(tbl->FreeCursor(), 0);
      EXPECT_EQ(nodes[tbl->FreeCursor()].m_key.m_type, GM_NULL);
    }
  }
};

TEST_F(Table, NodeIs36Bytes) { EXPECT_EQ(sizeof(gmTableNode), 36u); }

TEST_F(Table, EmptyTableHasNoNodes) {
  EXPECT_EQ(t->Capacity(), 0);
  EXPECT_EQ(t->Get(I(1)).m_type, GM_NULL);
  int pos = GM_TABLE_ITER_START;
  EXPECT_FALSE(t->Iterate(pos, nullptr, nullptr));
  EXPECT_EQ(pos, GM_TABLE_ITER_END);
}

TEST_F(Table, GrowsFrom4To8OnTheFourthInsert) {
  const size_t before = machine.GetHeap().BlockBytes();
  Put(0, 10);
  EXPECT_EQ(t->Capacity(), 4);
  EXPECT_EQ(machine.GetHeap().BlockBytes() - before, 256u);  // 4 x 36 bytes, size class 256
  Put(1, 11);
  Put(2, 12);
  EXPECT_EQ(t->Capacity(), 4);
  Put(3, 13);
  EXPECT_EQ(t->Capacity(), 8);
  EXPECT_EQ(t->Count(), 4);
  EXPECT_EQ(IntKeysInOrder(t), (std::vector<int>{0, 1, 2, 3}));
  CheckInvariants(t);
}

TEST_F(Table, TenIntKeysUse16NodesInKeyOrder) {
  for (int k = 0; k < 10; ++k) Put(k, k * 100);
  EXPECT_EQ(t->Capacity(), 16);
  EXPECT_EQ(IntKeysInOrder(t), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  for (int k = 0; k < 10; ++k) EXPECT_EQ(t->Get(I(k)).m_int, k * 100);
  CheckInvariants(t);
}

TEST_F(Table, KeyIdentity) {
  t->Set(&machine, I(1), S("int"));
  t->Set(&machine, F(2.0f), S("float"));
  t->Set(&machine, F(1.0f), S("float one"));
  EXPECT_EQ(t->Count(), 3);  // 1 and 1.0 differ by type
  t->Set(&machine, V2(1, 2), I(7));
  t->Set(&machine, V2(1, 3), I(8));  // same x: same key
  EXPECT_EQ(t->Count(), 4);
  EXPECT_EQ(t->Get(V2(1, 99)).m_int, 8);
  t->Set(&machine, N(), I(1));
  EXPECT_EQ(t->Count(), 4);
  EXPECT_EQ(t->Get(N()).m_type, GM_NULL);
  // Equal texts are one interned string, so they address the same entry.
  t->Set(&machine, S("name"), I(1));
  t->Set(&machine, S("name"), I(2));
  EXPECT_EQ(t->Count(), 5);
  EXPECT_EQ(t->Get(S("name")).m_int, 2);
  CheckInvariants(t);
}

TEST_F(Table, NullKeyOnNewTableStillCreatesNodes) {
  t->Set(&machine, N(), I(1));
  EXPECT_EQ(t->Capacity(), 4);
  EXPECT_EQ(t->Count(), 0);
}

TEST_F(Table, RemovalLowersCountAndNeverShrinksByItself) {
  for (int k = 0; k < 10; ++k) Put(k, k);
  Remove(3);
  EXPECT_EQ(t->Count(), 9);
  EXPECT_EQ(t->Get(I(3)).m_type, GM_NULL);
  Remove(3);  // absent: nothing changes
  Remove(42);
  EXPECT_EQ(t->Count(), 9);
  for (int k = 0; k < 10; ++k) Remove(k);
  EXPECT_EQ(t->Count(), 0);
  EXPECT_EQ(t->Capacity(), 16);
  CheckInvariants(t);
}

// With capacity 4, keys 0, 4 and 8 share main node 0 and 3 lives in node 3.
TEST_F(Table, CollisionsUseTheFreeCursorAndDisplaceForeignEntries) {
  Put(0, 0);
  Put(4, 4);  // collides with 0: goes to the free node 3, chained after node 0
  EXPECT_EQ(t->Nodes()[3].m_key.m_int, 4);
  EXPECT_EQ(t->Nodes()[0].m_next, 3);
  EXPECT_EQ(t->FreeCursor(), 2);
  Put(3, 3);  // main node 3 holds 4 from chain 0: 4 moves to node 2, 3 takes node 3
  EXPECT_EQ(t->Nodes()[3].m_key.m_int, 3);
  EXPECT_EQ(t->Nodes()[2].m_key.m_int, 4);
  EXPECT_EQ(t->Nodes()[0].m_next, 2);
  EXPECT_EQ(t->FreeCursor(), 1);
  EXPECT_EQ(IntKeysInOrder(t), (std::vector<int>{0, 4, 3}));
  CheckInvariants(t);
  // Removing a chain head with a successor pulls the successor into the head.
  Remove(0);
  EXPECT_EQ(t->Nodes()[0].m_key.m_int, 4);
  EXPECT_EQ(t->Nodes()[2].m_key.m_type, GM_NULL);
  EXPECT_EQ(t->Get(I(4)).m_int, 4);
  EXPECT_EQ(IntKeysInOrder(t), (std::vector<int>{4, 3}));
  CheckInvariants(t);
}

// Fill 16 nodes so that the free cursor descends to node 2 through collisions
// with node 0, then empty the nodes above it, then exhaust it.
class TableExhaustion : public Table {
 protected:
  void Prepare(int removeCollisions) {
    for (int k = 0; k < 10; ++k) Put(k, k);
    for (int k = 2; k < 10; ++k) Remove(k);
    for (int k = 1; k <= 13; ++k) Put(16 * k, k);
    ASSERT_EQ(t->Capacity(), 16);
    ASSERT_EQ(t->FreeCursor(), 2);
    for (int k = 1; k <= removeCollisions; ++k) Remove(16 * k);
  }
};

TEST_F(TableExhaustion, FewEntriesHalveTheTable) {
  Prepare(13);
  Put(2, 2);  // n = 3 <= 16 / 4
  EXPECT_EQ(t->Capacity(), 8);
  EXPECT_EQ(IntKeysInOrder(t), (std::vector<int>{0, 1, 2}));
  CheckInvariants(t);
}

TEST_F(TableExhaustion, SomeEntriesKeepTheSizeAndSearchFromTheTop) {
  Prepare(10);
  Put(2, 2);  // n = 6: more than 16 / 4, fewer than 16 - 16 / 4
  EXPECT_EQ(t->Capacity(), 16);
  EXPECT_EQ(t->FreeCursor(), 15);
  CheckInvariants(t);
}

TEST_F(Table, IterationResumesFromAPosition) {
  for (int k = 0; k < 5; ++k) Put(k, k);
  int pos = GM_TABLE_ITER_START;
  gmVariable k, v;
  ASSERT_TRUE(t->Iterate(pos, &k, &v));
  ASSERT_TRUE(t->Iterate(pos, &k, &v));
  EXPECT_EQ(k.m_int, 1);
  EXPECT_EQ(pos, 2);
  Remove(2);  // removing the next entry during a walk skips it
  ASSERT_TRUE(t->Iterate(pos, &k, &v));
  EXPECT_EQ(k.m_int, 3);
}

TEST_F(Table, StringKeysComeOutInMainNodeOrder) {
  const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota"};
  for (const char* n : names) t->Set(&machine, S(n), I(1));
  CheckInvariants(t);
  // Each entry sits in its main node or in a node of its own chain; a walk sees
  // node indices in increasing order.
  int pos = GM_TABLE_ITER_START, last = -1, seen = 0;
  gmVariable k;
  while (t->Iterate(pos, &k, nullptr)) {
    EXPECT_GT(pos - 1, last);
    EXPECT_TRUE(t->Nodes()[pos - 1].m_key.SameKey(k));
    last = pos - 1;
    ++seen;
  }
  EXPECT_EQ(seen, 9);
}

TEST_F(Table, DuplicateCopiesEntriesAndSharesNestedTables) {
  gmVariable inner = NewTable();
  for (int k = 0; k < 6; ++k) Put(k, k);
  Put(100, inner);
  gmTableObject* copy = t->Duplicate(&machine);
  EXPECT_NE(copy, t);
  EXPECT_EQ(copy->Capacity(), t->Capacity());
  EXPECT_EQ(copy->Count(), t->Count());
  EXPECT_EQ(IntKeysInOrder(copy), IntKeysInOrder(t));
  EXPECT_EQ(copy->Get(I(100)).m_ref, inner.m_ref);
  copy->Set(&machine, I(0), I(99));
  EXPECT_EQ(t->Get(I(0)).m_int, 0);
  EXPECT_EQ(machine.AllocTableObject()->Duplicate(&machine)->Capacity(), 0);
}

TEST_F(Table, RandomOperationsMatchAMap) {
  std::mt19937 rng(1234);
  std::map<int, int> model;
  for (int step = 0; step < 20000; ++step) {
    // Keys from a small range collide often; multiples of 64 stress one chain.
    int key = (rng() % 3 == 0) ? int(rng() % 16) * 64 : int(rng() % 200) - 50;
    if (rng() % 3 == 0) {
      Remove(key);
      model.erase(key);
    } else {
      int value = int(rng());
      Put(key, value);
      model[key] = value;
    }
    if (step % 997 == 0) CheckInvariants(t);
  }
  CheckInvariants(t);
  ASSERT_EQ(t->Count(), int(model.size()));
  for (const auto& kv : model) EXPECT_EQ(t->Get(I(kv.first)).m_int, kv.second);
  size_t walked = 0;
  int pos = GM_TABLE_ITER_START;
  gmVariable k, v;
  while (t->Iterate(pos, &k, &v)) {
    ++walked;
    EXPECT_EQ(model.at(k.m_int), v.m_int);
  }
  EXPECT_EQ(walked, model.size());
}

}  // namespace
