#pragma once
// The keys of common/ini/main.ini that the engine reads, typed. Core reads the
// file once at start and hands these to the services; the script host reads
// the file again on each machine restart, so its keys can change in between.
#include <cstdint>
#include <string>
#include <vector>

namespace velm {

class ConfigFile;

// Section "Window". Every key reads as 0 (or "") when absent.
struct WindowSettings {
    // The frame rate used when "FPS" is missing, unreadable or out of range.
    static constexpr int32_t kDefaultFps = 60;
    // Above it the frame period and the script step would be 0 ms.
    static constexpr int32_t kMaxFps = 1000;

    int32_t width = 0;           // "WindowWidth", pixels
    int32_t height = 0;          // "WindowHeight", pixels
    bool fullscreen = false;     // "Fullscreen" non-zero: full screen at desktop size
    bool showConsole = false;    // "ShowConsole" non-zero; 0 asks to hide the process's console
    std::string title;           // "Title": the caption
    int32_t fps = 0;             // "FPS": frame period, script step, graph range
    bool showAnalytics = false;  // "ShowAnalytics" exactly 1
    bool glCheckError = false;   // "GLCheckError" non-zero

    // What the engine runs at: "FPS" when it is 1 to kMaxFps, else kDefaultFps
    // (a zero rate would leave script time standing still).
    int32_t FrameRate() const { return fps >= 1 && fps <= kMaxFps ? fps : kDefaultFps; }
};

// Section "VirtualMachine". A value that cannot be read is replaced by the
// default the engine ships in its main.ini (with a warning).
struct VirtualMachineSettings {
    static constexpr int32_t kDefaultWork = 16000;
    static constexpr int32_t kDefaultDestructs = 3000;
    static constexpr int32_t kDefaultSoft = 67108864;
    static constexpr int32_t kDefaultHard = 167772160;

    bool logConsoleToFile = false;    // "LogConsoleToFile" non-zero: console lines also go to LOG.txt
    int32_t gcWorkPerIncrement = 0;   // "GC_WorkPerIncrement"
    int32_t gcDestructPerIncrement = 0;  // "GC_DestructPerIncrement"
    int32_t memUsageSoft = 0;         // "MemUsageSoft", bytes
    int32_t memUsageHard = 0;         // "MemUsageHard", bytes
    // "ScriptTimeLimitMs": a script thread that runs longer than this in one
    // go is stopped with a run-time error; 0 (or missing) is no limit.
    int32_t scriptTimeLimitMs = 0;
    // "DebugMode" non-zero: the machine keeps debug information (error lines
    // with their source text) and the script debugger can break into threads.
    bool debugMode = false;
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

    // A value that could not be used, one line each naming the file, the key
    // and what was done instead. The window size has no stand-in: its
    // problem is `windowSizeError`, and the engine does not start.
    struct Problem {
        std::string section;
        std::string key;
        std::string text;
    };
    std::vector<Problem> problems;
    std::string windowSizeError;
    // The lines of one section (of one key of it when `key` is given).
    std::vector<std::string> ProblemsIn(const char* section, const char* key = nullptr) const;
};

}  // namespace velm
