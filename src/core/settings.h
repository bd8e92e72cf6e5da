#pragma once
// The keys of common/ini/main.ini that the engine reads, typed. Core reads the
// file once at start and hands these to the services; the script host reads
// the file again on each machine restart, so its keys can change in between.
#include <cstdint>
#include <string>

namespace velm {

class ConfigFile;

// Section "Window". Every key reads as 0 (or "") when absent.
struct WindowSettings {
    int32_t width = 0;           // "WindowWidth", pixels
    int32_t height = 0;          // "WindowHeight", pixels
    bool fullscreen = false;     // "Fullscreen" non-zero: full screen at desktop size
    bool showConsole = false;    // "ShowConsole" non-zero; 0 asks to hide the process's console
    std::string title;           // "Title": the caption
    int32_t fps = 0;             // "FPS": frame period, script step, graph range
    bool showAnalytics = false;  // "ShowAnalytics" exactly 1
    bool glCheckError = false;   // "GLCheckError" non-zero
};

// Section "VirtualMachine".
struct VirtualMachineSettings {
    bool logConsoleToFile = false;    // "LogConsoleToFile" non-zero: console lines also go to LOG.txt
    int32_t gcWorkPerIncrement = 0;   // "GC_WorkPerIncrement"
    int32_t gcDestructPerIncrement = 0;  // "GC_DestructPerIncrement"
    int32_t memUsageSoft = 0;         // "MemUsageSoft", bytes
    int32_t memUsageHard = 0;         // "MemUsageHard", bytes
};

struct Settings {
    static constexpr const char* kFile = "common/ini/main.ini";

    // Every key absent.
    Settings() = default;
    // The keys as `ini` holds them; integers convert like atoi.
    explicit Settings(const ConfigFile& ini);
    // Reads `file` relative to the working directory; a missing file gives
    // every key absent.
    static Settings Load(const std::string& file = kFile);

    // The file these came from ("" when made by hand): a restart reads it again.
    std::string file;
    WindowSettings window;
    VirtualMachineSettings virtualMachine;
};

}  // namespace velm
