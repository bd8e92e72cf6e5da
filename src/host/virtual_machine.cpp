#include "host/virtual_machine.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/clock.h"
#include "core/data_path.h"
#include "host/script_files.h"
#include "script/compiler/compile_log.h"
#include "script/lib/table_writer.h"

namespace velm {

VirtualMachine* g_virtualMachine = nullptr;
std::atomic<gmMachine*> VirtualMachine::s_interruptible{nullptr};

namespace {

// The host runs the main script as byte code; debug mode comes from the settings.
constexpr bool kRunByteCode = true;

void PrintToStdout(gmMachine*, const char* text) {
    std::printf("%s\r\n", text);
    std::fflush(stdout);
}

}  // namespace

VirtualMachine::VirtualMachine(RegisterLibraries registerLibraries, const Settings& settings,
                               const std::string& rendererDescription)
    : m_machine(std::make_unique<gmMachine>()),
      m_console(settings, rendererDescription),
      m_settings(settings),
      m_registerLibraries(registerLibraries) {
    m_machine->GetGC().SetAutoAdjust(false);
    m_machine->GetHooks().m_print = PrintToStdout;
    m_machine->GetHooks().m_rootScan = &VirtualMachine::MarkRoots;
    m_machine->GetHooks().m_rootScanUser = this;
    // "DoFile" and "SaveTableToFile" of the system library.
    m_machine->GetHooks().m_runScriptFile = [](gmMachine* machine, const char* path) {
        return RunScriptFile(machine, path, g_virtualMachine ? g_virtualMachine->m_runByteCode : true);
    };
    // A piece reads what it does not have from the engine's data.
    m_machine->GetHooks().m_findFileToRead = [](std::string& path) { path = DataPath(path); };
    m_machine->GetHooks().m_saveTableToFile = [](gmMachine* machine, gmTableObject* table, const char* path) {
        return gmSaveTableToFile(machine, table, path) ? 1 : 0;
    };
    s_interruptible.store(m_machine.get());
}

bool VirtualMachine::TakeUnansweredInterrupt() {
    return m_machine && m_machine->TakeInterruptRequest();
}

bool VirtualMachine::InterruptRunningScript() {
    gmMachine* machine = s_interruptible.load(std::memory_order_relaxed);
    if (!machine || !machine->IsExecuting()) return false;
    machine->RequestInterrupt();
    return true;
}

VirtualMachine::~VirtualMachine() {
    m_console.Log("Destructing Virtual Machine");
    s_interruptible.store(nullptr);
    m_debugger.reset();
    m_drawManager.SetNull();
    m_drawFunction = m_clearFunction = nullptr;
    m_machine.reset();
    m_console.Log("Virtual Machine destructed!");
}

// The draw manager and its functions are held by the host between frames.
void VirtualMachine::MarkRoots(gmMachine*, gmGarbageCollector* gc, void* user) {
    auto* vm = static_cast<VirtualMachine*>(user);
    gc->MarkVariable(vm->m_drawManager);
    if (vm->m_drawFunction) gc->MarkObject(vm->m_drawFunction);
    if (vm->m_clearFunction) gc->MarkObject(vm->m_clearFunction);
}

void VirtualMachine::Start() {
    const int fps = m_settings.window.FrameRate();
    const int work = m_settings.virtualMachine.gcWorkPerIncrement;
    const int destructs = m_settings.virtualMachine.gcDestructPerIncrement;
    const int soft = m_settings.virtualMachine.memUsageSoft;
    const int hard = m_settings.virtualMachine.memUsageHard;
    gmGarbageCollector& gc = m_machine->GetGC();
    gc.SetWorkPerIncrement(work);
    gc.SetDestructPerIncrement(destructs);
    gc.SetDesiredSoft(soft);
    gc.SetDesiredHard(hard);
    const bool debugMode = m_settings.virtualMachine.debugMode || m_forceDebugMode;
    m_machine->SetDebugMode(debugMode);
    m_machine->SetKeepDebugInfo(m_keepDebugInfo);
    m_machine->SetRunTimeLimit(m_settings.virtualMachine.scriptTimeLimitMs);
    m_runByteCode = kRunByteCode;
    m_stepSeconds = m_fixedStepMs > 0 ? static_cast<float>(m_fixedStepMs) / 1000.0f : 1.0f / static_cast<float>(fps);

    // Values that could not be used say so before the lines that show what is used.
    for (const std::string& problem : m_settings.ProblemsIn("Window", "FPS")) m_console.Log(problem.c_str());
    for (const std::string& problem : m_settings.ProblemsIn("VirtualMachine")) m_console.Log(problem.c_str());

    char line[128];
    std::snprintf(line, sizeof line, "Running at %d hz, VM Debug Mode: %d, VM Run Byte-Code: %d", fps,
                  int(debugMode), int(kRunByteCode));
    m_console.Log(line);
    std::snprintf(line, sizeof line, "GC Works Per Increment: %d, GC Destructs Per Increment: %d", work,
                  destructs);
    m_console.Log(line);
    std::snprintf(line, sizeof line, "Mem Usage Soft: %d bytes, Mem Usage Hard: %d bytes", soft, hard);
    m_console.Log(line);

    if (m_registerLibraries) m_registerLibraries(m_machine.get());
    // Attached before the main script runs, so that it can break at once.
    if (debugMode) {
        m_debugger = std::make_unique<ScriptDebugger>(*m_machine, m_console);
        m_debugger->m_onSessionBegin = m_debuggerSessionBegin;
        m_debugger->m_onRenderException = m_debuggerRenderException;
    }
    m_machine->SetGlobal("g_dt", gmVariable::Float(m_stepSeconds));
    // Written twice a frame: the name is made once (persistent) per machine start.
    m_renderingKey = gmVariable::String(m_machine->AllocPermanantStringObject("g_rendering"));
    SetRendering(0);

    for (const std::string& prelude : m_preludeScripts) {
        std::string failure;
        RunScriptFile(m_machine.get(), prelude.c_str(), m_runByteCode, &failure);
        if (!failure.empty()) {
            m_console.Log(failure.c_str());
            ++m_scriptErrors;
        }
    }
    std::string failure;
    // A piece's own script is source: its compile errors are told as
    // "FILE:LINE: message". While watched, a script that does not compile
    // waits for the next change instead of a box.
    const bool ownScript = m_mainScript == kMainScript;
    if (!ownScript && !CheckMainScript() && m_watch)
        m_mainThreadId = 0;
    else
        m_mainThreadId = RunScriptFile(m_machine.get(), m_mainScript.c_str(), m_runByteCode, &failure);
    m_mainScriptFailed = m_mainThreadId == 0;
    // Without its main script the window stays empty: say which file and why.
    if (!failure.empty()) {
        m_console.Log(failure.c_str());
        ++m_scriptErrors;
    }
    std::printf("'%s' Main thread: %d\n", m_mainScript.c_str(), m_mainThreadId);
    std::fflush(stdout);

    m_drawManager.SetNull();
    m_drawFunction = m_clearFunction = nullptr;
    gmVariable manager = m_machine->GetGlobal("g_drawManager");
    if (manager.m_type == GM_TABLE) {
        m_drawManager = manager;
        gmTableObject* t = manager.GetTableObject();
        gmVariable draw = t->Get(gmVariable::String(m_machine->AllocStringObject("Draw")));
        gmVariable clear = t->Get(gmVariable::String(m_machine->AllocStringObject("Clear")));
        if (draw.m_type == GM_FUNCTION) m_drawFunction = draw.GetFunctionObject();
        if (clear.m_type == GM_FUNCTION) m_clearFunction = clear.GetFunctionObject();
    }
}

void VirtualMachine::Update() {
    if (m_watch && m_watch->Changed(CounterTicks() / (CounterFrequency() / 1000))) ReloadIfCompiles();
    if (m_restartKey && m_restartKey()) Restart();
    ReportErrors();
    int64_t start = CounterTicks();
    if (m_debugger) m_debugger->Update(m_pauseKey && m_pauseKey());
    double ms = std::trunc(static_cast<double>(m_stepSeconds) * 1000.0);
    int step = (std::isfinite(ms) && ms > 0 && ms < 2147483647.0) ? static_cast<int>(ms) : 0;
    // While the debugger holds a thread every script stands still.
    if (m_debugger && m_debugger->FreezesMachine())
        m_threadCount = m_machine->GetNumThreads();
    else
        m_threadCount = m_machine->Advance(step);
    m_updateMs = CounterMs(start, CounterTicks());
}

void VirtualMachine::SetRendering(int value) {
    m_machine->GetGlobals()->Set(m_machine.get(), m_renderingKey, gmVariable::Int(value));
}

void VirtualMachine::Render() {
    if (m_drawManager.IsNull()) return;
    // While the debugger holds a thread the frame is only cleared ("Clear").
    gmFunctionObject* function = (m_debugger && m_debugger->IsHolding()) ? m_clearFunction : m_drawFunction;
    // A draw manager without a "Draw" function draws nothing.
    if (!function) return;
    SetRendering(1);
    m_machine->RunFunction(function, m_drawManager);
    SetRendering(0);
}

void VirtualMachine::ReportErrors() {
    const std::vector<std::string>& log = m_machine->GetLog();
    if (!log.empty()) {
        ++m_scriptErrors;
        m_console.Log("#############################\n[GM Run-time Error]:");
        for (const std::string& entry : log) m_console.Append(entry.c_str());
        std::fflush(stdout);
    }
    m_machine->ClearLog();
}

void VirtualMachine::Restart() {
    m_console.Log("Restarting Virtual Machine...");
    if (m_onRestart) m_onRestart();
    m_drawManager.SetNull();
    m_drawFunction = m_clearFunction = nullptr;
    m_debugger.reset();
    // A reset machine adjusts its memory limits automatically again; only the
    // first machine runs with the adjustment off.
    m_machine->Reset();
    // The settings may have changed on disk since the last start.
    if (!m_settings.file.empty()) m_settings = Settings::Load(m_settings.file);
    Start();
    m_console.Log("Restarting Virtual Machine complete!");
}

void VirtualMachine::Watch(const std::string& folder) {
    m_watch = std::make_unique<ScriptWatch>(folder);
}

bool VirtualMachine::CheckMainScript() {
    char* text = ReadWholeFile(m_mainScript.c_str());
    // A script that cannot be read: running it says why.
    if (!text) return true;
    // Errors already logged are not the compiler's: they go out first.
    ReportErrors();
    const int errors = m_machine->CheckText(text);
    delete[] text;
    if (errors == 0) return true;
    m_console.Log("#############################\n[GM Compile Error]:");
    for (const std::string& entry : m_machine->GetLog()) m_console.Append(compiler::ErrorAt(m_mainScript, entry).c_str());
    m_machine->ClearLog();
    ++m_scriptErrors;
    return false;
}

bool VirtualMachine::ReloadIfCompiles() {
    if (!CheckMainScript()) {
        m_console.Log("The piece's scripts changed but do not compile: the running scripts go on");
        return false;
    }
    m_console.Log("The piece's scripts changed: reloading");
    Restart();
    return true;
}

VirtualMachine* CreateVirtualMachine(VirtualMachine::RegisterLibraries registerLibraries, const Settings& settings,
                                     const std::string& rendererDescription) {
    if (!g_virtualMachine) g_virtualMachine = new VirtualMachine(registerLibraries, settings, rendererDescription);
    return g_virtualMachine;
}

void DestroyVirtualMachine() {
    delete g_virtualMachine;
    g_virtualMachine = nullptr;
}

void ConsoleNotice(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (g_virtualMachine) {
        g_virtualMachine->m_console.Log(line);
    } else {
        std::printf("%s\n", line);
    }
    std::fflush(stdout);
}

}  // namespace velm
