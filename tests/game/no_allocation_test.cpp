// A frame of scenery (update, touches, wind, drawing) makes no heap
// allocation once the objects are built: every buffer is sized at
// construction. Counted through the global operator new of this test
// program; the first frame warms the GL driver's own caches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "game/island.h"
#include "game/scenery_random.h"
#include "game/tree.h"
#include "game/tree_bud.h"
#include "render/gl_env.h"
#include "script/machine.h"

namespace {
bool g_counting = false;
long g_allocations = 0;
}  // namespace

// Every plain form of new and delete is replaced, so each pair meets malloc
// and free on both sides (sanitizer runtimes check that they match). GCC
// takes free() on what a replaced operator new returned for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
void* Counted(std::size_t size) {
    if (g_counting) ++g_allocations;
    return std::malloc(size ? size : 1);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = Counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace velm;

TEST(SceneryFrames, AllocateNothing) {
    velm_test::ResetState();
    auto machine = std::make_unique<gmMachine>();
    const SceneryRandom random(machine.get());
    StrongHandle<Tree> tree(new Tree(random));
    StrongHandle<TreeBud> bud(new TreeBud(random));
    StrongHandle<Island> island(new Island({60.0f, 30.0f}, 6.0f, 14.0f, random));
    const ConstraintNode tip = tree->m_skeleton.m_nodes[tree->m_leaves[100].node];
    const ConstraintNode blade = island->m_skeleton.m_nodes[5 * 7 + 3];

    velm_test::ScreenSpace screen;
    auto frame = [&](int i) {
        const float wave = static_cast<float>(i % 7) - 3.0f;
        tree->PulsateWind(wave);
        tree->Touch({tip.x, tip.y}, {20.0f, wave}, random);  // fast: particles
        tree->Touch({tip.x, tip.y}, {2.0f, 0.0f}, random);
        tree->Update(1.0f / 60.0f, random);
        bud->PulsateWind(wave);
        bud->Touch({0.0f, 100.0f}, {3.0f, 0.0f});
        bud->Update(1.0f / 60.0f);
        island->PulsateWind(0.5f, random);
        island->Touch({blade.x, blade.y}, {8.0f, 1.0f}, random);
        island->Update(1.0f / 60.0f, random);
        tree->Draw();
        tree->DrawLeaves();
        tree->DrawParticles();
        bud->Draw();
        island->Draw();
        island->DrawParticles();
        glFinish();
    };
    frame(0);
    frame(1);
    g_counting = true;
    for (int i = 2; i < 12; ++i) frame(i);
    g_counting = false;
    EXPECT_EQ(g_allocations, 0);
    EXPECT_GT(tree->m_particles->m_count, 0);  // the frames did emit
    EXPECT_GT(island->m_particles->m_count, 0);
}

}  // namespace
