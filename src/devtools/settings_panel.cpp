/*
 * Plots the script machine's update time and memory use and lets sliders tune its garbage
 * collector. Draw takes the samples, builds the window from the collector's current values and
 * hands the slider results back at the end. The graphs belong to one global panel, so their
 * histories last as long as it does. The analytics section needs no panel and reads the machine
 * directly.
 */
#include "devtools/settings_panel.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "gui/imgui.h"
#include "host/virtual_machine.h"
#include "platform/window.h"

namespace velm {

SettingsPanel* g_settingsPanel = nullptr;

namespace {

// soft + delta without leaving the int range (limits near 2 GB).
int32_t Offset(int32_t value, int32_t delta) {
    // The sum is formed in 64 bits and then clamped: 2147483000 + 200000 becomes 2147483647
    // instead of overflowing.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(value) + delta, INT32_MIN, INT32_MAX));
}

// The machine's memory use as scripts read it ("sysGetMemoryUsage").
int32_t MemoryUsage(gmMachine& machine) {
    return static_cast<int32_t>(machine.GetMemoryUsage());
}

}  // namespace

SettingsPanel::SettingsPanel()
    : m_updateGraph(new LineGraph(0.0f, 16.0f, 200, 100, 128)),
      m_memoryGraph(new LineGraph(0.0f, 16.0f, 200, 100, 128)) {}

void SettingsPanel::Draw(VirtualMachine& vm) {
    if (!g_imgui || !g_window) return;
    Imgui& gui = *g_imgui;
    gmMachine& machine = *vm.m_machine;
    gmGarbageCollector& gc = machine.GetGC();
    const int32_t hard = gc.GetDesiredHard();
    const int32_t used = MemoryUsage(machine);

    m_updateGraph->PushVal(vm.m_updateMs);
    // The graph's top is the length of one step in milliseconds, 20 for a step of 0.02 seconds, so
    // a curve at the top means the update took the whole step.
    m_updateGraph->m_maxVal = vm.m_stepSeconds * 1000.0f;
    m_memoryGraph->m_maxVal = static_cast<float>(hard);
    m_memoryGraph->PushVal(static_cast<float>(used));

    gui.Begin("GM Settings", 300, g_window->m_height - 20, -1, -1);
    gui.Print("Update");
    gui.LineGraph(*m_updateGraph);
    gui.Print("Memory");
    gui.LineGraph(*m_memoryGraph);
    gui.FillBarInt("Mem Usage (Bytes)", used, 0, hard);

    gui.Header("Garbage Collector");
    const int32_t work = gui.SliderInt("Work Per Increment", gc.GetWorkPerIncrement(), 1, 600);
    const int32_t destructs = gui.SliderInt("Destructs Per Increment", gc.GetDestructPerIncrement(), 1, 600);
    const int32_t soft = gui.SliderInt("Mem Usage Soft", gc.GetDesiredSoft(), 200000, hard);
    // The range starts above the soft limit just chosen, which keeps the two apart: a soft value
    // of 1000000 allows 1000500 to 1200000.
    const int32_t newHard = gui.SliderInt("Mem Usage Hard", hard, Offset(soft, 500), Offset(soft, 200000));

    gui.Separator();
    gui.FillBarInt("GC Warnings", gc.GetWarnings(), 0, 200);
    gui.FillBarInt("GC Full Collects", gc.GetFullCollections(), 0, 200);
    gui.FillBarInt("GC Inc Collects", gc.GetIncrementalCycles(), 0, 200);
    gui.End();

    gc.SetWorkPerIncrement(work);
    gc.SetDestructPerIncrement(destructs);
    gc.SetDesiredSoft(soft);
    gc.SetDesiredHard(newHard);
}

void SettingsPanel::DrawAnalytics(VirtualMachine& vm, bool* showSettings) {
    if (!g_imgui) return;
    Imgui& gui = *g_imgui;
    gmMachine& machine = *vm.m_machine;
    gui.Header("GM");
    gui.FillBarFloat("Update", vm.m_updateMs, 0.0f, 16.0f);
    gui.FillBarInt("Mem Usage (Bytes)", MemoryUsage(machine), 0, machine.GetGC().GetDesiredHard());
    gui.FillBarInt("Num Threads", vm.m_threadCount, 0, 500);
    *showSettings = gui.CheckBox("Show Settings", *showSettings);
}

SettingsPanel* CreateSettingsPanel() {
    // A second call returns the existing panel with its histories.
    if (!g_settingsPanel) g_settingsPanel = new SettingsPanel();
    return g_settingsPanel;
}

void DestroySettingsPanel() {
    delete g_settingsPanel;
    g_settingsPanel = nullptr;
}

void DrawSettingsWindow(bool* /*open: closed from the "GM" section*/, VirtualMachine& vm) {
    if (g_settingsPanel) g_settingsPanel->Draw(vm);
}

}  // namespace velm
