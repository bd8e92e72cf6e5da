// gmTableObject against a plain model of the table's documented algorithm: a
// node array with key, value and next link, a free cursor moving down, the
// growth / same-size / halving rules and iteration by node index. Both are
// driven with the same operations and compared after every step, node by
// node, together with the memory usage the heap reports. The table keeps
// int-keyed entries in a values-only form while it can; the operation mixes
// make it enter and leave that form by every route.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "script_test_util.h"

namespace {

// --- the model -------------------------------------------------------------

struct ModelNode {
  gmVariable m_key = gmVariable::Null();
  gmVariable m_value = gmVariable::Null();
  int m_next = -1;
};

bool SameKey(const gmVariable& a, const gmVariable& b) { return a.m_type == b.m_type && a.m_bits == b.m_bits; }

// Block allocator counting: classes of 8, 16, 24, 32, 64, 128, 256 and 512
// bytes; anything larger counts its exact size.
size_t CountedBytes(size_t a_size) {
  static const size_t kClasses[] = {8, 16, 24, 32, 64, 128, 256, 512};
  for (size_t c : kClasses)
    if (a_size <= c) return c;
  return a_size;
}

struct ModelTable {
  std::vector<ModelNode> m_nodes;
  int m_count = 0;
  int m_free = -1;
  bool m_failGrowth = false;  // rebuilds fail, as when memory runs out
  int m_grown = 0, m_halved = 0, m_searched = 0;  // how the free cursor's exhaustion ended

  int Capacity() const { return int(m_nodes.size()); }
  size_t Bytes() const { return m_nodes.empty() ? 0 : CountedBytes(36 * m_nodes.size()); }

  static uint32_t Hash(const gmVariable& k) { return k.m_type >= GM_STRING ? k.m_bits >> 2 : k.m_bits; }
  int MainNode(const gmVariable& k) const { return int(Hash(k) & uint32_t(Capacity() - 1)); }
  bool Empty(int i) const { return m_nodes[size_t(i)].m_key.m_type == GM_NULL; }

  void Allocate(int a_capacity) {
    m_nodes.assign(size_t(a_capacity), ModelNode());
    m_free = a_capacity - 1;
  }

  const ModelNode* FindNode(const gmVariable& k) const {
    if (m_nodes.empty() || k.m_type == GM_NULL) return nullptr;
    for (int n = MainNode(k); n >= 0; n = m_nodes[size_t(n)].m_next)
      if (SameKey(m_nodes[size_t(n)].m_key, k)) return &m_nodes[size_t(n)];
    return nullptr;
  }

  void Set(const gmVariable& k, const gmVariable& v) {
    if (m_nodes.empty()) Allocate(4);
    if (k.m_type == GM_NULL) return;
    int prev = -1;
    for (int n = MainNode(k); n >= 0; prev = n, n = m_nodes[size_t(n)].m_next) {
      ModelNode& node = m_nodes[size_t(n)];
      if (!SameKey(node.m_key, k)) continue;
      if (v.m_type != GM_NULL) {
        node.m_value = v;
        return;
      }
      const int next = node.m_next;
      if (prev >= 0) {
        m_nodes[size_t(prev)].m_next = next;
        node = ModelNode();
      } else if (next >= 0) {
        node = m_nodes[size_t(next)];
        m_nodes[size_t(next)] = ModelNode();
      } else {
        node = ModelNode();
      }
      --m_count;
      return;
    }
    if (v.m_type == GM_NULL) return;
    Insert(k, v);
  }

