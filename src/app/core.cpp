#include "app/core.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/clock.h"
#include "core/error_box.h"
#include "core/settings.h"
#include "app/script_libraries.h"
#include "audio/sound_system.h"
#include "devtools/analytics_window.h"
#include "devtools/console_window.h"
#include "devtools/debugger_window.h"
#include "devtools/settings_panel.h"
#include "devtools/tool_windows.h"
#include "gui/imgui.h"
#include "host/virtual_machine.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/gl_census.h"
#include "render/renderer.h"
#include "render/texture_cache.h"

namespace velm {

namespace {

// The end of a frame's wait that is spun rather than slept.
constexpr Uint32 kSpinMs = 2;

// Ending and interrupting from the terminal. SIGTERM ends the engine: the
// frame loop stops at its next turn and shuts down as on Escape; a spinning
// script is interrupted and an open error box closed so that the loop gets
// there, and should it still not end, the watchdog ends the process.
// SIGINT interrupts the script that runs; with none running, or a second
// time within kSecondInterruptNs, it ends the engine as SIGTERM does.
constexpr long kWatchdogMs = 1800;
constexpr int64_t kSecondInterruptNs = 2000000000;
volatile sig_atomic_t g_endRequested = 0;
volatile sig_atomic_t g_watchdogArmed = 0;
int64_t g_lastInterruptNs = -kSecondInterruptNs;

int64_t MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void OnWatchdog(int) {
    static const char kLine[] = "velm: did not end cleanly after a signal; ending now\n";
    ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)ignored;
    _exit(128 + SIGTERM);
}

void RequestEnd() {
    g_endRequested = 1;
    CloseErrorBoxes();
    VirtualMachine::InterruptRunningScript();
    if (!g_watchdogArmed) {
        g_watchdogArmed = 1;
        itimerval timer = {};
        timer.it_value.tv_sec = kWatchdogMs / 1000;
        timer.it_value.tv_usec = (kWatchdogMs % 1000) * 1000;
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
}

void OnSignal(int signal) {
    if (signal == SIGINT) {
        const int64_t now = MonotonicNs();
        const bool second = now - g_lastInterruptNs < kSecondInterruptNs;
        g_lastInterruptNs = now;
        if (!second && VirtualMachine::InterruptRunningScript()) return;
    }
    RequestEnd();
}

void InstallSignalHandlers() {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = OnWatchdog;
    sigaction(SIGALRM, &action, nullptr);
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

Core::~Core() {
    m_gpuGraph.Reset();
    m_totalGraph.Reset();
    m_updateGraph.Reset();
    m_renderGraph.Reset();
}

void Core::CreateGraphs() {
    const float period = 1000.0f / static_cast<float>(m_fps);
    m_renderGraph = new LineGraph(0.0f, period, 200, 100, 128);
    m_updateGraph = new LineGraph(0.0f, period, 200, 100, 128);
    m_totalGraph = new LineGraph(0.0f, period, 200, 100, 128);
    m_gpuGraph = new LineGraph(0.0f, period, 200, 100, 128);
    g_toolWindows.graphs = false;
}

// Services are created here and destroyed in Shutdown; each later subsystem
// takes its slot in these two lists.
void Core::Init() {
    InstallSignalHandlers();
    // The one read of the settings file at start; every service takes its keys from here.
    const Settings settings = Settings::Load();
    CreateWindow(settings);
    // Nothing can draw without the window and GL: say why and stop here.
    auto cannotStart = [this](const std::string& why) {
        ShowErrorBox("velm cannot start", "%s", why.c_str());
        m_running = false;
    };
    if (!g_window->m_failure.empty()) return cannotStart(g_window->m_failure);
    std::printf("velm - a real-time engine for pieces written in GM script\n");
    CreateRenderer(settings);
    if (!g_renderer->m_failure.empty()) return cannotStart(g_renderer->m_failure);
    CreateTextureCache();
    CreateSoundSystem();
    CreateInput();
    CreateImgui();
    VirtualMachine* vm = CreateVirtualMachine(RegisterScriptLibraries, settings, g_renderer->Description());
    vm->m_restartKey = [] { return g_input && g_input->DidKeyJustGoDown("F5"); };
    vm->m_onRestart = [] {
        if (g_imgui) g_imgui->Reset();
        // What the run that ends now leaves alive in GL (soak runs compare them).
        if (GlCensusWanted()) std::printf("GL objects before restart: %s\n", DescribeGlCensus(TakeGlCensus()).c_str());
    };
    // The debugger's keys and recoveries, used only in debug mode.
    vm->m_pauseKey = [] { return g_input && g_input->DidKeyJustGoDown("PAUSE"); };
    vm->m_debuggerSessionBegin = GrabDebuggerBackdrop;
    vm->m_debuggerRenderException = [](Console& console) {
        g_renderer->HandleErrorDraw();
        if (!g_imgui) return;
        if (const std::string* name = g_imgui->OpenWindowName()) {
            char line[128];
            std::snprintf(line, sizeof line, "Exception occurred between Imgui::Begin('%s')", name->c_str());
            console.Log(line);
            g_imgui->End();
        }
    };
    CreateSettingsPanel();

    m_fps = settings.window.FrameRate();
    g_toolWindows.analytics = settings.window.showAnalytics;
    std::printf("Initializing...\n");
    int64_t start = CounterTicks();
    BaseEntityGroup::Init();
    int64_t end = CounterTicks();
    std::printf("initialized in %f secs!\n",
                static_cast<double>(end - start) / static_cast<double>(CounterFrequency()));
    std::fflush(stdout);
    CreateGraphs();
    m_started = true;
}

void Core::Shutdown() {
    DestroySettingsPanel();
    DestroyVirtualMachine();
    ReleaseDebuggerWindows();
    BaseEntityGroup::Shutdown();
    DestroyImgui();
    DestroyTextureCache();
    // Everything that owns GL objects is gone: whatever GL still holds leaked.
    if (GlCensusWanted() && g_window && g_window->m_screen)
        std::printf("GL objects at exit: %s\n", DescribeGlCensus(TakeGlCensus()).c_str());
    std::fflush(stdout);
    DestroyInput();
    DestroySoundSystem();
    DestroyWindow();
    // The Renderer lives until the process ends.
}

void Core::Update(float dt) {
    int64_t start = CounterTicks();
    if (g_virtualMachine) g_virtualMachine->Update();
    BaseEntityGroup::Update(dt);
    if (g_soundSystem) g_soundSystem->Update();
    g_renderer->PollGLErrors();
    m_updateMs = CounterMs(start, CounterTicks());
}

void Core::Render() {
    int64_t start = CounterTicks();
    BaseEntityGroup::Render();
    if (g_virtualMachine) g_virtualMachine->Render();
    m_renderMs = CounterMs(start, CounterTicks());
    // The tool windows are not part of the measured render time.
    ToolWindowFlags& open = g_toolWindows;
    if (g_virtualMachine) {
        VirtualMachine& vm = *g_virtualMachine;
        // Over the frozen frame, under the other tool windows.
        if (vm.m_debugger && vm.m_debugger->IsHolding())
            DrawDebuggerWindows(*vm.m_debugger, g_input && g_input->DidKeyJustGoDown("PAUSE"));
        if (open.settings) DrawSettingsWindow(&open.settings, vm);
        if (vm.m_console.m_visible) DrawConsoleWindow(&vm.m_console.m_visible, vm);
    }
    if (open.analytics) DrawAnalytics();
}

void Core::DrawAnalytics() {
    FrameAnalytics frame;
    frame.fps = m_fps;
    frame.updateMs = m_updateMs;
    frame.renderMs = m_renderMs;
    frame.gpuMs = m_gpuMs;
    frame.totalGraph = &m_totalGraph;
    frame.updateGraph = &m_updateGraph;
    frame.renderGraph = &m_renderGraph;
    frame.gpuGraph = &m_gpuGraph;
    DrawAnalyticsWindow(&g_toolWindows.analytics, frame);
}

void Core::PollEvents() {
    SDL_EnableUNICODE(1);
    // Every pending event, in order: taking fewer lets a stream of mouse
    // motion fill SDL's queue (128 events), which then drops key presses and
    // the close request. Each poll reads the X server again; the cap keeps a
    // flood from holding the frame, and what is left waits for the next one.
    constexpr int kMaxEventsPerFrame = 4 * 128;
    SDL_Event event;
    for (int n = 0; n < kMaxEventsPerFrame && SDL_PollEvent(&event); ++n) {
        if (event.type == SDL_QUIT) m_running = false;
        g_input->QueueEvent(event);
    }

    g_input->Update();

    if (g_input->DidKeyJustGoDown("ESCAPE")) m_running = false;
}

void Core::MainLoop() {
    if (g_virtualMachine) g_virtualMachine->Start();
    const Uint32 period = static_cast<Uint32>(StepMs(m_fps));
    Uint32 prevTicks = SDL_GetTicks();
    while (m_running && !g_endRequested) {
        Uint32 frameStart = SDL_GetTicks();
        int64_t workStart = CounterTicks();

        PollEvents();
        // Unsigned difference: a wrap of the tick counter still gives a small step.
        float dt = static_cast<float>(static_cast<Uint32>(frameStart - prevTicks)) / 1000.0f;
        Update(dt);
        Render();
        if (g_imgui) g_imgui->EndFrame();
        // A SIGINT that came while a script ran, which ended before it met
        // the interrupt: nothing was spinning, so it ends the engine.
        if (g_virtualMachine && g_virtualMachine->TakeUnansweredInterrupt()) RequestEnd();

        m_frameMs = CounterMs(workStart, CounterTicks());
        m_framesPerSecond = 1000.0f / m_frameMs;
        g_window->Present();

        // Wait until one period has passed since frameStart: sleep until
        // shortly before, then spin the rest, since a sleep may overrun by a
        // scheduler tick and the period must hold to the millisecond.
        Uint32 now = SDL_GetTicks();
        Uint32 elapsed = now - frameStart;
        if (elapsed < period) {
            const Uint32 wait = period - elapsed;
            if (wait > kSpinMs) SDL_Delay(wait - kSpinMs);
            while (SDL_GetTicks() - now < wait) {
            }
        }
        prevTicks = frameStart;
        ++m_frameCount;
    }
}

}  // namespace velm
