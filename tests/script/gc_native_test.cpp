// Native memory that user objects hold: how it is counted, and how it paces
// the collector when script memory alone would never start a cycle.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "script/api.h"
#include "script_test_util.h"

namespace {

constexpr size_t kMB = size_t(1) << 20;

// A native object as an engine type has one: a size, and a count of the user
// objects that hold it (the last one to go frees it).
struct FakeNative {
  size_t m_bytes = 0;
  int m_holders = 0;
};

class NativeMemory : public ::testing::Test, public ScriptFixtureBase {
 protected:
  int type = 0;

  void SetUp() override {
    // Pacing is what these tests look at: collector torture would step cycles on its own.
    gc().SetTorture(false);
    RegisterType();
  }
  void RegisterType() {
    type = machine.GetTypes().NewUserType("fake");
    machine.GetTypes().SetCallbacks(type, &Trace, &Destruct, nullptr);
  }
  static bool Trace(gmMachine*, gmUserObject* u, gmGarbageCollector* gc, int, int& work) {
    const FakeNative* n = static_cast<const FakeNative*>(u->m_user);
    gmTraceNative(gc, n, n->m_bytes);
    work = 1;
    return true;
  }
  static void Destruct(gmMachine* m, gmUserObject* u) {
    FakeNative* n = static_cast<FakeNative*>(u->m_user);
    gmReleaseNative(m, n);
    --n->m_holders;
  }
  // A new user object holding n, as an engine type's push makes it.
  gmVariable Hold(FakeNative* n) {
    gmUserObject* u = machine.AllocUserObject(n, type);
    ++n->m_holders;
    const size_t usage = machine.GetMemoryUsage();
    gmHoldNative(&machine, n, n->m_bytes);
    // Native bytes are a figure apart: the memory usage scripts read does not move.
    EXPECT_EQ(machine.GetMemoryUsage(), usage);
    return gmVariable::User(u);
  }
  // A full collection that reaches the given user objects and nothing else of the test's.
  void FullCollect(const std::map<int, gmVariable>& a_users) {
    roots.clear();
    for (const auto& u : a_users) roots.push_back(u.second);
    machine.FullCollect();
    roots.clear();
  }
  // A reset machine: the user objects still holding the test's natives go.
  void ForgetAll() {
    roots.clear();
    machine.Reset();
    RegisterType();
  }
  gmGarbageCollector& gc() { return machine.GetGC(); }
};

// Each case is a script of steps on user objects 0..3 and natives 'A'..'C',
// with the machine's native total after every step.
TEST_F(NativeMemory, CountedOncePerNativeAndGivenBackWhole) {
  struct Step {
    char op;      // h: user `user` holds `native`; d: drop user `user`; c: full collection;
                  // s: native `native` is now `mb` large (nothing told); r: machine reset;
                  // x: release `native` once more than it was held (ignored)
    int user;
    char native;
    size_t mb;
    size_t expect;  // total in MB after the step
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"made, dropped, collected", {{'h', 0, 'A', 3, 3}, {'d', 0, 'A', 0, 3}, {'c', 0, 0, 0, 0}}},
      {"back to what it was",
       {{'h', 0, 'A', 3, 3}, {'h', 1, 'B', 5, 8}, {'d', 1, 0, 0, 8}, {'c', 0, 0, 0, 3}, {'c', 0, 0, 0, 3}}},
      {"two user objects of one native count once",
       {{'h', 0, 'A', 4, 4},
        {'h', 1, 'A', 4, 4},
        {'d', 0, 0, 0, 4},
        {'c', 0, 0, 0, 4},
        {'d', 1, 0, 0, 4},
        {'c', 0, 0, 0, 0}}},
      {"a size that changed counts from the next trace and goes back whole",
       {{'h', 0, 'A', 1, 1},
        {'s', 0, 'A', 6, 1},
        {'c', 0, 0, 0, 6},
        {'s', 0, 'A', 2, 6},
        {'c', 0, 0, 0, 2},
        {'d', 0, 0, 0, 2},
        {'c', 0, 0, 0, 0}}},
      {"a later hold counts the size of now",
       {{'h', 0, 'A', 1, 1}, {'s', 0, 'A', 7, 1}, {'h', 1, 'A', 7, 7}, {'d', 0, 0, 0, 7}, {'d', 1, 0, 0, 7},
        {'c', 0, 0, 0, 0}}},
      {"reset forgets everything",
       {{'h', 0, 'A', 8, 8}, {'h', 1, 'B', 1, 9}, {'h', 2, 'B', 1, 9}, {'r', 0, 0, 0, 0}, {'x', 0, 'B', 0, 0},
        {'h', 0, 'C', 2, 2}, {'d', 0, 0, 0, 2}, {'c', 0, 0, 0, 0}}},
      {"a release nobody held changes nothing", {{'h', 0, 'A', 2, 2}, {'x', 0, 'C', 0, 2}, {'x', 0, 'B', 0, 2}}},
  };
  for (const Case& c : cases) {
    std::map<char, FakeNative> natives;
    std::map<int, gmVariable> users;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      switch (s.op) {
        case 'h':
          natives[s.native].m_bytes = s.mb * kMB;
          users[s.user] = Hold(&natives[s.native]);
          break;
        case 'd': users.erase(s.user); break;
        case 'c': FullCollect(users); break;
        case 's': natives[s.native].m_bytes = s.mb * kMB; break;
        case 'r':
          users.clear();
          machine.Reset();
          RegisterType();
          break;
        case 'x': gmReleaseNative(&machine, &natives[s.native]); break;
      }
      EXPECT_EQ(gmNativeMemory(&machine), s.expect * kMB) << c.name << ", step " << i;
      EXPECT_EQ(machine.GetNativeMemory(), s.expect * kMB) << c.name << ", step " << i;
    }
    // Every native whose user objects all went was let go of by each of them.
    for (const auto& [name, n] : natives) {
      int held = 0;
      for (const auto& [user, v] : users) held += v.GetUserObject()->m_user == &n;
      EXPECT_EQ(n.m_holders, held) << c.name << ", native " << name;
    }
    ForgetAll();  // before the natives go
  }
}

