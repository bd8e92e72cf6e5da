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

// A machine with one global table and a user type whose objects (probes)
// record their destruction by id; plus the tests' random numbers.
struct ProbedTable {
    explicit ProbedTable(uint32_t a_seed) : rng(a_seed) {
        g_destroyed.clear();
        type = m.NewUserType("Probe");
        m.GetTypes().SetCallbacks(type, nullptr, Record, nullptr);
        t = m.AllocTableObject();
        m.GetGlobals()->Set(&m, gmVariable::Int(1), gmVariable::Table(t));
    }
    gmVariable Probe() { return gmVariable::User(m.AllocUserObject(reinterpret_cast<void*>(nextId++), type)); }
    uint32_t Next() {
        rng = rng * 1664525u + 1013904223u;
        return rng >> 8;
    }

    gmMachine m;
    int type = 0;
    gmTableObject* t = nullptr;
    uintptr_t nextId = 1;
    uint32_t rng;
};

TEST(TableTrace, EntriesMovedDuringAnUnfinishedTraceStayAlive) {
    ProbedTable pt(7);
    gmMachine& m = pt.m;
    gmTableObject* t = pt.t;
    auto probe = [&] { return pt.Probe(); };
    auto next = [&] { return pt.Next(); };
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

// The same for tables of int keys, which keep only their values while every
// key lies in its own node: growth, removal, halving and keys of other kinds
// (turning the table into the node form and, at a rebuild, back) while a
// trace of it is unfinished. At the end, what it no longer holds is gone and
// what it holds is not.
TEST(TableTrace, IntKeyedTablesKeepTheirValuesThroughFormChanges) {
    struct Scenario {
        const char* m_name;
        int m_foreignPercent;  // keys of other kinds or beyond the capacity
        int m_removePercent;
    };
    const Scenario scenarios[] = {
        {"int keys inside the capacity", 0, 30},
        {"now and then other keys", 3, 35},
        {"thinning out", 1, 70},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.m_name);
        ProbedTable pt(11);
        gmMachine& m = pt.m;
        gmTableObject* t = pt.t;
        const int type = pt.type;
        auto probe = [&] { return pt.Probe(); };
        auto idOf = [](const gmVariable& v) { return reinterpret_cast<uintptr_t>(v.GetUserObject()->m_user); };
        auto next = [&] { return pt.Next(); };
        // Keys of other kinds come in spans of rounds and are all removed
        // after each span, so that the table can take the array form again.
        std::vector<gmVariable> foreign;
        bool foreignSpan = false;
        auto key = [&]() -> gmVariable {
            if (foreignSpan && int(next() % 100) < sc.m_foreignPercent) {
                switch (next() % 3) {
                    case 0: foreign.push_back(probe()); break;  // a reference key
                    case 1: foreign.push_back(gmVariable::Float(float(next() % 64))); break;
                    default: foreign.push_back(gmVariable::Int(int(next() % 100000) - 50000)); break;
                }
                return foreign.back();
            }
            const int c = t->Capacity() > 0 ? t->Capacity() : 4;
            return gmVariable::Int(int(next() % uint32_t(c)));
        };
        int arrayRounds = 0, nodeRounds = 0;
        for (int round = 0; round < 1500; ++round) {
            if (!m.GetGC().IsRunning()) m.GetGC().StartCycle();
            m.GetGC().Increment(29, 5);
            foreignSpan = round / 100 % 2 == 1;
            if (!foreignSpan) {
                for (const gmVariable& f : foreign) t->Set(&m, f, gmVariable::Null());
                foreign.clear();
            }
            for (int k = 0; k < 6; ++k) {
                gmVariable a = key();
                if (int(next() % 100) < sc.m_removePercent) {
                    // An existing entry, by walking to it.
                    int pos = GM_TABLE_ITER_START;
                    gmVariable found;
                    for (int skip = int(next() % 40); t->Iterate(pos, &found, nullptr) && skip > 0; --skip) {
                    }
                    if (pos != GM_TABLE_ITER_END) a = found;
                    gmVariable va = t->Get(a);
                    t->Set(&m, a, gmVariable::Null());
                    // Sometimes the entry moves to another key.
                    if (!va.IsNull() && next() % 2) t->Set(&m, key(), va);
                } else {
                    t->Set(&m, a, probe());
                }
            }
            (t->IsArrayForm() ? arrayRounds : nodeRounds) += 1;
            int pos = GM_TABLE_ITER_START;
            gmVariable k, v;
            while (t->Iterate(pos, &k, &v)) {
                ASSERT_EQ(g_destroyed.count(idOf(v)), 0u) << "round " << round;
                if (k.m_type == type) {
                    ASSERT_EQ(g_destroyed.count(idOf(k)), 0u) << "round " << round;
                }
            }
        }
        EXPECT_GT(arrayRounds, 100);
        if (sc.m_foreignPercent > 0) {
            EXPECT_GT(nodeRounds, 100);
        }
        // Two full collections: the first may only finish the running cycle.
        m.GetGC().FullCollect();
        m.GetGC().FullCollect();
        std::set<uintptr_t> held;
        int pos = GM_TABLE_ITER_START;
        gmVariable k, v;
        while (t->Iterate(pos, &k, &v)) {
            held.insert(idOf(v));
            if (k.m_type == type) held.insert(idOf(k));
        }
        EXPECT_EQ(g_destroyed.size() + held.size(), size_t(pt.nextId - 1));
        for (uintptr_t id : held) EXPECT_EQ(g_destroyed.count(id), 0u);
    }
}

}  // namespace
