#pragma once
// The script host: owns the machine, starts it with the settings and the main
// script, advances it one fixed step per frame, calls the draw manager,
// reports run-time errors on the console and restarts everything on F5.
#include <atomic>
#include <cstdint>
#include <memory>

#include <string>
#include <vector>

#include "core/settings.h"
#include "host/console.h"
#include "host/script_debugger.h"
#include "host/script_watch.h"
#include "script/machine.h"

namespace velm {

class VirtualMachine {
public:
    // Registers every library and type, in the engine's fixed order.
    using RegisterLibraries = void (*)(gmMachine* machine);

    // The console and a machine whose automatic memory adjustment is off;
    // no script runs yet. `registerLibraries` runs at every start; the
    // console greets with `rendererDescription` (empty: no such line).
    // The first start applies `settings`; each restart reads their file again.
    VirtualMachine(RegisterLibraries registerLibraries, const Settings& settings,
                   const std::string& rendererDescription = "");
    ~VirtualMachine();
    VirtualMachine(const VirtualMachine&) = delete;
    VirtualMachine& operator=(const VirtualMachine&) = delete;

    // Applies the settings, registers the libraries and runs the main script.
    void Start();
    void Update();
    void Render();
    void ReportErrors();
    // A fresh machine with the settings file read again, then Start.
    void Restart();
    // Stops the script thread that is running now (a run-time error naming
    // where it stopped); false when no script runs or there is no host.
    // Safe from a signal handler.
    static bool InterruptRunningScript();
    // An interrupt asked for while a thread ran, which that thread never met
    // (it ended first): taken back, and true. The host then acts as if no
    // script had been running.
    bool TakeUnansweredInterrupt();

    float m_updateMs = 0.0f;
    float m_stepSeconds = 0.0f;
    bool m_runByteCode = false;
    int32_t m_threadCount = 0;
    std::unique_ptr<gmMachine> m_machine;
    int32_t m_mainThreadId = 0;
    gmFunctionObject* m_drawFunction = nullptr;
    gmFunctionObject* m_clearFunction = nullptr;
    gmVariable m_drawManager = gmVariable::Null();
    // Asked once per update whether F5 went down (the host knows no input).
    bool (*m_restartKey)() = nullptr;
    // Called on every restart before the machine goes (the GUI forgets its
    // windows; the host knows no GUI).
    void (*m_onRestart)() = nullptr;
    // Asked once per update, in debug mode only, whether Pause went down.
    bool (*m_pauseKey)() = nullptr;
    // Handed to each debugger the host makes (ScriptDebugger's hooks).
    void (*m_debuggerSessionBegin)() = nullptr;
    void (*m_debuggerRenderException)(Console& console) = nullptr;
    // The script debugger: made by each start in debug mode, else null.
    std::unique_ptr<ScriptDebugger> m_debugger;
    Console m_console;
    // "FPS" and the "VirtualMachine" keys the machine last started with.
    Settings m_settings;

    // Path of the main script, relative to the working directory.
    static constexpr const char* kMainScript = "common/gm/Core.gm";

    // A piece runs its own main script (source), may run scripts before it,
    // keeps its functions' debug information so errors name file and line,
    // and may ask for debug mode whatever the settings say.
    std::string m_mainScript = kMainScript;
    std::vector<std::string> m_preludeScripts;
    bool m_keepDebugInfo = false;
    bool m_forceDebugMode = false;
    // Every update advances the machine by exactly this many ms (0: one
    // frame period at the settings' rate); g_dt follows it.
    int32_t m_fixedStepMs = 0;
    // Set by Start when the main script did not run (missing, or a compile
    // error nobody fixed).
    bool m_mainScriptFailed = false;
    // Script errors reported since the host was made: run-time errors,
    // compile errors and a main script that could not run.
    int32_t m_scriptErrors = 0;

    // Hot reload: from now on a change to a .gm file under `folder` restarts
    // the machine as F5 does once the main script compiles; until it does,
    // the running machine goes on and the console says what is wrong.
    void Watch(const std::string& folder);
    // The reload itself; false when the main script does not compile.
    bool ReloadIfCompiles();

private:
    RegisterLibraries m_registerLibraries;
    std::unique_ptr<ScriptWatch> m_watch;
    // The main script's compile errors as "FILE:LINE: message" console
    // lines; false when there were any.
    bool CheckMainScript();
    // The machine a signal handler may interrupt: set while the host lives.
    static std::atomic<gmMachine*> s_interruptible;
    gmVariable m_renderingKey = gmVariable::Null();  // the global "g_rendering"
    static void MarkRoots(gmMachine* machine, gmGarbageCollector* gc, void* user);
    void SetRendering(int value);
};

extern VirtualMachine* g_virtualMachine;
VirtualMachine* CreateVirtualMachine(VirtualMachine::RegisterLibraries registerLibraries, const Settings& settings,
                                     const std::string& rendererDescription = "");
void DestroyVirtualMachine();

// One console line about a problem an engine object met (a mesh that cannot
// load, a texture GL cannot make, a recorder misused): to the console when the
// script host runs, else to standard output.
void ConsoleNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velm
