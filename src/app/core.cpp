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
#include "core/data_path.h"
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
#include "platform/input_recording.h"
#include "platform/window.h"
#include "render/gl_census.h"
#include "render/renderer.h"
#include "render/screenshot.h"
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

// The settings a run starts with: a piece's own main.ini beside its main
// script, else common/ini/main.ini (the piece's, then the engine's).
std::string SettingsFile(const LaunchOptions& options) {
    if (options.piece.empty()) return Settings::kFile;
    if (access("main.ini", R_OK) == 0) return "main.ini";
    return DataPath(Settings::kFile);
}

}  // namespace

Core::Core(LaunchOptions options) : m_options(std::move(options)) {}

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
    if (!ApplyLaunchOptions()) {
        m_exitStatus = 2;
        m_running = false;
        return;
    }
    // The one read of the settings file at start; every service takes its keys from here.
    const Settings settings = Settings::Load(SettingsFile(m_options));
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
    if (m_player)
        CreateInput([player = m_player.get()](InputFrame& frame) { player->Read(frame); });
    else if (m_recorder)
        CreateInput(m_recorder->Recording(Input::ReadDevices));
    else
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
    if (!m_options.pieceScript.empty()) {
        vm->m_mainScript = m_options.pieceScript;
        // The OpenGL enumerants by name, from the engine's data.
        vm->m_preludeScripts = {"common/gm/gl.gm"};
        vm->m_keepDebugInfo = true;
        if (m_options.watch) vm->Watch(m_options.piece);
    }
    vm->m_forceDebugMode = m_options.debug;
    vm->m_fixedStepMs = m_options.fixedDtMs;
    if (m_options.fixedDtMs > 0 && g_imgui) {
        // GUI animation follows the fixed step too, so a run repeats exactly.
        g_imgui->SetClock([this] {
            return static_cast<double>(m_frameCount) * static_cast<double>(m_options.fixedDtMs) / 1000.0;
        });
    }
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

bool Core::ApplyLaunchOptions() {
    // A run that must end on its own never waits for a person at a box.
    if (m_options.Headless()) {
        SetErrorBoxSink([](const std::string& caption, const std::string& text) {
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
            std::fflush(stderr);
        });
    }
    std::string error;
    if (!m_options.replay.empty()) {
        m_player = std::make_unique<InputPlayer>();
        if (!m_player->Load(m_options.replay, &error)) {
            std::fprintf(stderr, "velm: cannot replay '%s': %s\n", m_options.replay.c_str(), error.c_str());
            return false;
        }
    }
    if (!m_options.record.empty()) {
        m_recorder = std::make_unique<InputRecorder>();
        if (!m_recorder->Open(m_options.record, &error)) {
            std::fprintf(stderr, "velm: cannot record to '%s': %s\n", m_options.record.c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

bool Core::LastFrame() const {
    if (!m_running || g_endRequested) return true;
    return m_options.frames > 0 && m_frameCount + 1 >= static_cast<uint64_t>(m_options.frames);
}

void Core::SaveScreenshot() {
    const std::string why = SaveBackBufferPng(m_options.screenshot, g_window->m_width, g_window->m_height);
    if (why.empty()) return;
    std::fprintf(stderr, "velm: cannot write the screenshot '%s': %s\n", m_options.screenshot.c_str(), why.c_str());
    m_exitStatus = 1;
}

void Core::Shutdown() {
    if (m_recorder) {
        std::string why;
        if (!m_recorder->Close(&why)) {
            std::fprintf(stderr, "velm: '%s': %s\n", m_options.record.c_str(), why.c_str());
            m_exitStatus = 1;
        }
    }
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
        // A replay listens to the recording, not to the devices.
        InputEvent input;
        if (m_player || !Input::Translate(event, &input)) continue;
        if (m_recorder) m_recorder->Event(input);
        g_input->QueueEvent(input);
    }
    if (m_player) m_player->QueueEvents(*g_input);

    g_input->Update();

    if (g_input->DidKeyJustGoDown("ESCAPE")) m_running = false;
}

void Core::MainLoop() {
    if (g_virtualMachine) g_virtualMachine->Start();
    // A piece whose main script did not run, and nobody is there to fix it
    // (a box that waited would have let them): the run ends here, failed.
    if (g_virtualMachine && !m_options.pieceScript.empty() && g_virtualMachine->m_mainScriptFailed &&
        !m_options.watch) {
        m_exitStatus = 1;
        return;
    }
    const bool fixedStep = m_options.fixedDtMs > 0;
    const Uint32 period = static_cast<Uint32>(StepMs(m_fps));
    Uint32 prevTicks = SDL_GetTicks();
    while (m_running && !g_endRequested) {
        Uint32 frameStart = SDL_GetTicks();
        int64_t workStart = CounterTicks();

        PollEvents();
        // Unsigned difference: a wrap of the tick counter still gives a small step.
        float dt = fixedStep ? static_cast<float>(m_options.fixedDtMs) / 1000.0f
                             : static_cast<float>(static_cast<Uint32>(frameStart - prevTicks)) / 1000.0f;
        Update(dt);
        Render();
        if (g_imgui) g_imgui->EndFrame();
        // A SIGINT that came while a script ran, which ended before it met
        // the interrupt: nothing was spinning, so it ends the engine.
        if (g_virtualMachine && g_virtualMachine->TakeUnansweredInterrupt()) RequestEnd();

        m_frameMs = CounterMs(workStart, CounterTicks());
        m_framesPerSecond = 1000.0f / m_frameMs;
        if (!m_options.screenshot.empty() && LastFrame()) SaveScreenshot();
        g_window->Present();

        // Wait until one period has passed since frameStart: sleep until
        // shortly before, then spin the rest, since a sleep may overrun by a
        // scheduler tick and the period must hold to the millisecond.
        Uint32 now = SDL_GetTicks();
        Uint32 elapsed = now - frameStart;
        // A fixed step runs frames back to back: time is the frame count's.
        if (!fixedStep && elapsed < period) {
            const Uint32 wait = period - elapsed;
            if (wait > kSpinMs) SDL_Delay(wait - kSpinMs);
            while (SDL_GetTicks() - now < wait) {
            }
        }
        prevTicks = frameStart;
        ++m_frameCount;
        if (m_options.frames > 0 && m_frameCount >= static_cast<uint64_t>(m_options.frames)) m_running = false;
    }
    // A capture tells by its status whether any script failed, up to the
    // errors of its last frame.
    if (m_options.Headless() && g_virtualMachine) {
        g_virtualMachine->ReportErrors();
        if (g_virtualMachine->m_scriptErrors > 0) m_exitStatus = 1;
    }
}

}  // namespace velm
