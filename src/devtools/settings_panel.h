#pragma once
// The "GM Settings" tool window's own state: the histories of the script
// host's update time and memory use that it draws. The host only measures;
// the window (with the GUI) reads the host and fills these.
#include "core/handle.h"
#include "render/line_graph.h"

namespace velm {

class SettingsPanel {
public:
    // Both graphs: 128 samples, range 0 to 16, 200 x 100 pixels.
    SettingsPanel();

    StrongHandle<LineGraph> m_updateGraph;
    StrongHandle<LineGraph> m_memoryGraph;
};

extern SettingsPanel* g_settingsPanel;
// Made right after the script host, destroyed with it.
SettingsPanel* CreateSettingsPanel();
void DestroySettingsPanel();

}  // namespace velm
