// A full collection marks the live set once when it can (the shortcut); it
// must end exactly as running its cycles one after another does. Each test
// runs the same program on two machines, shortcut on and off, and compares
// everything a script or host could tell apart: which objects were destroyed
// and in which order (destruct callbacks, and the cells the next objects get),
// the collector's lists in order with each object's mark, phase, counters,
// limits and memory usage.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "script_test_util.h"

namespace {

constexpr int kKeys = 8;

struct Payload {
  intptr_t id;
  gmVariable held;  // marked by the type's trace callback
};

// Kept apart from the machine so that it outlives it: the machine's destructor
// still runs destruct callbacks.
struct WorldLog {
  std::vector<intptr_t> destroyed;  // probe ids in the order of their destruct callbacks
  std::unordered_map<const void*, int> ids;  // cell -> number of the object created there last
  int created = 0;
  bool dying = false;
  int machineEvents = 0;
};

class World : public WorldLog, public ScriptFixtureBase {
 public:
  // What a probe's destruct callback does to the heap, chosen by its id.
  enum Action { KEEP_STILL, CREATE_TABLE, DROP_ENTRY, TEXT_AGAIN, MOVE_ENTRY, ACTION_COUNT };

  World(bool a_shortcut, uint32_t a_seed) : rng(a_seed) {
    Registry()[&machine] = this;
    probeType = machine.GetTypes().NewUserType("probe");
    machine.GetTypes().SetCallbacks(probeType, &World::OnTrace, &World::OnDestruct, nullptr);
    gc().SetFullCollectShortcut(a_shortcut);
    // Objects the machine made itself get numbers in list order, the same on both.
    for (int l = 0; l < 5; ++l) gc().ForEachObject(l, [this](gmObject* o) { Number(o); });
    anchor = NewTable();
    roots.assign(4, N());
    roots[0] = anchor;
  }
  ~World() {
    dying = true;
    Registry().erase(&machine);
  }

  gmGarbageCollector& gc() { return machine.GetGC(); }

  gmVariable NewTable() {
    gmTableObject* t = machine.AllocTableObject();
    Number(t);
    return gmVariable::Table(t);
  }
  gmVariable Text(const std::string& a_text) {
    const bool known = machine.GetHeap().FindString(a_text.c_str(), int(a_text.size())) != nullptr;
    gmStringObject* s = machine.AllocStringObject(a_text.c_str());
    if (!known) Number(s);
    return gmVariable::String(s);
  }
  gmVariable NewProbe(const gmVariable& a_held = N()) {
    auto* p = new Payload{nextProbe++, a_held};
    gmUserObject* u = machine.AllocUserObject(p, probeType);
    Number(u);
    return gmVariable::User(u);
  }
  intptr_t LastProbeId() const { return nextProbe - 1; }
  // A table with many entries: traced over several small increments.
  gmVariable BigTable(int a_entries) {
    gmVariable t = NewTable();
    for (int i = 0; i < a_entries; ++i)
      t.GetTableObject()->Set(&machine, I(100 + i), i % 3 ? Text("b" + std::to_string(i % 11)) : NewTable());
    return t;
  }

  // --- one step of the random program ---
  gmTableObject* AnyTable() {
    gmVariable v = roots[rng() % roots.size()];
    for (int depth = int(rng() % 4); depth > 0 && v.m_type == GM_TABLE; --depth) {
      gmVariable next = v.GetTableObject()->Get(I(int(rng() % kKeys)));
      if (next.m_type != GM_TABLE) break;
      v = next;
    }
    return v.m_type == GM_TABLE ? v.GetTableObject() : nullptr;
  }
  gmVariable AnyValue() {
    switch (rng() % 7) {
      case 0:
        return NewProbe(rng() % 2 ? AnyValue() : N());
      case 1:
        return NewTable();
      case 2:
        return Text("s" + std::to_string(rng() % 24));
      case 3:
        return roots[rng() % roots.size()];
      case 4:
        return I(int(rng() % 100));
      default: {
        gmTableObject* t = AnyTable();
        return t ? t->Get(I(int(rng() % kKeys))) : N();
      }
    }
  }
  void Step() {
    switch (rng() % 16) {
      case 0: {  // a root slot overwritten; like a local variable store, the old value is shaded
        size_t slot = 1 + rng() % (roots.size() - 1);
        gmVariable v = AnyValue();
        gc().ShadeVariable(roots[slot]);
        roots[slot] = v;
        break;
      }
      case 1: {
        gmTableObject* t = AnyTable();
        if (t) t->Set(&machine, I(int(rng() % kKeys)), BigTable(20 + int(rng() % 40)));
        break;
      }
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
      case 7:
      case 8: {
        gmTableObject* t = AnyTable();
        if (t) t->Set(&machine, I(int(rng() % kKeys)), rng() % 4 ? AnyValue() : N());
        break;
      }
      case 9:
      case 10:
      case 11:
      case 12:
        // Small budgets: tables are often left half traced, destruction spread out.
        if (!gc().IsRunning() && rng() % 2) gc().StartCycle();
        if (gc().IsRunning()) gc().Increment(1 + int(rng() % 6), 1 + int(rng() % 4));
        break;
      case 13:
        machine.CollectGarbage();
        break;
      default:
        break;
    }
  }