  void Insert(const gmVariable& k, const gmVariable& v) {
    if (m_free < 0) MoveFree();  // an earlier growth failed
    const int mp = MainNode(k);
    if (Empty(mp)) {
      m_nodes[size_t(mp)] = ModelNode{k, v, -1};
    } else {
      const int f = m_free;
      const int other = MainNode(m_nodes[size_t(mp)].m_key);
      if (other == mp) {
        m_nodes[size_t(f)] = ModelNode{k, v, m_nodes[size_t(mp)].m_next};
        m_nodes[size_t(mp)].m_next = f;
      } else {
        int p = other;
        while (m_nodes[size_t(p)].m_next != mp) p = m_nodes[size_t(p)].m_next;
        m_nodes[size_t(p)].m_next = f;
        m_nodes[size_t(f)] = m_nodes[size_t(mp)];
        m_nodes[size_t(mp)] = ModelNode{k, v, -1};
      }
    }
    ++m_count;
    MoveFree();
  }

  void MoveFree() {
    while (m_free >= 0 && !Empty(m_free)) --m_free;
    if (m_free >= 0) return;
    const int c = Capacity(), n = m_count;
    if (n >= c - c / 4) {
      Rebuild(2 * c);
      ++m_grown;
    } else if (n > c / 4 || c < 5) {
      for (int i = c - 1; i >= 0; --i) {
        if (Empty(i)) {
          m_free = i;
          ++m_searched;
          return;
        }
      }
      Rebuild(c);
    } else {
      Rebuild(c / 2);
      ++m_halved;
    }
  }

  void Rebuild(int a_capacity) {
    if (m_failGrowth) throw std::bad_alloc();
    std::vector<ModelNode> old;
    old.swap(m_nodes);
    Allocate(a_capacity);
    m_count = 0;
    for (const ModelNode& node : old)
      if (node.m_key.m_type != GM_NULL) Insert(node.m_key, node.m_value);
  }

  ModelTable Duplicate() const {
    ModelTable copy;
    if (m_nodes.empty()) return copy;
    copy.Allocate(Capacity());
    for (const ModelNode& node : m_nodes)
      if (node.m_key.m_type != GM_NULL) copy.Set(node.m_key, node.m_value);
    return copy;
  }
};

// --- comparison ------------------------------------------------------------

std::string Show(const gmVariable& v) {
  std::ostringstream s;
  s << "(type " << v.m_type << ", bits " << v.m_bits;
  if (v.m_type == GM_VEC2 || v.m_type == GM_VEC3) s << ", y " << v.m_y;
  if (v.m_type == GM_VEC3) s << ", z " << v.m_z;
  s << ")";
  return s.str();
}

// Values compare by every word their type uses; keys the same way (a vector
// key keeps the y and z it was first stored with).
bool SameValue(const gmVariable& a, const gmVariable& b) {
  if (!SameKey(a, b)) return false;
  if (a.m_type == GM_VEC2 || a.m_type == GM_VEC3) {
    if (std::memcmp(&a.m_y, &b.m_y, 4) != 0) return false;
  }
  if (a.m_type == GM_VEC3 && std::memcmp(&a.m_z, &b.m_z, 4) != 0) return false;
  return true;
}

// First difference between the table and the model, or "" when there is none.
std::string Difference(const gmTableObject* t, const ModelTable& m) {
  std::ostringstream s;
  if (t->Capacity() != m.Capacity()) s << "capacity " << t->Capacity() << " != " << m.Capacity();
  else if (t->Count() != m.m_count) s << "count " << t->Count() << " != " << m.m_count;
  else if (t->FreeCursor() != m.m_free && m.Capacity() > 0) s << "free cursor " << t->FreeCursor() << " != " << m.m_free;
  if (!s.str().empty()) return s.str();
  const gmTableNodes nodes = t->Nodes();
  for (int i = 0; i < m.Capacity(); ++i) {
    const gmTableNode n = nodes[i];
    const ModelNode& e = m.m_nodes[size_t(i)];
    if (!SameValue(n.m_key, e.m_key) || !SameValue(n.m_value, e.m_value) || n.m_next != e.m_next) {
      s << "node " << i << ": key " << Show(n.m_key) << " value " << Show(n.m_value) << " next " << n.m_next
        << ", expected key " << Show(e.m_key) << " value " << Show(e.m_value) << " next " << e.m_next;
      return s.str();
    }
  }
  // Iteration: the occupied nodes in index order, positions one past each.
  int pos = GM_TABLE_ITER_START;
  gmVariable k, v;
  size_t i = 0;
  for (; t->Iterate(pos, &k, &v); ++i) {
    while (i < m.m_nodes.size() && m.m_nodes[i].m_key.m_type == GM_NULL) ++i;
    if (i == m.m_nodes.size()) return "iteration yields more entries than the nodes hold";
    if (pos != int(i) + 1 || !SameKey(k, m.m_nodes[i].m_key) || !SameValue(v, m.m_nodes[i].m_value)) {
      s << "iteration at node " << i << " gives position " << pos << " key " << Show(k);
      return s.str();
    }
  }
  while (i < m.m_nodes.size() && m.m_nodes[i].m_key.m_type == GM_NULL) ++i;
  if (i != m.m_nodes.size()) return "iteration ends early at node " + std::to_string(i);
  if (pos != GM_TABLE_ITER_END) return "iteration ends at position " + std::to_string(pos);
  return "";
}

// Every lookup entry point agrees with the model for one key.
std::string LookupDifference(gmTableObject* t, const ModelTable& m, const gmVariable& k) {
  const ModelNode* e = m.FindNode(k);
  const gmVariable got = t->Get(k);
  const gmVariable* found = t->Find(k);
  const gmVariable* slot = t->ValueSlot(k);
  if (!e) {
    if (got.m_type != GM_NULL || got.m_bits != 0) return "Get of absent key " + Show(k) + " gives " + Show(got);
    if (found || slot) return "Find or ValueSlot of absent key " + Show(k) + " gives a slot";
    return "";
  }
  if (!SameValue(got, e->m_value)) return "Get " + Show(k) + " gives " + Show(got);
  if (!found || !SameValue(*found, e->m_value) || slot != found) return "Find or ValueSlot " + Show(k);
  return "";
}

// --- the harness -----------------------------------------------------------

using Ops = std::vector<std::pair<gmVariable, gmVariable>>;

class TableModel : public ::testing::Test, public ScriptFixtureBase {
 protected:
  gmTableObject* t = nullptr;
  ModelTable model;
  size_t base = 0;  // memory usage besides the table's node array
  std::vector<gmVariable> strings, objects;

