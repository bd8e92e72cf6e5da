// The core's frame analytics drawn for real: the "Analytics" window opens
// minimised and then keeps the user's choice, its bars range over one frame
// period, the GPU stays at 0, the host's section is included, and "Show
// Graphs" opens "Main Analytics" and feeds the graphs only while ticked.
#include <gtest/gtest.h>

#include <memory>

#include "app/core.h"
#include "devtools/tool_windows.h"
#include "gui/gui_env.h"
#include "host/virtual_machine.h"

using namespace velm;
using namespace gui_test;

namespace {

const GuiStyle& S = kGuiStyle;

class Analytics : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        m_core.m_fps = 60;
        m_core.CreateGraphs();
    }
    void TearDown() override {
        g_virtualMachine = nullptr;
        GuiTest::TearDown();
    }
    Scene Draw() {
        return Frame([&](Imgui&) { m_core.DrawAnalytics(); });
    }
    // The fill of the bar whose value text is `value`, or -1.
    static int FillOf(const Scene& s, const std::string& value) {
        const Text* t = s.FindText(value);
        if (!t) return -1;
        for (const Rect& r : s.rects)
            if (r.x == t->x - 2 && r.top == t->top + 2 && r.h == 16 && SameColour(r.c, S.fill, 1.0f)) return r.w;
        return 0;
    }
    void Expand() {
        GuiWindow* w = Window("Analytics");
        ASSERT_NE(w, nullptr);
        w->m_minimised = false;  // the user's click on the title bar's button
    }

    Core m_core;
};

TEST_F(Analytics, OpensMinimisedOnceThenKeepsTheUsersChoice) {
    Scene s = Draw();
    GuiWindow* w = Window("Analytics");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->m_minimised);
    EXPECT_EQ(w->m_x, 5);
    EXPECT_EQ(w->m_y, WindowHeight() - 5);
    EXPECT_EQ(s.FindText("Total"), nullptr) << s.Describe();
    Expand();
    s = Draw();
    s = Draw();
    EXPECT_FALSE(w->m_minimised);
    EXPECT_NE(s.FindText("Total"), nullptr) << s.Describe();
}

TEST_F(Analytics, BarsRangeOverTheFramePeriodAndTheGpuStaysAtZero) {
    Draw();
    Expand();
    // A third of 25 ms, a sixth: the period of 60 FPS is 16.666666 ms, not 16.
    m_core.m_updateMs = 25.0f / 3.0f;
    m_core.m_renderMs = 25.0f / 6.0f;
    const Scene s = Draw();
    const char* labels[] = {"Total", "Update", "Render", "GPU", "Show Graphs"};
    int lastTop = WindowHeight();
    for (const char* label : labels) {
        const Text* t = s.FindText(label);
        ASSERT_NE(t, nullptr) << label << ": " << s.Describe();
        EXPECT_LT(t->top, lastTop) << label << " comes after the one before";
        lastTop = t->top;
    }
    EXPECT_EQ(FillOf(s, "12.500000"), 112);  // three quarters
    EXPECT_EQ(FillOf(s, "8.333333"), 75);    // a half
    EXPECT_EQ(FillOf(s, "4.166667"), 37);    // a quarter
    EXPECT_EQ(FillOf(s, "0.000000"), 0) << "the GPU bar";
    EXPECT_FLOAT_EQ(m_core.m_gpuMs, 0.0f);
    EXPECT_EQ(s.FindText("GM"), nullptr) << "no host, no host section";
    EXPECT_EQ(s.FindText("FMOD"), nullptr) << "no sound system, no sound section";
}

TEST_F(Analytics, HostSectionFollowsTheBarsAndItsBoxShowsTheSettings) {
    testing::internal::CaptureStdout();
    {
        VirtualMachine vm(nullptr, Settings());
        g_virtualMachine = &vm;
        Draw();
        Expand();
        const Scene s = Draw();
        const Text* box = s.FindText("Show Graphs");
        const Text* gm = s.FindText("GM");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(gm, nullptr) << s.Describe();
        EXPECT_LT(gm->top, box->top);
        EXPECT_NE(s.FindText("Num Threads"), nullptr);
        EXPECT_NE(s.FindText("Show Settings"), nullptr);
        g_virtualMachine = nullptr;
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(Analytics, ShowGraphsOpensMainAnalyticsAndFeedsTheGraphsOnlyWhileTicked) {
    for (LineGraph* g : {m_core.m_renderGraph.Get(), m_core.m_updateGraph.Get(), m_core.m_totalGraph.Get(),
                         m_core.m_gpuGraph.Get()})
        EXPECT_FLOAT_EQ(g->m_maxVal, 1000.0f / 60.0f);
    Draw();
    Expand();
    m_core.m_updateMs = 2.0f;
    m_core.m_renderMs = 3.0f;
    Scene s = Draw();
    EXPECT_EQ(Window("Main Analytics"), nullptr);
    EXPECT_TRUE(m_core.m_totalGraph->m_values.empty());

    // A copy: the scenes that follow replace the one it was found in.
    const Text* found = s.FindText("Show Graphs");
    ASSERT_NE(found, nullptr);
    const Text label = *found;
    auto click = [&] {
        MoveTo(label.x - 10, label.top - 6);
        Press();
        Draw();
        Release();
        return Draw();
    };
    s = click();
    ASSERT_TRUE(g_toolWindows.graphs);
    GuiWindow* main = Window("Main Analytics");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_x, 300);
    EXPECT_EQ(main->m_y, WindowHeight() - 20);
    int lastTop = WindowHeight();
    for (const char* name : {"Total", "Update", "Render", "GPU"}) {
        // The labels of "Main Analytics" are right of x 300.
        const Text* t = nullptr;
        for (const Text& x : s.texts)
            if (x.s == name && x.x > 300) t = &x;
        ASSERT_NE(t, nullptr) << name << ": " << s.Describe();
        EXPECT_LT(t->top, lastTop);
        lastTop = t->top;
    }
    // Ticked on the release, which samples once.
    ASSERT_EQ(m_core.m_totalGraph->m_values.size(), 1u);
    EXPECT_FLOAT_EQ(m_core.m_totalGraph->m_values.back(), 5.0f);
    EXPECT_FLOAT_EQ(m_core.m_updateGraph->m_values.back(), 2.0f);
    EXPECT_FLOAT_EQ(m_core.m_renderGraph->m_values.back(), 3.0f);
    EXPECT_FLOAT_EQ(m_core.m_gpuGraph->m_values.back(), 0.0f);

    // Unticked: the graphs keep their samples and take no more.
    click();
    ASSERT_FALSE(g_toolWindows.graphs);
    EXPECT_EQ(m_core.m_totalGraph->m_values.size(), 2u) << "the press frame, still ticked, sampled";
    Draw();
    Draw();
    EXPECT_EQ(m_core.m_totalGraph->m_values.size(), 2u);
    m_core.m_updateMs = 7.0f;
    click();
    ASSERT_EQ(m_core.m_totalGraph->m_values.size(), 3u) << "ticking again continues from them";
    EXPECT_FLOAT_EQ(m_core.m_totalGraph->m_values[1], 5.0f);
    EXPECT_FLOAT_EQ(m_core.m_totalGraph->m_values[2], 10.0f);
}

}  // namespace