  // --- what is compared ---
  std::string Snapshot() {
    std::ostringstream out;
    out << "phase " << gc().GetPhase() << " full " << gc().GetFullCollections() << " incremental "
        << gc().GetIncrementalCycles() << " warnings " << gc().GetWarnings() << " soft " << gc().GetDesiredSoft()
        << " hard " << gc().GetDesiredHard() << " usage " << machine.GetMemoryUsage() << " machine events "
        << machineEvents << "\ndestroyed";
    for (intptr_t id : destroyed) out << ' ' << id;
    const char* names[] = {"black", "grey", "white", "garbage", "persistent"};
    for (int l = 0; l < 5; ++l) {
      out << '\n' << names[l];
      gc().ForEachObject(l, [&](gmObject* o) { out << ' ' << Id(o) << '/' << int(o->m_mark); });
    }
    // Cells go back to their pool's free list in the order objects are
    // destroyed: the cells new objects get show that order.
    out << "\nreused";
    for (int i = 0; i < 24; ++i) {
      out << ' ' << Id(machine.AllocTableObject());
      std::string text = "reuse " + std::to_string(reuseTexts++);
      out << ',' << Id(machine.AllocStringObject(text.c_str()));
    }
    return out.str();
  }

  gmVariable anchor;
  int probeType = 0;
  std::mt19937 rng;

 private:
  static std::map<gmMachine*, World*>& Registry() {
    static std::map<gmMachine*, World*> r;
    return r;
  }
  void Number(const void* a_obj) { ids[a_obj] = created++; }
  int Id(const void* a_obj) const {
    auto it = ids.find(a_obj);
    return it == ids.end() ? -1 : it->second;
  }
  static bool OnTrace(gmMachine*, gmUserObject* a_object, gmGarbageCollector* a_gc, int, int& a_workDone) {
    a_gc->MarkVariable(static_cast<Payload*>(a_object->m_user)->held);
    a_workDone = 2;
    return true;
  }
  static void OnDestruct(gmMachine* a_machine, gmUserObject* a_object) {
    auto* p = static_cast<Payload*>(a_object->m_user);
    const intptr_t id = p->id;
    delete p;
    auto it = Registry().find(a_machine);
    if (it == Registry().end()) return;
    World& w = *it->second;
    w.destroyed.push_back(id);
    if (w.dying) return;
    // Host code that changes the heap in the middle of a full collection.
    gmTableObject* anchor = w.anchor.GetTableObject();
    const int key = int(id % kKeys);
    switch (id % ACTION_COUNT) {
      case CREATE_TABLE:
        anchor->Set(a_machine, I(key), w.NewTable());
        break;
      case DROP_ENTRY:
        anchor->Set(a_machine, I(key), N());
        break;
      case TEXT_AGAIN:  // may take back a string that waits for destruction
        anchor->Set(a_machine, I(key), w.Text("s" + std::to_string(id % 24)));
        break;
      case MOVE_ENTRY:
        anchor->Set(a_machine, I((key + 1) % kKeys), anchor->Get(I(key)));
        break;
      default:
        break;
    }
  }

