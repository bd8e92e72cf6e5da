// The settings panel's graphs: made with the panel, with their size and
// range, and released with it.
#include <gtest/gtest.h>

#include "devtools/settings_panel.h"

using namespace velm;

// Creates the panel twice to get the same object, then takes its own handles on both graphs so
// that they outlive the panel. The count of 2 is the panel's handle plus the local one; after
// DestroySettingsPanel clears the global pointer, the 1 left shows that the panel gave up its
// share.
TEST(SettingsPanel, GraphsMadeWithTheirSizeAndRangeAndReleasedWithThePanel) {
    SettingsPanel* panel = CreateSettingsPanel();
    ASSERT_EQ(panel, g_settingsPanel);
    EXPECT_EQ(CreateSettingsPanel(), panel);  // created once
    StrongHandle<LineGraph> update = panel->m_updateGraph;
    StrongHandle<LineGraph> memory = panel->m_memoryGraph;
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
        EXPECT_EQ(g->m_refCount, 2);
    }
    DestroySettingsPanel();
    EXPECT_EQ(g_settingsPanel, nullptr);
    EXPECT_EQ(update->m_refCount, 1);
    EXPECT_EQ(memory->m_refCount, 1);
}
