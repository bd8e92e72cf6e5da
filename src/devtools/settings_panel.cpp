#include "devtools/settings_panel.h"

namespace velm {

SettingsPanel* g_settingsPanel = nullptr;

SettingsPanel::SettingsPanel()
    : m_updateGraph(new LineGraph(0.0f, 16.0f, 200, 100, 128)),
      m_memoryGraph(new LineGraph(0.0f, 16.0f, 200, 100, 128)) {}

SettingsPanel* CreateSettingsPanel() {
    if (!g_settingsPanel) g_settingsPanel = new SettingsPanel();
    return g_settingsPanel;
}

void DestroySettingsPanel() {
    delete g_settingsPanel;
    g_settingsPanel = nullptr;
}

}  // namespace velm
