// The host's settings-panel graphs: made at the end of its construction
// through the factory it is given, released with it.
#include <gtest/gtest.h>

#include "host/virtual_machine.h"
#include "render/line_graph.h"

using namespace velm;

namespace {

LineGraph* NewGraph(float minVal, float maxVal, int32_t width, int32_t height, int32_t maxValues) {
    return new LineGraph(minVal, maxVal, width, height, maxValues);
}

}  // namespace

TEST(SettingsGraphs, MadeWithTheirSizeAndRangeAndReleasedWithTheHost) {
    testing::internal::CaptureStdout();
    // Allocated on the heap so the host can be destroyed mid-test while the local handles outlive
    // it.
    auto* vm = new VirtualMachine(nullptr, NewGraph);
    StrongHandle<LineGraph> update = vm->m_updateGraph;
    StrongHandle<LineGraph> memory = vm->m_memoryGraph;
    ASSERT_TRUE(update.Get());
    ASSERT_TRUE(memory.Get());
    EXPECT_NE(update.Get(), memory.Get());
    for (LineGraph* g : {update.Get(), memory.Get()}) {
        EXPECT_EQ(g->m_minVal, 0.0f);
        EXPECT_EQ(g->m_maxVal, 16.0f);
        EXPECT_EQ(g->m_width, 200);
        EXPECT_EQ(g->m_height, 100);
        EXPECT_EQ(g->m_maxValues, 128);
        EXPECT_TRUE(g->m_values.empty());
        // One reference is the host's member and one the local handle; the raw loop pointer adds
        // none. A count of 3 would mean creation left an extra reference behind.
        EXPECT_EQ(g->m_refCount, 2);
    }
    delete vm;
    testing::internal::GetCapturedStdout();
    // Only the local handle remains, which also keeps the graph alive for this read.
    EXPECT_EQ(update->m_refCount, 1);
    EXPECT_EQ(memory->m_refCount, 1);
}

TEST(SettingsGraphs, NoFactoryLeavesBothEmpty) {
    testing::internal::CaptureStdout();
    {
        // The inner scope destroys the host before capture ends, so teardown output is swallowed
        // too.
        VirtualMachine vm(nullptr);
        EXPECT_FALSE(vm.m_updateGraph.Get());
        EXPECT_FALSE(vm.m_memoryGraph.Get());
    }
    testing::internal::GetCapturedStdout();
}
