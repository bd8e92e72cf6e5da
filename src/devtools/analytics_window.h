#pragma once
// The "Analytics" tool window: the last frame's times as bars over one frame
// period, the script host's "GM" section and the sound system's section, and
// "Main Analytics" with the time graphs while "Show Graphs" is ticked.
#include <cstdint>

#include "core/handle.h"
#include "render/line_graph.h"

namespace velm {

// What the core measured; it keeps the graphs, this window feeds them.
struct FrameAnalytics {
    int32_t fps = 0;
    float updateMs = 0.0f;
    float renderMs = 0.0f;
    float gpuMs = 0.0f;
    StrongHandle<LineGraph>* totalGraph = nullptr;
    StrongHandle<LineGraph>* updateGraph = nullptr;
    StrongHandle<LineGraph>* renderGraph = nullptr;
    StrongHandle<LineGraph>* gpuGraph = nullptr;
};

// At (5, top - 5), minimised the first time. "Show Graphs" sets
// g_toolWindows.graphs, which opens "Main Analytics" at (300, top - 20) and
// pushes one sample into each graph per frame; "Show Settings" in the "GM"
// section sets g_toolWindows.settings.
void DrawAnalyticsWindow(bool* open, const FrameAnalytics& frame);

}  // namespace velm