  void SetUp() override {
    for (int i = 0; i < 64; ++i) strings.push_back(S(("key" + std::to_string(i)).c_str()));
    for (int i = 0; i < 8; ++i) objects.push_back(NewTable());
    roots.insert(roots.end(), strings.begin(), strings.end());
    roots.insert(roots.end(), objects.begin(), objects.end());
    Fresh();
  }

  void Fresh() {
    t = machine.AllocTableObject();
    roots.push_back(gmVariable::Table(t));
    model = ModelTable();
    base = machine.GetHeap().MemoryUsage();
  }

  // Applies one operation to both and compares; returns the first difference.
  std::string Apply(const gmVariable& k, const gmVariable& v) {
    t->Set(&machine, k, v);
    model.Set(k, v);
    return Check(k);
  }
  std::string Apply(const Ops& ops) {
    for (const auto& op : ops) {
      std::string d = Apply(op.first, op.second);
      if (!d.empty()) return "after key " + Show(op.first) + ": " + d;
    }
    return "";
  }

  std::string Check(const gmVariable& k) {
    std::string d = Difference(t, model);
    if (d.empty()) d = LookupDifference(t, model, k);
    const size_t used = machine.GetHeap().MemoryUsage() - base;
    if (d.empty() && used != model.Bytes())
      d = "memory usage counts " + std::to_string(used) + " bytes for the nodes, expected " +
          std::to_string(model.Bytes());
    return d;
  }