// Frames of a script that makes one user object per frame and drops it at
// once; the collector gets its per-frame call. With heavy natives the
// collector must start cycles although script memory stays tiny, and keep
// the native total bounded; with light ones (the control) nothing starts.
TEST_F(NativeMemory, HeavyGarbageStartsCyclesWithTinyScriptMemory) {
  struct Case {
    size_t bytesPerFrame;
    bool collects;
  } cases[] = {{16 * kMB, true}, {128 * 1024, false}, {0, false}};
  for (const Case& c : cases) {
    std::vector<FakeNative> natives(300);
    size_t peak = 0;
    for (FakeNative& n : natives) {
      n.m_bytes = c.bytesPerFrame;
      Hold(&n);  // garbage from the start: nothing roots it
      machine.CollectGarbage(false);
      if (machine.GetNativeMemory() > peak) peak = machine.GetNativeMemory();
      ASSERT_LT(machine.GetMemoryUsage(), size_t(gc().GetDesiredSoft())) << "script memory must stay tiny";
    }
    int alive = 0;
    for (const FakeNative& n : natives) alive += n.m_holders;
    EXPECT_EQ(gc().GetFullCollections(), 0) << c.bytesPerFrame;
    EXPECT_EQ(gc().GetWarnings(), 0) << c.bytesPerFrame;
    if (c.collects) {
      EXPECT_GT(gc().GetNativeCycles(), 10) << c.bytesPerFrame;
      EXPECT_GT(gc().GetIncrementalCycles(), 10) << c.bytesPerFrame;
      EXPECT_LT(alive, 40) << "most of the heavy garbage is gone";
      // The floor's worth waits for the first cycle; two cycles of a few
      // frames each then pass before an object's destruction.
      EXPECT_LE(peak, gmGarbageCollector::kNativeFloor + 16 * 16 * kMB);
      EXPECT_EQ(machine.GetNativeMemory(), size_t(alive) * c.bytesPerFrame);
    } else {
      EXPECT_EQ(gc().GetNativeCycles(), 0) << c.bytesPerFrame;
      EXPECT_EQ(gc().GetIncrementalCycles(), 0) << c.bytesPerFrame;
      EXPECT_EQ(alive, 300) << "no cycle, no destruction";
    }
    ForgetAll();
  }
}

// A large live heap at the machine's default work per increment takes many
// calls per cycle. Under heavy native garbage each call gets extra work in
// proportion to the native bytes made since the last one, so cycles finish in
// far fewer calls and the native total stays bounded; without native
// garbage the same heap keeps the plain budget (the control).
TEST_F(NativeMemory, NativeGarbageSpeedsUpCyclesOverALargeHeap) {
  struct Result {
    int calls;
    int cycles;
    size_t peak;
  };
  auto run = [this](size_t a_bytes) {
    gmTableObject* live = machine.AllocTableObject();
    roots.push_back(gmVariable::Table(live));
    {
      gmGCDisabler off(gc());
      for (int i = 0; i < 20000; ++i) live->Set(&machine, I(i), NewTable());
    }
    gc().SetDesiredSoft(1 << 30);  // script memory alone starts nothing
    gc().SetDesiredHard(1 << 30);
    std::vector<FakeNative> natives(400);
    Result r{0, 0, 0};
    gc().StartCycle();  // the control needs a cycle to time
    for (FakeNative& n : natives) {
      n.m_bytes = a_bytes;
      Hold(&n);
      machine.CollectGarbage(false);
      ++r.calls;
      if (machine.GetNativeMemory() > r.peak) r.peak = machine.GetNativeMemory();
      if (gc().GetIncrementalCycles() >= 4) break;
    }
    r.cycles = gc().GetIncrementalCycles();
    ForgetAll();
    return r;
  };
  const Result plain = run(64);
  const Result heavy = run(16 * kMB);
  // The plain budget (200 units a call) needs about 100 calls for 20000 tables.
  EXPECT_LT(plain.cycles, 4) << plain.calls;
  EXPECT_GE(heavy.cycles, 4) << heavy.calls;
  EXPECT_LT(heavy.calls * 5, plain.calls) << "heavy " << heavy.calls << " plain " << plain.calls;
  EXPECT_LE(heavy.peak, gmGarbageCollector::kNativeFloor + 24 * 16 * kMB);
}

}  // namespace
