// A large table traced over many small increments while scripts keep
// inserting, removing and moving its entries: nothing it still holds may be
// destroyed.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "script/machine.h"

namespace {

std::set<uintptr_t> g_destroyed;

void Record(gmMachine*, gmUserObject* o) { g_destroyed.insert(reinterpret_cast<uintptr_t>(o->m_user)); }

TEST(TableTrace, EntriesMovedDuringAnUnfinishedTraceStayAlive) {
    g_destroyed.clear();
    gmMachine m;
    const int type = m.NewUserType("Probe");
    m.GetTypes().SetCallbacks(type, nullptr, Record, nullptr);
    gmTableObject* t = m.AllocTableObject();
    m.GetGlobals()->Set(&m, gmVariable::Int(1), gmVariable::Table(t));
    uintptr_t nextId = 1;
    auto probe = [&] { return gmVariable::User(m.AllocUserObject(reinterpret_cast<void*>(nextId++), type)); };
    uint32_t rng = 7;
    auto next = [&] {
        rng = rng * 1664525u + 1013904223u;
        return rng >> 8;
    };
    // Keys spread far beyond the capacity, so chains form and removals and
    // insertions move entries between nodes.
    auto key = [&] { return int(next() % 1000000); };
    for (int i = 0; i < 600; ++i) t->Set(&m, gmVariable::Int(key()), probe());

    int cycles = 0;
    for (int round = 0; round < 3000; ++round) {
        if (!m.GetGC().IsRunning()) m.GetGC().StartCycle();
        if (m.GetGC().Increment(37, 5)) ++cycles;  // far less than one table's worth
        for (int k = 0; k < 4; ++k) {
            int a = key(), b = key();
            if (next() % 2) {
                // An existing key, so removals hit chain heads too.
                int pos = GM_TABLE_ITER_START;
                gmVariable k;
                for (int skip = int(next() % 50); t->Iterate(pos, &k, nullptr) && skip > 0; --skip) {
                }
                if (k.m_type == GM_INT) a = k.m_int;
            }
            gmVariable va = t->Get(gmVariable::Int(a));
            switch (next() % 3) {
                case 0:  // move an entry to another key: remove, then insert elsewhere
                    if (!va.IsNull()) {
                        t->Set(&m, gmVariable::Int(a), gmVariable::Null());
                        t->Set(&m, gmVariable::Int(b), va);
                    }
                    break;
                case 1:
                    t->Set(&m, gmVariable::Int(a), probe());
                    break;
                case 2:
                    t->Set(&m, gmVariable::Int(a), gmVariable::Null());
                    break;
            }
        }
        // Everything the table holds now must still be alive.
        int pos = GM_TABLE_ITER_START;
        gmVariable key, value;
        while (t->Iterate(pos, &key, &value)) {
            uintptr_t id = reinterpret_cast<uintptr_t>(value.GetUserObject()->m_user);
            ASSERT_EQ(g_destroyed.count(id), 0u) << "round " << round << " key " << key.m_int;
        }
    }
    // Several whole cycles ran, each destroying what was dropped.
    EXPECT_GE(cycles, 3);
    EXPECT_GT(g_destroyed.size(), 0u);
}

}  // namespace
