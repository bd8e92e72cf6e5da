#pragma once
// The script host's tool windows: the "GM Settings" window, which shows the
// machine's update time and memory use and sets the garbage collector while
// the program runs, and the "GM" section of the analytics window. The host
// only measures; these read it (with the GUI) and keep the histories.
#include "core/handle.h"
#include "render/line_graph.h"

namespace velm {

class VirtualMachine;

class SettingsPanel {
public:
    // Both graphs: 128 samples, range 0 to 16, 200 x 100 pixels.
    SettingsPanel();

    // The "GM Settings" window: the update and memory graphs (each takes one
    // sample per call), the memory bar, sliders for the collector's work and
    // destructs per increment and the soft and hard memory limits (the hard
    // slider's range follows the soft value of the same frame), and the
    // collector's counters. What the sliders hold is written back after the
    // window, so it acts from the next machine step.
    void Draw(VirtualMachine& vm);
    // The "GM" section of the analytics window: update time, memory, threads,
    // and the check box "Show Settings" on the settings window's open flag.
    static void DrawAnalytics(VirtualMachine& vm, bool* showSettings);

    StrongHandle<LineGraph> m_updateGraph;
    StrongHandle<LineGraph> m_memoryGraph;
};

extern SettingsPanel* g_settingsPanel;
// Made right after the script host, destroyed with it.
SettingsPanel* CreateSettingsPanel();
void DestroySettingsPanel();

// The "GM Settings" tool window (see devtools/tool_windows.h) with the
// histories of g_settingsPanel; nothing while there is no panel.
void DrawSettingsWindow(bool* open, VirtualMachine& vm);

}  // namespace velm