  // The copy matches the model's copy, counted as a table object plus its nodes.
  std::string CheckDuplicate() {
    const size_t before = machine.GetHeap().MemoryUsage();
    gmTableObject* copy = t->Duplicate(&machine);
    const ModelTable expected = model.Duplicate();
    const size_t used = machine.GetHeap().MemoryUsage() - before;
    base += used;  // the copy stays until the machine goes
    std::string d = Difference(copy, expected);
    if (!d.empty()) return "copy: " + d;
    if (used != 32 + expected.Bytes()) return "the copy counts " + std::to_string(used) + " bytes";
    return "";
  }
};

// Ints stored with themselves as values, removed, or stored and removed again
// from the top down (which walks the free cursor down without filling nodes).
Ops Fill(int a_from, int a_to) {
  Ops ops;
  for (int k = a_from; k < a_to; ++k) ops.push_back({I(k), I(k)});
  return ops;
}
Ops Remove(int a_from, int a_to) {
  Ops ops;
  for (int k = a_from; k < a_to; ++k) ops.push_back({I(k), N()});
  return ops;
}
Ops WalkDown(int a_from, int a_to) {
  Ops ops;
  for (int k = a_from; k >= a_to; --k) {
    ops.push_back({I(k), I(k)});
    ops.push_back({I(k), N()});
  }
  return ops;
}
Ops operator+(Ops a, const Ops& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Ops One(const gmVariable& k, const gmVariable& v) { return Ops{{k, v}}; }

enum KeyMix { DENSE, AROUND_CAPACITY, NEGATIVE, MIXED };

// Ints mostly near the capacity, so that they fall inside and outside it.
gmVariable RandomKey(std::mt19937& rng, KeyMix mix, int capacity, const std::vector<gmVariable>& strings,
                     const std::vector<gmVariable>& objects) {
  const uint32_t c = uint32_t(capacity > 0 ? capacity : 4);
  switch (mix) {
    case DENSE:
      return I(int(rng() % c));
    case AROUND_CAPACITY:
      return I(int(rng() % (2 * c + 8)) - 4);
    case NEGATIVE:
      return rng() % 4 == 0 ? I(-1 - int(rng() % 40)) : I(int(rng() % c));
    case MIXED:
      switch (rng() % 8) {
        case 0: return F(float(rng() % 16));  // the same numbers as int keys
        case 1: return V2(float(rng() % 8), float(rng() % 3));  // y takes no part in identity
        case 2: return V3(float(rng() % 8), 1.0f, float(rng() % 3));
        case 3: return strings[rng() % strings.size()];
        case 4: return objects[rng() % objects.size()];
        default: return I(int(rng() % (c + 2)));
      }
  }
  return I(0);
}

gmVariable RandomValue(std::mt19937& rng, const std::vector<gmVariable>& strings,
                       const std::vector<gmVariable>& objects) {
  switch (rng() % 5) {
    case 0: return strings[rng() % strings.size()];
    case 1: return objects[rng() % objects.size()];
    case 2: return V2(float(rng() % 100), float(rng() % 100));
    case 3: return F(float(rng() % 1000) * 0.5f);
    default: return I(int(rng()));
  }
}

TEST_F(TableModel, RandomOperationsMatchTheModelNodeByNode) {
  struct Scenario {
    const char* m_name;
    KeyMix m_mix;
    int m_removePercent;
    int m_nullKeyPercent;
  };
  const Scenario scenarios[] = {
      // Int keys inside the capacity only: the table never leaves the array form.
      {"dense", DENSE, 30, 0},
      {"dense, mostly removals", DENSE, 55, 0},
      {"ints around the capacity", AROUND_CAPACITY, 35, 0},
      {"negative ints", NEGATIVE, 35, 0},
      {"every kind of key", MIXED, 35, 2},
  };
  const int kTables = 4, kSteps = 2000;
  int arraySteps = 0, nodeSteps = 0, toNodes = 0, toArray = 0, grown = 0, halved = 0, searched = 0;
  std::mt19937 rng(20240607);
  for (const Scenario& sc : scenarios) {
    SCOPED_TRACE(sc.m_name);
    for (int table = 0; table < kTables; ++table) {
      Fresh();
      bool wasArray = false;
      for (int step = 0; step < kSteps; ++step) {
        // Thirds: grow, thin out (the free cursor then runs out with few
        // entries), grow again with keys reaching further.
        const int phase = step * 3 / kSteps;
        const int removePercent = phase == 1 ? 80 : sc.m_removePercent;
        const int reach = model.Capacity() + (phase == 2 ? 16 : 0);
        gmVariable k = int(rng() % 100) < sc.m_nullKeyPercent ? N() : RandomKey(rng, sc.m_mix, reach, strings, objects);
        // While thinning out, the key in the free cursor's node now and then:
        // the cursor walks down over few entries, so that the table halves.
        if (phase == 1 && model.m_free >= 0 && rng() % 4 == 0) k = I(model.m_free);
        const gmVariable v = int(rng() % 100) < removePercent ? N() : RandomValue(rng, strings, objects);
        ASSERT_EQ(Apply(k, v), "") << "table " << table << " step " << step << " key " << Show(k) << " value "
                                   << Show(v);
        if (t->IsArrayForm()) {
          ++arraySteps;
          if (!wasArray && step > 0) ++toArray;
        } else {
          ++nodeSteps;
          if (wasArray) ++toNodes;
        }
        wasArray = t->IsArrayForm();
        if (step % 97 == 0) {
          ASSERT_EQ(CheckDuplicate(), "") << "table " << table << " step " << step;
        }
      }
      grown += model.m_grown;
      halved += model.m_halved;
      searched += model.m_searched;
    }
  }
  // Both forms, both directions between them and every end of the free
  // cursor were exercised.
  EXPECT_GT(arraySteps, 5000);
  EXPECT_GT(nodeSteps, 5000);
  EXPECT_GT(toNodes, 20);
  EXPECT_GT(toArray, 5);
  EXPECT_GT(grown, 40);
  EXPECT_GT(halved, 5);
  EXPECT_GT(searched, 20);
}

// Every kind of key stored into a table holding 0..5 in 8 nodes (node 6
// emptied again, the free cursor on node 7).
TEST_F(TableModel, InsertionsThatLeaveTheArrayFormKeepTheLayout) {
  struct Case {
    const char* m_name;
    gmVariable m_key;
    bool m_staysArray;
  };
  const Case cases[] = {
      {"int in its own empty node", I(6), true},
      {"int in the free cursor's node", I(7), true},
      {"int at the capacity (collides with 0)", I(8), false},
      {"int beyond the capacity into an empty main node", I(14), false},
      {"negative int (main node 7, the free cursor)", I(-1), false},
      {"large int", I(0x40000000), false},
      {"float with an int's bits", F(0.0f), false},
      {"float 1.0", F(1.0f), false},
      {"v2", V2(2, 5), false},
      {"v3", V3(3, 5, 6), false},
      {"string", strings[3], false},
      {"table", objects[1], false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_name);
    Fresh();
    ASSERT_EQ(Apply(Fill(0, 7) + Remove(6, 7)), "");
    ASSERT_TRUE(t->IsArrayForm());
    ASSERT_EQ(t->Capacity(), 8);
    ASSERT_EQ(t->FreeCursor(), 7);
    // Absent keys of any kind, read or removed, change nothing.
    ASSERT_EQ(Apply(c.m_key, N()), "");
    ASSERT_TRUE(t->IsArrayForm());
    ASSERT_EQ(Apply(c.m_key, I(1)), "");
    EXPECT_EQ(t->IsArrayForm(), c.m_staysArray);
    // Going on in either form: overwrite, remove, grow past the next doublings.
    ASSERT_EQ(Apply(One(c.m_key, I(2)) + Remove(0, 1) + Fill(20, 40) + One(c.m_key, N())), "");
    ASSERT_EQ(CheckDuplicate(), "");
  }
}

// Rebuilds take the form their keys allow, whichever rule ran them.
TEST_F(TableModel, RebuildsTakeTheArrayFormWhenEveryKeyFits) {
  struct Case {
    const char* m_name;
    Ops m_ops;
    int m_capacity;  // afterwards
    bool m_array;
    int m_halvings, m_searches;  // how the free cursor's exhaustions ended (besides doublings)
  };
  const Case cases[] = {
      {"doubling keeps the array form", Fill(0, 32), 64, true, 0, 0},
      {"doubling of a node form whose keys fit", Fill(0, 24) + One(F(0.5f), I(1)) + One(F(0.5f), N()) + Fill(24, 32),
       64, true, 0, 0},
      {"doubling with a string key removed before", Fill(0, 20) + One(S("gone"), I(1)) + One(S("gone"), N()) +
       Fill(20, 32), 64, true, 0, 0},
      {"doubling with a key beyond the new capacity", Fill(0, 5) + One(I(100), I(1)) + Fill(5, 7), 16, false, 0, 0},
      {"halving with every key below half", Fill(0, 32) + Remove(0, 32) + WalkDown(63, 1) + Fill(0, 1), 32, true, 1,
       0},
      {"halving with a key above half", Fill(0, 32) + Remove(0, 32) + WalkDown(63, 41) + Fill(40, 41) +
       WalkDown(39, 1) + Fill(0, 1), 32, false, 1, 0},
      {"halving of a node form to keys that fit", Fill(0, 32) + Remove(0, 32) + One(I(64), I(1)) + Remove(64, 65) +
       WalkDown(63, 1) + Fill(0, 1), 32, true, 1, 0},
      {"the cursor searched from the top", Fill(0, 32) + Remove(20, 32) + WalkDown(63, 21) + Fill(20, 21), 64, true,
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_name);
    Fresh();
    ASSERT_EQ(Apply(c.m_ops), "");
    EXPECT_EQ(t->Capacity(), c.m_capacity);
    EXPECT_EQ(t->IsArrayForm(), c.m_array);
    EXPECT_EQ(model.m_halved, c.m_halvings);
    EXPECT_EQ(model.m_searched, c.m_searches);
    ASSERT_EQ(CheckDuplicate(), "");
  }
}

// Memory running out at a doubling leaves the new entry stored and no free
// node; the next insertion tries the doubling again first.
TEST_F(TableModel, FailedGrowthIsRetriedByTheNextInsertion) {
  for (bool stringKeys : {false, true}) {
    SCOPED_TRACE(stringKeys ? "node form" : "array form");
    std::vector<gmVariable> keys;
    for (int i = 0; i < 300; ++i)
      keys.push_back(stringKeys ? S(("s" + std::to_string(i)).c_str()) : I(i));
    roots.insert(roots.end(), keys.begin(), keys.end());
    Fresh();
    size_t i = 0;
    for (; t->Capacity() < 256; ++i) ASSERT_EQ(Apply(keys.at(i), I(int(i))), "");
    // No new block from the system: the doubling to 512 nodes fails.
    machine.GetHeap().SetMaxBlockBytes(0);
    model.m_failGrowth = true;
    bool threw = false;
    for (; !threw && i < keys.size(); ++i) {
      bool modelThrew = false;
      try {
        t->Set(&machine, keys[i], I(int(i)));
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      try {
        model.Set(keys[i], I(int(i)));
      } catch (const std::bad_alloc&) {
        modelThrew = true;
      }
      ASSERT_EQ(threw, modelThrew) << "key " << i;
      ASSERT_EQ(Check(keys[i]), "") << "key " << i;
    }
    ASSERT_TRUE(threw);
    EXPECT_EQ(t->FreeCursor(), -1);
    EXPECT_EQ(t->Capacity(), 256);
    // Stored entries can be read, overwritten and removed; a new one fails again.
    ASSERT_EQ(Apply(keys[0], I(-5)), "");
    ASSERT_EQ(Apply(keys[1], N()), "");
    EXPECT_THROW(t->Set(&machine, keys.at(i), I(1)), std::bad_alloc);
    EXPECT_THROW(model.Set(keys.at(i), I(1)), std::bad_alloc);
    ASSERT_EQ(Check(keys[i]), "");
    // With memory back, the next insertion grows the table first.
    machine.GetHeap().SetMaxBlockBytes(SIZE_MAX);
    model.m_failGrowth = false;
    ASSERT_EQ(Apply(keys.at(i), I(1)), "");
    EXPECT_EQ(t->Capacity(), 512);
    EXPECT_EQ(t->IsArrayForm(), !stringKeys);
  }
}

// Leaving the array form needs the node array; when that memory is not there
// the table stays exactly as it was.
TEST_F(TableModel, LeavingTheArrayFormWithoutMemoryChangesNothing) {
  ASSERT_EQ(Apply(Fill(0, 200)), "");
  ASSERT_EQ(t->Capacity(), 256);
  ASSERT_TRUE(t->IsArrayForm());
  machine.GetHeap().SetMaxBlockBytes(0);
  EXPECT_THROW(t->Set(&machine, strings[0], I(1)), std::bad_alloc);
  EXPECT_THROW(t->Set(&machine, I(1000), I(1)), std::bad_alloc);
  ASSERT_EQ(Check(strings[0]), "");
  ASSERT_EQ(Apply(Fill(200, 210) + Remove(0, 10)), "");  // still an array
  machine.GetHeap().SetMaxBlockBytes(SIZE_MAX);
  ASSERT_EQ(Apply(strings[0], I(1)), "");
  EXPECT_FALSE(t->IsArrayForm());
}

// A trace goes over the nodes in index order and stops after the node at
// which its work (1, plus 1 per reference key or value) reaches the budget,
// taking at least one node per call; the next call goes on from there.
// Checked step by step against that walk over the node view, for tables of
// either form and budgets down to nothing.
TEST_F(TableModel, TraceStepsFollowTheNodeWalk) {
  std::mt19937 rng(99);
  for (int table = 0; table < 40; ++table) {
    Fresh();
    const bool intKeysOnly = table % 2 == 0;
    const int n = 1 + int(rng() % 300);
    for (int i = 0; i < n; ++i) {
      const gmVariable k = RandomKey(rng, intKeysOnly ? DENSE : MIXED, intKeysOnly ? t->Capacity() : n, strings, objects);
      ASSERT_EQ(Apply(k, rng() % 3 ? RandomValue(rng, strings, objects) : I(i)), "");
    }
    if (intKeysOnly) {
      ASSERT_TRUE(t->IsArrayForm());
    }
    const gmTableNodes nodes = t->Nodes();
    int cursor = 0;
    for (int call = 0; call < 400; ++call) {
      const int budget = int(rng() % 7);
      int expectedWork = 1, i = cursor < t->Capacity() ? cursor : 0;
      bool expectedFinished = true;
      for (; i < t->Capacity(); ++i) {
        const gmTableNode node = nodes[i];
        expectedWork += (node.m_key.m_type > GM_LAST_VALUE_TYPE) + (node.m_value.m_type > GM_LAST_VALUE_TYPE);
        if (expectedWork >= budget && i + 1 < t->Capacity()) {
          expectedFinished = false;
          break;
        }
      }
      cursor = expectedFinished ? 0 : i + 1;
      bool finished = false;
      const int work = t->Trace(&machine, &machine.GetGC(), budget, finished);
      ASSERT_EQ(work, expectedWork) << "table " << table << " call " << call << " budget " << budget;
      ASSERT_EQ(finished, expectedFinished) << "table " << table << " call " << call;
    }
  }
}

}  // namespace
