#include "core/settings.h"

#include <cstdlib>

#include "core/config_file.h"

namespace velm {

namespace {

int32_t Int(const ConfigFile& ini, const char* key, const char* section) {
    const std::string* value = ini.Find(key, section);
    return value ? std::atoi(value->c_str()) : 0;
}

}  // namespace

Settings::Settings(const ConfigFile& ini) : file(ini.FileName()) {
    window.width = Int(ini, "WindowWidth", "Window");
    window.height = Int(ini, "WindowHeight", "Window");
    window.fullscreen = Int(ini, "Fullscreen", "Window") != 0;
    window.showConsole = Int(ini, "ShowConsole", "Window") != 0;
    if (const std::string* title = ini.Find("Title", "Window")) window.title = *title;
    window.fps = Int(ini, "FPS", "Window");
    window.showAnalytics = Int(ini, "ShowAnalytics", "Window") == 1;
    window.glCheckError = Int(ini, "GLCheckError", "Window") != 0;

    virtualMachine.logConsoleToFile = Int(ini, "LogConsoleToFile", "VirtualMachine") != 0;
    virtualMachine.gcWorkPerIncrement = Int(ini, "GC_WorkPerIncrement", "VirtualMachine");
    virtualMachine.gcDestructPerIncrement = Int(ini, "GC_DestructPerIncrement", "VirtualMachine");
    virtualMachine.memUsageSoft = Int(ini, "MemUsageSoft", "VirtualMachine");
    virtualMachine.memUsageHard = Int(ini, "MemUsageHard", "VirtualMachine");
}

Settings Settings::Load(const std::string& file) { return Settings(ConfigFile(file)); }

}  // namespace velm
