#pragma once
// The script host: owns the machine, starts it with the settings and the main
// script, advances it one fixed step per frame, calls the draw manager,
// reports run-time errors on the console and restarts everything on F5.
#include <cstdint>
#include <memory>

#include "core/handle.h"
#include "host/console.h"
#include "script/machine.h"

namespace velm {

// Drawn by the renderer; the host only keeps the settings panel's histories.
class LineGraph;

class VirtualMachine {
public:
    // Registers every library and type, in the engine's fixed order.
    using RegisterLibraries = void (*)(gmMachine* machine);

    // Makes a line graph; the renderer sits above the host, so whoever
    // creates the host passes this in.
    using NewGraph = LineGraph* (*)(float minVal, float maxVal, int32_t width, int32_t height,
                                    int32_t maxValues);

    // The console and a machine whose automatic memory adjustment is off;
    // no script runs yet. `registerLibraries` runs at every start. With
    // `newGraph`, the settings panel's two graphs are made last.
    explicit VirtualMachine(RegisterLibraries registerLibraries, NewGraph newGraph = nullptr);
    ~VirtualMachine();
    VirtualMachine(const VirtualMachine&) = delete;
    VirtualMachine& operator=(const VirtualMachine&) = delete;

    void Start();
    void Update();
    void Render();
    void ReportErrors();
    void Restart();

    float m_updateMs = 0.0f;
    float m_stepSeconds = 0.0f;
    bool m_runByteCode = false;
    int32_t m_threadCount = 0;
    std::unique_ptr<gmMachine> m_machine;
    int32_t m_mainThreadId = 0;
    gmFunctionObject* m_drawFunction = nullptr;
    gmFunctionObject* m_clearFunction = nullptr;
    gmVariable m_drawManager = gmVariable::Null();
    bool m_showSettings = false;
    StrongHandle<LineGraph> m_updateGraph;
    StrongHandle<LineGraph> m_memoryGraph;
    // Asked once per update whether F5 went down (the host knows no input).
    bool (*m_restartKey)() = nullptr;
    Console m_console;

    // Path of the main script, relative to the working directory.
    static constexpr const char* kMainScript = "common/gm/Core.gm";

private:
    RegisterLibraries m_registerLibraries;
    gmVariable m_renderingKey = gmVariable::Null();  // the global "g_rendering"
    static void MarkRoots(gmMachine* machine, gmGarbageCollector* gc, void* user);
    void SetRendering(int value);
};

extern VirtualMachine* g_virtualMachine;
VirtualMachine* CreateVirtualMachine(VirtualMachine::RegisterLibraries registerLibraries,
                                     VirtualMachine::NewGraph newGraph = nullptr);
void DestroyVirtualMachine();

}  // namespace velm
