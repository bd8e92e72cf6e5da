/*
 * Draws the frame timings anew on each call: first the bars, then, while graphs are on, a second
 * window with the graphs. The times and graph handles come from the caller, while the tick state
 * lives in g_toolWindows and so outlasts the call.
 */
#include "devtools/analytics_window.h"

#include <utility>

#include "audio/sound_system.h"
#include "devtools/settings_panel.h"
#include "devtools/sound_analytics.h"
#include "devtools/tool_windows.h"
#include "gui/imgui.h"
#include "host/virtual_machine.h"
#include "platform/window.h"

namespace velm {

void DrawAnalyticsWindow(bool* /*open: no close button*/, const FrameAnalytics& frame) {
    if (!g_imgui || !g_window) return;
    Imgui& gui = *g_imgui;
    const int32_t height = g_window->m_height;
    // The frame period in milliseconds (16.666666 at 60 FPS).
    const float max = 1000.0f / static_cast<float>(frame.fps);
    // A reference, so the tick box below writes straight to the shared state and takes effect
    // within this same call.
    bool& showGraphs = g_toolWindows.graphs;

    gui.Begin("Analytics", 5, height - 5, -1, -1);
    gui.Minimize();
    // GPU time is not part of the total. At 60 FPS, 10 ms of update and 5 ms of render give 15
    // against a limit of about 16.67.
    gui.FillBarFloat("Total", frame.renderMs + frame.updateMs, 0.0f, max);
    gui.FillBarFloat("Update", frame.updateMs, 0.0f, max);
    gui.FillBarFloat("Render", frame.renderMs, 0.0f, max);
    gui.FillBarFloat("GPU", frame.gpuMs, 0.0f, max);
    showGraphs = gui.CheckBox("Show Graphs", showGraphs);
    if (g_virtualMachine) SettingsPanel::DrawAnalytics(*g_virtualMachine, &g_toolWindows.settings);
    if (g_soundSystem) DrawSoundAnalytics(g_soundSystem->Analytics());
    gui.End();

    // Nothing is pushed here while the graphs are hidden, and the graph handles are first
    // dereferenced after this point.
    if (!showGraphs) return;
    (*frame.renderGraph)->PushVal(frame.renderMs);
    (*frame.updateGraph)->PushVal(frame.updateMs);
    (*frame.totalGraph)->PushVal(frame.updateMs + frame.renderMs);
    (*frame.gpuGraph)->PushVal(frame.gpuMs);
    gui.Begin("Main Analytics", 300, height - 20, -1, -1);
    // Each graph through a handle of its own: the view may keep or drop it.
    const std::pair<const char*, const StrongHandle<LineGraph>*> graphs[] = {{"Total", frame.totalGraph},
                                                                             {"Update", frame.updateGraph},
                                                                             {"Render", frame.renderGraph},
                                                                             {"GPU", frame.gpuGraph}};
    for (const auto& [label, graph] : graphs) {
        StrongHandle<LineGraph> shown = *graph;
        gui.Print(label);
        gui.LineGraph(*shown);
    }
    gui.End();
}

}  // namespace velm