  intptr_t nextProbe = 1;
  int reuseTexts = 0;
};

// Runs a_program on a machine with the shortcut and one without; a_program
// gets each world and says when to compare (after its full collections).
class FullCollectShortcut : public ::testing::Test {
 protected:
  World with{true, 7};
  World without{false, 7};

  void Both(const std::function<void(World&)>& a_fn) {
    a_fn(with);
    a_fn(without);
  }
  // Compares the two worlds; the first differing line is reported.
  void ExpectSame(const char* a_where) {
    const std::string a = with.Snapshot(), b = without.Snapshot();
    if (a == b) return;
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    while (std::getline(sa, la) && std::getline(sb, lb)) {
      if (la != lb) {
        ADD_FAILURE() << a_where << ": with the shortcut\n  " << la << "\nwithout\n  " << lb;
        return;
      }
    }
    ADD_FAILURE() << a_where << ": snapshots differ in length";
  }
};

TEST_F(FullCollectShortcut, WhenIdle) {
  Both([](World& w) {
    gmTableObject* a = w.anchor.GetTableObject();
    a->Set(&w.machine, I(0), w.NewProbe());
    a->Set(&w.machine, I(1), w.Text("kept"));
    w.NewTable();  // unreachable from the start
    w.Text("dropped");
    w.gc().StartCycle();
    while (!w.gc().Increment(1000, 1000)) {
    }
    a->Set(&w.machine, I(0), N());  // unreached by the next cycle
    ASSERT_FALSE(w.gc().IsRunning());
    w.machine.FullCollect();
  });
  EXPECT_EQ(with.gc().GetShortcutFullCollects(), 1);
  EXPECT_EQ(without.gc().GetShortcutFullCollects(), 0);
  EXPECT_EQ(with.destroyed, (std::vector<intptr_t>{1}));
  EXPECT_EQ(with.machine.GetHeap().FindString("dropped", 7), nullptr);
  EXPECT_NE(with.machine.GetHeap().FindString("kept", 4), nullptr);
  EXPECT_EQ(with.gc().GetPhase(), gmGarbageCollector::ROOT_SCAN) << "the next increment is the root scan";
  EXPECT_EQ(with.gc().CountList(0) + with.gc().CountList(1) + with.gc().CountList(3), 0u)
      << "every object left is unreached by the started cycle";
  EXPECT_EQ(with.gc().GetFullCollections(), 0) << "FullCollect itself is no collection call";
  ExpectSame("idle");
}

TEST_F(FullCollectShortcut, InTheMiddleOfACycleWithObjectsDroppedAfterItsRootScan) {
  Both([](World& w) {
    gmTableObject* a = w.anchor.GetTableObject();
    // A chain of tables with probes, and large tables that take several increments.
    gmVariable chain = w.NewTable();
    a->Set(&w.machine, I(0), chain);
    gmVariable t = chain;
    for (int i = 0; i < 6; ++i) {
      gmVariable next = w.NewTable();
      t.GetTableObject()->Set(&w.machine, I(0), next);
      t.GetTableObject()->Set(&w.machine, I(1), w.NewProbe());
      t = next;
    }
    a->Set(&w.machine, I(2), w.BigTable(50));
    a->Set(&w.machine, I(3), w.BigTable(50));
    w.gc().StartCycle();
    w.gc().Increment(5, 5);  // root scan
    w.gc().Increment(5, 5);  // the anchor traced; the chain and big tables grey
    w.gc().Increment(8, 5);  // and one big table half traced
    // Dropped after the root scan: reached by this cycle all the same.
    a->Set(&w.machine, I(0), N());
    a->Set(&w.machine, I(3), N());
    // Created during the cycle and unreachable at once.
    w.NewProbe(w.NewTable());
    ASSERT_EQ(w.gc().GetPhase(), gmGarbageCollector::MARK);
    w.machine.FullCollect();
  });
  EXPECT_EQ(with.gc().GetShortcutFullCollects(), 1);
  EXPECT_EQ(with.destroyed.size(), 7u) << "the chain's six probes and the new one";
  ExpectSame("mid-cycle");
}

TEST_F(FullCollectShortcut, DeadObjectsLeftGreyAreDestroyedInTheOrderTheirCycleWouldTraceThem) {
  Both([](World& w) {
    gmVariable fan = w.NewTable();
    std::vector<gmVariable> tables;
    for (int i = 0; i < 6; ++i) {
      tables.push_back(w.NewTable());
      tables.back().GetTableObject()->Set(&w.machine, I(0), w.NewProbe());
      tables.back().GetTableObject()->Set(&w.machine, I(1), w.NewProbe());
      fan.GetTableObject()->Set(&w.machine, I(i), tables.back());
    }
    w.anchor.GetTableObject()->Set(&w.machine, I(0), fan);
    w.gc().StartCycle();
    // One node at a time until the fan's last table is reached: most of the
    // six are grey, none traced.
    while (!w.gc().IsReached(tables.back().GetObject())) w.gc().Increment(1, 1);
    int grey = 0;
    for (const gmVariable& t : tables) grey += w.gc().IsReached(t.GetObject()) ? 1 : 0;
    EXPECT_GE(grey, 4);
    w.anchor.GetTableObject()->Set(&w.machine, I(0), N());  // all of it dead, much of it grey
    w.machine.FullCollect();
  });
  EXPECT_EQ(with.gc().GetShortcutFullCollects(), 1);
  EXPECT_EQ(with.destroyed.size(), 12u);
  // Traced from the grey list's front, each table's probes last key first;
  // destroyed from the black list's front, latest traced first.
  EXPECT_EQ(with.destroyed, (std::vector<intptr_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  ExpectSame("dead grey objects");
}

TEST_F(FullCollectShortcut, DuringDestructionAndWithGarbageLeft) {
  Both([](World& w) {
    gmTableObject* a = w.anchor.GetTableObject();
    for (int i = 0; i < 30; ++i) w.NewTable();  // garbage of the next cycle, no callbacks
    a->Set(&w.machine, I(0), w.NewProbe());
    w.gc().StartCycle();
    while (!w.gc().Increment(1000, 1000)) {
    }
    a->Set(&w.machine, I(0), N());
    w.gc().StartCycle();
    w.gc().Increment(1000, 5);  // root scan
    w.gc().Increment(1000, 5);  // marking done, 5 of the 30 destroyed
    ASSERT_EQ(w.gc().GetPhase(), gmGarbageCollector::DESTROY);
    w.machine.FullCollect();
  });
  EXPECT_EQ(with.gc().GetShortcutFullCollects(), 1);
  EXPECT_EQ(with.destroyed, (std::vector<intptr_t>{1}));
  ExpectSame("destroying tables");
}

TEST_F(FullCollectShortcut, NotTakenWhenUserObjectsAwaitDestructionOrAMachineCallbackListens) {
  Both([](World& w) {
    gmTableObject* a = w.anchor.GetTableObject();
    for (intptr_t i = 0; i < World::ACTION_COUNT * 2; ++i) w.NewProbe();  // every destruct action
    a->Set(&w.machine, I(5), w.NewProbe());
    w.gc().StartCycle();
    while (!w.gc().Increment(1000, 1000)) {
    }
    a->Set(&w.machine, I(5), N());
    w.gc().StartCycle();  // the probes are its garbage: their callbacks run before the next root scan
    w.machine.FullCollect();
  });
  EXPECT_EQ(with.gc().GetShortcutFullCollects(), 0);
  ExpectSame("probes in the garbage");

  // A machine callback is told of every root scan.
  Both([](World& w) {
    w.machine.GetHooks().m_machineCallback = [](gmMachine* m, int event, gmThread*) {
      if (event == GM_MACHINE_GC) {
        gmVariable v = gmVariable::Table(m->AllocTableObject());  // heap changed at the root scan
        (void)v;
      }
      return false;
    };
    w.machine.FullCollect();
    w.machine.GetHooks().m_machineCallback = nullptr;
  });
  EXPECT_EQ(with.gc().GetShortcutFullCollects(), 0);
  // Without a listener again, the shortcut is back.
  Both([](World& w) { w.machine.FullCollect(); });
  EXPECT_EQ(with.gc().GetShortcutFullCollects(), 1);
  ExpectSame("machine callback");
}

TEST_F(FullCollectShortcut, DestructCallbacksChangingTheHeapDuringTheCollection) {
  // Probes destroyed after the marking: their callbacks create tables, drop
  // and move entries and take back strings that wait for destruction.
  Both([](World& w) {
    gmTableObject* a = w.anchor.GetTableObject();
    for (int k = 0; k < kKeys; ++k) a->Set(&w.machine, I(k), w.Text("s" + std::to_string(k + 1)));
    std::vector<gmVariable> probes;
    for (int i = 0; i < 40; ++i) probes.push_back(w.NewProbe(w.Text("s" + std::to_string(i % 24))));
    gmVariable holder = w.NewTable();
    for (int i = 0; i < 40; ++i) holder.GetTableObject()->Set(&w.machine, I(i), probes[size_t(i)]);
    w.roots[1] = holder;
    w.gc().StartCycle();
    while (!w.gc().Increment(1000, 1000)) {
    }
    w.roots[1] = N();  // unreached by the next cycle: destroyed after the collection's marking
    w.gc().StartCycle();
    w.gc().Increment(3, 3);
    w.gc().Increment(3, 3);
    for (int k = 0; k < kKeys; k += 2) a->Set(&w.machine, I(k), N());  // strings waiting
    w.machine.FullCollect();
    w.machine.FullCollect();
  });
  EXPECT_EQ(with.gc().GetShortcutFullCollects(), 2);
  EXPECT_EQ(with.destroyed.size(), 40u);
  ExpectSame("callbacks");
}

TEST_F(FullCollectShortcut, CollectionCallsKeepCountersAndLimits) {
  Both([](World& w) {
    gmTableObject* a = w.anchor.GetTableObject();
    int i = 0;
    auto add = [&] {
      a->Set(&w.machine, I(i % 64), w.NewTable());
      w.Text("garbage " + std::to_string(i++));
    };
    while (w.machine.GetMemoryUsage() <= 117964) add();
    EXPECT_FALSE(w.machine.CollectGarbage());  // a cycle starts and scans its roots
    while (w.machine.GetMemoryUsage() <= 131072) {
      add();
      if (i % 50 == 0 && w.machine.GetMemoryUsage() <= 131072) {
        EXPECT_FALSE(w.machine.CollectGarbage());
      }
    }
    EXPECT_TRUE(w.gc().IsRunning());
    EXPECT_TRUE(w.machine.CollectGarbage());  // above the hard limit
    EXPECT_TRUE(w.machine.CollectGarbage(true));
  });
  EXPECT_EQ(with.gc().GetFullCollections(), 2);
  EXPECT_EQ(with.gc().GetShortcutFullCollects(), 2);
  ExpectSame("collection calls");
}

// A random program of table stores, root overwrites, small increments and
// collection calls, with full collections in every phase.
class FullCollectShortcutRandom : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FullCollectShortcutRandom, EndsAsTwoCyclesWould) {
  World with(true, GetParam()), without(false, GetParam());
  int phases[4] = {};
  std::mt19937 rounds(GetParam());
  const int kLengths[] = {0, 3, 20, 150, 150, 400};
  for (int round = 0; round < 80; ++round) {
    for (int i = kLengths[rounds() % 6]; i > 0; --i) {
      with.Step();
      without.Step();
    }
    ++phases[with.gc().GetPhase()];
    with.machine.FullCollect();
    without.machine.FullCollect();
    const std::string a = with.Snapshot(), b = without.Snapshot();
    ASSERT_EQ(a, b) << "round " << round;
  }
  std::printf("seed %u: %d of 80 full collections took the shortcut; phases %d %d %d %d; %zu probes destroyed\n",
              GetParam(), with.gc().GetShortcutFullCollects(), phases[0], phases[1], phases[2], phases[3],
              with.destroyed.size());
  EXPECT_GT(with.gc().GetShortcutFullCollects(), 10);
  EXPECT_LT(with.gc().GetShortcutFullCollects(), 80) << "probes waiting in the garbage take the long way";
  EXPECT_GT(with.destroyed.size(), 100u);
  for (int p = gmGarbageCollector::IDLE; p <= gmGarbageCollector::DESTROY; ++p)
    EXPECT_GT(phases[p], 0) << "no full collection started in phase " << p;
}

INSTANTIATE_TEST_SUITE_P(Seeds, FullCollectShortcutRandom, ::testing::Values(1u, 2u, 3u, 5u, 6u, 7u));

}  // namespace
