/*
 * Checks that intrusive reference counts destroy an object exactly when its last handle lets go,
 * and that an entity group passes calls on to its children in the required order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entity.h"
#include "core/handle.h"

namespace {

// The death count lives outside the object, so it can still be read after the object is deleted.
struct Tracked : velm::HandledObj<Tracked> {
    explicit Tracked(int* deaths) : m_deaths(deaths) {}
    ~Tracked() { ++*m_deaths; }
    int* m_deaths;
};

TEST(StrongHandle, LastReleaseDestroys) {
    int deaths = 0;
    auto* t = new Tracked(&deaths);
    // A new object starts at 0, and the first handle brings it to 1.
    EXPECT_EQ(t->m_refCount, 0);
    {
        velm::StrongHandle<Tracked> a(t);
        EXPECT_EQ(t->m_refCount, 1);
        velm::StrongHandle<Tracked> b = a;
        EXPECT_EQ(t->m_refCount, 2);
        b.Reset();
        EXPECT_FALSE(b);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(StrongHandle, SelfAssignmentKeepsObject) {
    int deaths = 0;
    velm::StrongHandle<Tracked> a(new Tracked(&deaths));
    // Releasing before acquiring would take the count from 1 to 0 here and destroy the object
    // being assigned.
    a = a.Get();
    const velm::StrongHandle<Tracked>& same = a;
    a = same;
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a->m_refCount, 1);
}

TEST(StrongHandle, AssignmentReleasesOldTarget) {
    int deaths = 0;
    velm::StrongHandle<Tracked> a(new Tracked(&deaths));
    a = new Tracked(&deaths);
    EXPECT_EQ(deaths, 1);
    // Moving hands over the reference, so the count stays at 1 and the source becomes empty.
    velm::StrongHandle<Tracked> b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b->m_refCount, 1);
}

struct Recorder : velm::BaseEntity {
    Recorder(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Init() override { m_log->push_back("init " + m_name); }
    void Shutdown() override { m_log->push_back("shutdown " + m_name); }
    void Update(float dt) override { m_log->push_back("update " + m_name + " " + std::to_string(dt)); }
    void Render() override { m_log->push_back("render " + m_name); }
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Shutdown runs backwards, so b, initialised last, stops first. std::to_string prints six
// decimals, hence 0.500000.
TEST(BaseEntityGroup, ForwardsInOrderAndShutsDownInReverse) {
    std::vector<std::string> log;
    Recorder a(&log, "a"), b(&log, "b");
    velm::BaseEntityGroup group;
    group.AddChild(&a);
    group.AddChild(&b);
    group.Init();
    group.Update(0.5f);
    group.Render();
    group.Shutdown();
    std::vector<std::string> expected = {"init a",   "init b",   "update a 0.500000", "update b 0.500000",
                                         "render a", "render b", "shutdown b",        "shutdown a"};
    EXPECT_EQ(log, expected);
}

}  // namespace
