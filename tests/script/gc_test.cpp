/*
 * Drives collector cycles by hand or through the machine's own collect call, and watches which
 * user objects reach a destruct callback. Each probe carries a number in place of a real pointer;
 * the callback hands that number, through a static fixture pointer, to a set of destroyed ids. The
 * first tests step through cycles to pin down when an object may die, the driver tests look at
 * limits, counters and return values, and the stress tests compare every destruction with
 * reachability computed by a separate walk of the graph. Objects stay alive through `roots`,
 * through tables reachable from it, or through the machine's own roots.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "script_test_util.h"

namespace {

// A user type whose destruct callback records which object ids died.
class Collector : public ::testing::Test, public ScriptFixtureBase {
 protected:
  // The destruct callback is a plain function without a context argument, so it finds the running
  // fixture here.
  static Collector* s_current;
  int userType = 0;
  std::set<intptr_t> destroyed;
  // Starts at 1, so no probe carries a null user pointer.
  intptr_t nextId = 1;

  void SetUp() override {
    s_current = this;
    userType = machine.GetTypes().NewUserType("probe");
    machine.GetTypes().SetCallbacks(userType, nullptr, &Collector::OnDestruct, nullptr);
  }
  // The machine's destruction still runs destruct callbacks for surviving objects, and by then
  // `destroyed`, a member of the derived class, is gone. Clearing the pointer first turns those
  // late callbacks into no-ops.
  void TearDown() override { s_current = nullptr; }
  static void OnDestruct(gmMachine*, gmUserObject* u) {
    if (s_current) s_current->Destroyed(reinterpret_cast<intptr_t>(u->m_user));
  }
  // Virtual so that the stress fixture can check reachability at the very moment a probe dies.
  virtual void Destroyed(intptr_t id) { destroyed.insert(id); }

  // The returned variable roots nothing by itself: unless the caller puts it in `roots` or in a
  // reachable table, the probe is garbage from the start. The id is only cast to a pointer, never
  // dereferenced.
  gmVariable NewProbe(intptr_t* id = nullptr) {
    intptr_t i = nextId++;
    if (id) *id = i;
    return gmVariable::User(machine.AllocUserObject(reinterpret_cast<void*>(i), userType));
  }
  gmGarbageCollector& gc() { return machine.GetGC(); }
  // Runs the current cycle (starting one when idle) to completion.
  void CompleteCycle() {
    gc().StartCycle();
    // The bound turns a collector that never finishes into a test failure instead of a hang. FAIL
    // leaves only this function, so the calling test goes on after it.
    for (int guard = 0; guard < 100000; ++guard)
      if (gc().Increment(gc().GetWorkPerIncrement(), gc().GetDestructPerIncrement())) return;
    FAIL() << "cycle did not complete";
  }
};
Collector* Collector::s_current = nullptr;

TEST_F(Collector, UnreachableObjectDiesInTheSecondCycle) {
  intptr_t id;
  roots.push_back(NewProbe(&id));
  CompleteCycle();
  roots.clear();  // unreachable from here on
  CompleteCycle();
  EXPECT_EQ(destroyed.count(id), 0u) << "the first cycle only finds it unreached";
  CompleteCycle();
  EXPECT_EQ(destroyed.count(id), 1u);
}

TEST_F(Collector, ObjectsCreatedDuringACycleCountAsReached) {
  gc().StartCycle();
  // With the cycle already past its root scan, a probe made now could not be found through the
  // roots even if it were in them.
  gc().Increment(1, 1);  // root scan
  intptr_t id;
  gmVariable p = NewProbe(&id);  // not rooted at all
  (void)p;
  while (!gc().Increment(1, 1)) {
  }
  EXPECT_EQ(destroyed.count(id), 0u);
  CompleteCycle();  // unreached in this one
  EXPECT_EQ(destroyed.count(id), 0u);
  CompleteCycle();
  EXPECT_EQ(destroyed.count(id), 1u);
}

TEST_F(Collector, StringCreatedAgainWhileIdleIsRevived) {
  // Strings are interned, so asking for the same text again must hand back this very object even
  // though a cycle has already found it unreached.
  gmStringObject* s = machine.AllocStringObject("revenant");
  CompleteCycle();  // s unreached: waits for the next cycle's destruction
  gmVariable again = S("revenant");
  EXPECT_EQ(again.GetStringObject(), s);
  roots.push_back(again);
  // The first of these cycles is the one that would have destroyed the string; the second shows
  // that it is marked normally again.
  CompleteCycle();
  CompleteCycle();
  EXPECT_EQ(machine.GetHeap().FindString("revenant", 8), s);
  EXPECT_STREQ(s->GetString(), "revenant");
}

TEST_F(Collector, StringCreatedAgainDuringTheCycleThatWouldFreeItIsRevived) {
  gmStringObject* s = machine.AllocStringObject("phoenix");
  CompleteCycle();
  gc().StartCycle();  // s is now in the garbage set
  // However large the budget, the first increment of a cycle only scans the roots, so the string
  // is still undestroyed when it is asked for again.
  gc().Increment(1000, 1000);
  gmVariable again = S("phoenix");
  EXPECT_EQ(again.GetStringObject(), s);
  roots.push_back(again);
  while (!gc().Increment(1, 1)) {
  }
  CompleteCycle();
  EXPECT_EQ(machine.GetHeap().FindString("phoenix", 7), s);
  // Once unreachable again it goes.
  roots.clear();
  CompleteCycle();
  CompleteCycle();
  EXPECT_EQ(machine.GetHeap().FindString("phoenix", 7), nullptr);
}

TEST_F(Collector, OverwrittenTableEntryKeepsItsObjectAlive) {
  gmVariable a = NewTable();
  roots.push_back(a);
  intptr_t id;
  a.GetTableObject()->Set(&machine, I(1), NewProbe(&id));
  CompleteCycle();
  gc().StartCycle();
  gc().Increment(1, 1);  // root scan: a is grey, the probe white
  // A table made now is black; moving the probe into it and overwriting the old
  // entry must not let the cycle miss the probe.
  gmVariable b = NewTable();
  roots.push_back(b);  // roots are scanned once per cycle: b is already black
  b.GetTableObject()->Set(&machine, I(1), a.GetTableObject()->Get(I(1)));
  // Without shading here the probe would stay white: its only holder is now b, which is black and
  // will not be traced again in this cycle.
  a.GetTableObject()->Set(&machine, I(1), I(0));  // overwrite: barrier
  while (!gc().Increment(1, 1)) {
  }
  // A probe missed by the cycle above would not die in it but in the next one, so the check has to
  // wait for further cycles.
  CompleteCycle();
  CompleteCycle();
  EXPECT_EQ(destroyed.count(id), 0u);
  EXPECT_EQ(b.GetTableObject()->Get(I(1)).GetUserObject()->m_user, reinterpret_cast<void*>(id));
}

// Same move as with the overwritten entry, but the object sits on the key side and the entry is
// removed by storing null.
TEST_F(Collector, RemovedKeyIsShadedToo) {
  gmVariable a = NewTable();
  roots.push_back(a);
  intptr_t id;
  gmVariable probe = NewProbe(&id);
  a.GetTableObject()->Set(&machine, probe, I(1));  // the probe is a key
  CompleteCycle();
  gc().StartCycle();
  gc().Increment(1, 1);
  gmVariable b = NewTable();
  roots.push_back(b);
  b.GetTableObject()->Set(&machine, I(5), probe);
  a.GetTableObject()->Set(&machine, probe, N());  // removal shades key and value
  while (!gc().Increment(1, 1)) {
  }
  CompleteCycle();
  CompleteCycle();
  EXPECT_EQ(destroyed.count(id), 0u);
}

TEST_F(Collector, FullCollectDestroysEverythingUnreachable) {
  std::vector<intptr_t> dead, alive;
  gmVariable t = NewTable();
  roots.push_back(t);
  for (int i = 0; i < 50; ++i) {
    intptr_t id;
    gmVariable p = NewProbe(&id);
    // Odd i are kept, so 25 probes live and 25 die: i = 0 gives id 1, dead, and i = 1 gives id 2,
    // alive.
    if (i % 2) {
      t.GetTableObject()->Set(&machine, I(i), p);
      alive.push_back(id);
    } else {
      dead.push_back(id);
    }
  }
  // Also from the middle of a running cycle.
  gc().StartCycle();
  gc().Increment(1, 1);
  gc().Increment(3, 1);
  machine.FullCollect();
  for (intptr_t id : dead) EXPECT_EQ(destroyed.count(id), 1u) << id;
  for (intptr_t id : alive) EXPECT_EQ(destroyed.count(id), 0u) << id;
  EXPECT_TRUE(gc().IsRunning()) << "the third cycle stays started";
  EXPECT_EQ(gc().GetPhase(), gmGarbageCollector::ROOT_SCAN);
  // Dropping the table makes the rest unreachable.
  roots.clear();
  // The other 25 go in this single call, which makes 50 with those destroyed before.
  machine.FullCollect();
  EXPECT_EQ(destroyed.size(), 50u);
}

// Nothing here is put in `roots`: the three tables are held only by the globals, a type's member
// and a type's operator. Each holds a probe, so losing a table would show up as a destroyed id.
TEST_F(Collector, RootsOfTheMachineSurvive) {
  gmVariable g = NewTable();
  machine.GetGlobals()->Set(&machine, S("g"), g);
  gmVariable member = NewTable();
  machine.GetTypes().SetMember(GM_TABLE, "shared", member);
  gmVariable op = NewTable();  // stands in for a script operator function
  machine.GetTypes().SetScriptOperator(GM_TABLE, GM_OP_ADD, op.GetObject());
  intptr_t a, b, c;
  g.GetTableObject()->Set(&machine, I(0), NewProbe(&a));
  member.GetTableObject()->Set(&machine, I(0), NewProbe(&b));
  op.GetTableObject()->Set(&machine, I(0), NewProbe(&c));
  machine.FullCollect();
  machine.FullCollect();
  EXPECT_TRUE(destroyed.empty());
  EXPECT_EQ(machine.GetHeap().FindString("probe", 5), machine.GetTypes().TypeNameObject(userType));
}

TEST_F(Collector, DestructsPerIncrementBoundsEachIncrement) {
  for (int i = 0; i < 25; ++i) NewProbe();
  CompleteCycle();  // all unreached
  gc().StartCycle();
  gc().Increment(1000, 10);  // root scan
  gc().Increment(1000, 10);  // marking ends, first 10 destroyed
  EXPECT_EQ(destroyed.size(), 10u);
  EXPECT_FALSE(gc().Increment(1000, 10));
  EXPECT_EQ(destroyed.size(), 20u);
  EXPECT_FALSE(gc().Increment(1000, 10));
  // The last five go here, fewer than the ten allowed, yet the increment still returns false.
  EXPECT_EQ(destroyed.size(), 25u);
  EXPECT_TRUE(gc().Increment(1000, 10)) << "an increment that finds nothing left completes the cycle";
}

// ------------------------------------------------------------------ driver

TEST_F(Collector, NothingHappensBelowTheSoftLimitOrWhenDisabled) {
  // The result tells whether a full collection ran, so it is false as well for a call that merely
  // starts or advances a cycle.
  EXPECT_FALSE(machine.CollectGarbage());
  EXPECT_FALSE(gc().IsRunning());
  gc().SetEnabled(false);
  // Being disabled wins even over a forced call.
  EXPECT_FALSE(machine.CollectGarbage(true));
  EXPECT_EQ(gc().GetFullCollections(), 0);
  gc().SetEnabled(true);
}

TEST_F(Collector, PassingTheSoftLimitStartsACycleThatCompletesLater) {
  gmVariable t = NewTable();
  roots.push_back(t);  // reachable strings make marking take many increments
  char text[32];
  int i = 0;
  // Stops just past the default soft limit. Usage has to stay below the hard limit of 131072, or
  // the next call would collect fully and return true.
  while (machine.GetMemoryUsage() <= 117964) {
    std::snprintf(text, sizeof text, "s%d", i);
    t.GetTableObject()->Set(&machine, I(i++), S(text));
  }
  EXPECT_FALSE(machine.CollectGarbage());
  EXPECT_TRUE(gc().IsRunning());
  EXPECT_EQ(gc().GetIncrementalCycles(), 0);
  // Counts the call above that started the cycle.
  int calls = 1;
  while (gc().GetIncrementalCycles() == 0 && calls < 10000) {
    machine.CollectGarbage();
    ++calls;
  }
  EXPECT_EQ(gc().GetIncrementalCycles(), 1);
  EXPECT_GT(calls, 3) << "several increments of 200 work units";
  EXPECT_EQ(gc().GetFullCollections(), 0);
}

TEST_F(Collector, PassingTheHardLimitRunsAFullCollectionAndRaisesTheLimits) {
  gmVariable t = NewTable();
  roots.push_back(t);
  char text[32];
  for (int i = 0; machine.GetMemoryUsage() <= 131072; ++i) {
    std::snprintf(text, sizeof text, "kept string number %d", i);
    t.GetTableObject()->Set(&machine, I(i), S(text));
  }
  EXPECT_TRUE(machine.CollectGarbage());
  EXPECT_EQ(gc().GetFullCollections(), 1);
  const float u = float(machine.GetMemoryUsage());
  EXPECT_GE(float(gc().GetDesiredSoft()), u * 1.35f - 1.0f);
  // The expected limits repeat the collector's single precision arithmetic with its truncations.
  // For usage 140001, g is 210001 and s is 189000; s / g falls just short of 0.9, so the hard
  // limit is derived from s and becomes 210000. For usage 140000, g is 210000, the ratio is
  // exactly 0.9 and g itself is the hard limit.
  const int g = int(u * 1.5f);
  const int s = int(float(g) * 0.9f);
  EXPECT_EQ(gc().GetDesiredSoft(), s);
  EXPECT_EQ(gc().GetDesiredHard(), float(s) / float(g) < 0.9f ? int(float(s) * 1.1111112f) : g);
  EXPECT_GE(gc().GetDesiredHard(), gc().GetDesiredSoft());
}

TEST_F(Collector, LimitsUnchangedWithoutAutomaticAdjustment) {
  gc().SetAutoAdjust(false);
  gc().SetDesiredHard(100);
  // The test rests on this: a fresh machine already uses more than the tiny limit.
  ASSERT_GT(machine.GetMemoryUsage(), 100u);
  EXPECT_TRUE(machine.CollectGarbage());  // usage above the hard limit: full collection
  EXPECT_EQ(gc().GetDesiredSoft(), 100) << "soft limit lowered to the hard one";
  EXPECT_EQ(gc().GetDesiredHard(), 100);
  EXPECT_TRUE(machine.CollectGarbage(true));
  EXPECT_EQ(gc().GetFullCollections(), 2);
}

TEST_F(Collector, LowUsageBelowSoftLimitLowersTheSoftLimit) {
  gmVariable t = NewTable();
  roots.push_back(t);
  std::string big(1000, 'x');
  for (int i = 0; machine.GetMemoryUsage() < 600000; ++i) {
    // The first three letters count in base 26, so i = 27 gives "bba". Repeated texts would be
    // interned as one object and add no string memory, and usage would hardly grow.
    big[0] = char('a' + i % 26);
    big[1] = char('a' + (i / 26) % 26);
    big[2] = char('a' + (i / 676) % 26);
    t.GetTableObject()->Set(&machine, I(i), gmVariable::String(machine.AllocStringObject(big.c_str())));
  }
  gc().SetDesiredHard(1000000);
  gc().SetDesiredSoft(900000);
  // Usage is below the soft limit, so only a forced call collects; the limits are adjusted after
  // it.
  EXPECT_TRUE(machine.CollectGarbage(true));
  // u / H >= 0.5 and r = 0.9 - 0.1 = 0.8: the soft limit becomes H * r, computed in
  // single precision (0.79999995) and truncated.
  EXPECT_EQ(gc().GetDesiredSoft(), 799999);
  EXPECT_EQ(gc().GetDesiredHard(), 1000000);
  // Small usage relative to the hard limit changes nothing.
  roots.clear();
  // Puts back the value that the first collection lowered, so that an unchanged limit can be told
  // from a lowered one.
  gc().SetDesiredSoft(900000);
  EXPECT_TRUE(machine.CollectGarbage(true));
  EXPECT_EQ(gc().GetDesiredSoft(), 900000);
}

TEST_F(Collector, CyclesStartedTooOftenCountWarnings) {
  gc().SetDesiredSoft(1);  // every call finds usage above the soft limit
  // The heap is small, so cycles finish within a few calls and the next one starts soon after: 40
  // calls hold at least two.
  for (int i = 0; i < 40; ++i) machine.CollectGarbage();
  EXPECT_GE(gc().GetIncrementalCycles(), 2);
  EXPECT_GE(gc().GetWarnings(), 1);
}

TEST_F(Collector, CyclesStartedRarelyCountNoWarning) {
  // Usage crosses the soft limit, then enough calls pass before the next cycle.
  gc().SetDesiredSoft(1);
  while (gc().GetIncrementalCycles() < 1) machine.CollectGarbage();
  gc().SetDesiredSoft(1 << 30);
  // With the soft limit out of reach no new cycle starts, and these calls put distance between the
  // first cycle and the second.
  for (int i = 0; i < 150; ++i) machine.CollectGarbage();
  gc().SetDesiredSoft(1);
  while (gc().GetIncrementalCycles() < 2) machine.CollectGarbage();
  EXPECT_EQ(gc().GetWarnings(), 0);
}

// ------------------------------------------------------------------ stress

// Random mutation of a graph of tables and probes, interleaved with small
// collector increments, against reachability computed from the real graph.
class CollectorStress : public Collector {
 protected:
  // Walks the graph from `roots` without using any collector state, so it can serve as the
  // reference. Keys are followed as well as values, and `seen` ends the walk on shared tables and
  // on tables that contain themselves.
  std::set<intptr_t> Reachable() {
    std::set<intptr_t> ids;
    std::set<uint32_t> seen;
    std::vector<gmVariable> work(roots.begin(), roots.end());
    while (!work.empty()) {
      gmVariable v = work.back();
      work.pop_back();
      if (!v.IsReference() || !seen.insert(v.m_ref).second) continue;
      if (v.m_type == userType) {
        ids.insert(reinterpret_cast<intptr_t>(v.GetUserObject()->m_user));
      } else if (v.m_type == GM_TABLE) {
        int pos = GM_TABLE_ITER_START;
        gmVariable k, val;
        while (v.GetTableObject()->Iterate(pos, &k, &val)) {
          work.push_back(k);
          work.push_back(val);
        }
      }
    }
    return ids;
  }
  // Runs inside the destruct callback, so it compares with the graph as it is at that moment.
  // Mistakes are counted here and checked by the test afterwards.
  void Destroyed(intptr_t id) override {
    Collector::Destroyed(id);
    if (Reachable().count(id)) ++wronglyDestroyed;
  }
  int wronglyDestroyed = 0;
};

// The parameter says whether torture mode is on.
class CollectorStressModes : public CollectorStress, public ::testing::WithParamInterface<bool> {};

TEST_P(CollectorStressModes, RandomMutationNeverFreesAReachableObject) {
  gc().SetTorture(GetParam());
  // The fixed seed lets a failing run be repeated with the same build.
  std::mt19937 rng(99);
  roots.assign(4, N());
  std::vector<intptr_t> created;
  // Looks at most one level below the roots and gives up after eight tries, returning null, as
  // happens while all root slots are still null. Callers have to check for that.
  auto anyTable = [&]() -> gmTableObject* {
    // A table reachable now: a root or an entry of a root table.
    for (int tries = 0; tries < 8; ++tries) {
      gmVariable r = roots[rng() % roots.size()];
      if (r.m_type != GM_TABLE) continue;
      if (rng() % 2) return r.GetTableObject();
      gmVariable e = r.GetTableObject()->Get(I(int(rng() % 8)));
      if (e.m_type == GM_TABLE) return e.GetTableObject();
      return r.GetTableObject();
    }
    return nullptr;
  };
  // One time in four each: a new probe, a new table, a copy of a root, or an entry of some table.
  // The copies create shared objects and cycles, and the last choice may yield null.
  auto anyValue = [&]() -> gmVariable {
    switch (rng() % 4) {
      case 0: {
        intptr_t id;
        gmVariable p = NewProbe(&id);
        created.push_back(id);
        return p;
      }
      case 1:
        return NewTable();
      case 2:
        return roots[rng() % roots.size()];
      default: {
        gmTableObject* t = anyTable();
        return t ? t->Get(I(int(rng() % 8))) : N();
      }
    }
  };
  for (int step = 0; step < 20000; ++step) {
    switch (rng() % 12) {
      case 0: {  // overwrite a root slot; like a local variable store, the old value is shaded
        size_t slot = rng() % roots.size();
        gmVariable v = anyValue();
        // `roots` is a plain vector without a write barrier, and it is scanned once per cycle. If
        // the old value had been copied into a black table, dropping it here unshaded would hide
        // it from the cycle. The new value needs no shading: it was either just made, which counts
        // as reached, or copied from a place whose own overwrite shades it.
        gc().ShadeVariable(roots[slot]);
        roots[slot] = v;
        break;
      }
      case 1:
      case 2: {
        gmTableObject* t = anyTable();
        if (t) t->Set(&machine, I(int(rng() % 8)), anyValue());
        break;
      }
      case 3:
      case 4:
      case 5:
      case 6:
      case 7:
      case 8:
      case 9: {
        gmTableObject* t = anyTable();
        // A third of these stores write null and so remove the entry. With only eight keys in use,
        // overwrites and removals hit existing entries often.
        if (t) t->Set(&machine, I(int(rng() % 8)), rng() % 3 ? anyValue() : N());
        break;
      }
      default:
        if (GetParam()) {
          machine.CollectGarbage();  // torture: a whole phase per call
        } else {  // slow increments keep grey and black tables side by side for long
          if (!gc().IsRunning()) gc().StartCycle();
          gc().Increment(int(rng() % 3) + 1, int(rng() % 5) + 1);
        }
        break;
    }
  }
  EXPECT_EQ(wronglyDestroyed, 0);
  machine.FullCollect();
  EXPECT_EQ(wronglyDestroyed, 0);
  const std::set<intptr_t> live = Reachable();
  // Checks both directions: no reachable probe died, and no unreachable one was left behind by the
  // full collection.
  for (intptr_t id : created) EXPECT_EQ(destroyed.count(id) == 0, live.count(id) == 1) << id;
  EXPECT_GT(destroyed.size(), 100u) << "the run should exercise destruction";
}

INSTANTIATE_TEST_SUITE_P(IncrementalAndTorture, CollectorStressModes, ::testing::Bool());

TEST_F(Collector, TortureModeTurnsCyclesOverWhateverTheUsage) {
  gc().SetTorture(true);
  intptr_t id;
  NewProbe(&id);  // never referenced; usage far below the soft limit
  int calls = 0;
  // The limit of 20 calls keeps a collector that never frees the probe from hanging the test.
  while (!destroyed.count(id) && calls < 20) {
    machine.CollectGarbage();
    ++calls;
  }
  EXPECT_EQ(destroyed.count(id), 1u);
  EXPECT_LE(calls, 8) << "two cycles of at most four calls each";
  EXPECT_GE(gc().GetIncrementalCycles(), 1);
  gc().SetEnabled(false);
  // Reuses `id` for a second probe, which must survive because collection is now off, torture or
  // not.
  NewProbe(&id);
  for (int i = 0; i < 20; ++i) machine.CollectGarbage();
  EXPECT_EQ(destroyed.count(id), 0u);
}

TEST_F(Collector, TortureKeepsACycleRunningAndAForcedCallStillCollectsFully) {
  gc().SetTorture(true);
  EXPECT_TRUE(gc().IsRunning()) << "turning torture on starts a cycle";
  for (int i = 0; i < 12; ++i) {
    gc().TortureStep();
    EXPECT_TRUE(gc().IsRunning()) << "a completed cycle is followed by the next at once";
  }
  // Twelve steps at no more than four per cycle complete at least three cycles.
  EXPECT_GE(gc().GetIncrementalCycles(), 3);
  intptr_t id;
  NewProbe(&id);  // never referenced
  EXPECT_TRUE(machine.CollectGarbage(true));
  EXPECT_EQ(destroyed.count(id), 1u) << "a forced call runs a full collection, as without torture";
  EXPECT_EQ(gc().GetFullCollections(), 1);
  EXPECT_TRUE(gc().IsRunning());
  // Collection switched off: torture steps do nothing.
  gc().SetEnabled(false);
  NewProbe(&id);
  for (int i = 0; i < 12; ++i) gc().TortureStep();
  EXPECT_EQ(destroyed.count(id), 0u);
}

}  // namespace
