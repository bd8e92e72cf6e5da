// The immediate-mode GUI per frame in a real GL context (run it under Xvfb
// from the repository root):
//   tool_window  one 400 x 680 tool window of 51 items (labels, buttons,
//                check boxes, sliders, text inputs, fill bars, ...), ms; also
//                over the context's first 150 frames, which run slower
//   script_tool  the same window driven by a script through the Gui library, ms
//   label        one label of 24 characters, us (a window of 40 labels less
//                the same window empty, divided by 40)
//   windows_N    N small windows of one label each, ms
//   label_1mb    one window holding a label of 1 MB, ms
//   lookup_among_N  finding one window by name among N known ones, ns
//   tools/with-xvfb build/bin/gui [FRAMES]
// Frame times end with glFinish, so they include the (software) GPU's work.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "gl_bench.h"
#include "gui/gui_bind.h"
#include "gui/imgui.h"
#include "render/gl.h"
#include "render/texture_cache.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;

namespace {

// The mouse far from every window: nothing is hovered or pressed.
GuiInput IdleInput() {
    GuiInput in;
    in.mouseX = 1;
    in.mouseY = 1;
    return in;
}

double g_lastCpu = 0.0;
double CpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Median milliseconds of one frame of `body`: at least `frames` frames, or
// more until about half a second has been measured (fewer when slow).
double MeasureMs(int frames, const std::function<void()>& body) {
    std::vector<double> ms, cpu;
    double total = 0.0;
    for (int f = 0; f < 1000 && (f < frames || total < 500.0); ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        const int64_t t0 = CounterTicks();
        const double c0 = CpuMs();
        g_imgui->BeginFrame(IdleInput());
        body();
        glFinish();
        const int64_t t1 = CounterTicks();
        cpu.push_back(CpuMs() - c0);
        g_imgui->EndFrame();
        g_window->Present();
        ms.push_back(CounterMs(t0, t1));
        total += ms.back();
        if (total > 3000.0 && f >= 2) break;
    }
    g_lastCpu = Median(cpu);
    return Median(ms);
}

// 51 items of a tool window, as a settings or inspector panel has them.
struct ToolState {
    std::string name = "particles";
    std::string filter = "";
    float wind = 0.3f;
    int32_t emitters = 12;
    bool paused = false;
    bool grid = true;
};

void ToolWindowItems(Imgui& gui, ToolState& s) {
    gui.Header("Simulation");
    gui.Print("Particles alive: 10000");
    gui.Print("Frame time: 16.6 ms");
    s.paused = gui.CheckBox("Paused", s.paused);
    s.grid = gui.CheckBox("Show grid", s.grid);
    s.wind = gui.SliderFloat("Wind", s.wind, 0.0f, 1.0f);
    s.emitters = gui.SliderInt("Emitters", s.emitters, 0, 64);
    gui.Button("Reset", 3);
    gui.SameLine();
    gui.Button("Step", 3);
    gui.Separator();
    gui.Header("Camera");
    gui.SliderV2("Position", Vec2{0.2f, 0.4f}, Vec2{0.0f, 0.0f}, Vec2{1.0f, 1.0f});
    gui.SliderFloat("Zoom", 0.5f, 0.0f, 4.0f);
    gui.TextInput("Name", s.name, 150);
    gui.FillBarFloat("Load", 0.35f, 0.0f, 1.0f);
    gui.FillBarInt("Memory", 42, 0, 100);
    for (int i = 0; i < 10; ++i) gui.Print("A label of some length here");
    gui.SliderRGB("Tint", Vec3{0.5f, 0.25f, 0.75f});
    gui.DropDown("Advanced", true);
    gui.Tab();
    for (int i = 0; i < 5; ++i) gui.CheckBox("Option", i % 2 == 0);
    gui.Untab();
    gui.Separator();
    for (int i = 0; i < 8; ++i) gui.Print("Another line of status text");
    gui.Button("Apply", 3);
    gui.SliderFloat("Gravity", 9.8f, 0.0f, 20.0f);
    gui.SliderInt("Seed", 7, 0, 100);
    gui.FillBarFloat("Budget", 0.8f, 0.0f, 1.0f);
    gui.TextInput("Filter", s.filter, 150);
    for (int i = 0; i < 4; ++i) gui.Print("Last lines of the panel");
}

// The same window through the Gui library.
const char* kScriptTool =
    "global S = table(name = \"particles\", filter = \"\", wind = 0.3, emitters = 12, paused = 0, grid = 1);\n"
    "global Tool = function() {\n"
    "  Gui.Begin(\"Script tool\", 40, 700, 400, 680);\n"
    "  Gui.Header(\"Simulation\");\n"
    "  Gui.Print(\"Particles alive: 10000\");\n"
    "  Gui.Print(\"Frame time: 16.6 ms\");\n"
    "  S.paused = Gui.CheckBox(\"Paused\", S.paused);\n"
    "  S.grid = Gui.CheckBox(\"Show grid\", S.grid);\n"
    "  S.wind = Gui.SliderFloat(\"Wind\", S.wind, 0.0, 1.0);\n"
    "  S.emitters = Gui.SliderInt(\"Emitters\", S.emitters, 0, 64);\n"
    "  Gui.Button(\"Reset\");\n"
    "  Gui.SameLine();\n"
    "  Gui.Button(\"Step\");\n"
    "  Gui.Separator();\n"
    "  Gui.Header(\"Camera\");\n"
    "  Gui.SliderV2(\"Position\", v2(0.2, 0.4), v2(0.0, 0.0), v2(1.0, 1.0));\n"
    "  Gui.SliderFloat(\"Zoom\", 0.5, 0.0, 4.0);\n"
    "  S.name = Gui.TextInput(\"Name\", S.name, 150);\n"
    "  Gui.FillBarFloat(\"Load\", 0.35, 0.0, 1.0);\n"
    "  Gui.FillBarInt(\"Memory\", 42, 0, 100);\n"
    "  for (i = 0; i < 10; i += 1) { Gui.Print(\"A label of some length here\"); }\n"
    "  Gui.SliderRGB(\"Tint\", v3(0.5, 0.25, 0.75));\n"
    "  Gui.DropDown(\"Advanced\", 1);\n"
    "  Gui.Tab();\n"
    "  for (i = 0; i < 5; i += 1) { Gui.CheckBox(\"Option\", (i % 2) == 0); }\n"
    "  Gui.Untab();\n"
    "  Gui.Separator();\n"
    "  for (i = 0; i < 8; i += 1) { Gui.Print(\"Another line of status text\"); }\n"
    "  Gui.Button(\"Apply\");\n"
    "  Gui.SliderFloat(\"Gravity\", 9.8, 0.0, 20.0);\n"
    "  Gui.SliderInt(\"Seed\", 7, 0, 100);\n"
    "  Gui.FillBarFloat(\"Budget\", 0.8, 0.0, 1.0);\n"
    "  S.filter = Gui.TextInput(\"Filter\", S.filter, 150);\n"
    "  for (i = 0; i < 4; i += 1) { Gui.Print(\"Last lines of the panel\"); }\n"
    "  Gui.End();\n"
    "};\n";

// Window n of many: a grid of small windows over the screen.
void SmallWindow(Imgui& gui, int n, const std::string& name) {
    const int cols = 12;
    gui.Begin(name, 10 + (n % cols) * 105, g_window->m_height - 10 - (n / cols % 16) * 44, -1, -1);
    gui.Print("label 24 characters long");
    gui.End();
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    if (!OpenBenchWindow()) return 1;
    CreateTextureCache();
    CreateImgui();
    Imgui& gui = *g_imgui;

    ToolState state;
    // A frame that draws nothing: the clear and the finish every figure holds.
    const double emptyFrame = MeasureMs(frames, [] {});
    std::printf("empty_frame_ms=%.3f cpu_ms=%.3f\n", emptyFrame, g_lastCpu);
    // The first few hundred frames of a fresh GL context run several times
    // slower on the software renderer: they are reported apart
    // (tool_window_first150), the other figures are of the steady state after them.
    std::vector<double> firstFrames;
    for (int f = 0; f < 400; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        const int64_t t0 = CounterTicks();
        gui.BeginFrame(IdleInput());
        gui.Begin("Tool", 40, 700, 400, 680);
        ToolWindowItems(gui, state);
        gui.End();
        glFinish();
        if (f < 150) firstFrames.push_back(CounterMs(t0, CounterTicks()));
        gui.EndFrame();
        g_window->Present();
    }
    std::printf("tool_window_first150_ms=%.3f\n", Median(firstFrames));
    const double tool = MeasureMs(frames, [&] {
        gui.Begin("Tool", 40, 700, 400, 680);
        ToolWindowItems(gui, state);
        gui.End();
    });
    const int32_t toolHeight = gui.m_windows["Tool"]->m_contentHeight;
    std::printf("tool_window_ms=%.3f cpu_ms=%.3f\n", tool, g_lastCpu);

    {
        gmMachine machine;
        gmRegisterStandardLibraries(&machine);
        RegisterGuiLibrary(&machine);
        machine.RunText(kScriptTool);
        const gmVariable toolFn = machine.GetGlobal("Tool");
        const double script = MeasureMs(frames, [&] {
            gmThread* thread = machine.NewThread();
            if (machine.PushCall(thread, gmVariable::Null(), toolFn, nullptr, 0)) machine.Execute(thread);
        });
        for (const std::string& e : machine.GetLog()) std::fprintf(stderr, "%s", e.c_str());
        // The script must have laid out the same window.
        if (gui.m_windows["Script tool"]->m_contentHeight != toolHeight)
            std::fprintf(stderr, "script window differs: content height %d, not %d\n",
                         gui.m_windows["Script tool"]->m_contentHeight, toolHeight);
        std::printf("script_tool_ms=%.3f cpu_ms=%.3f\n", script, g_lastCpu);
    }

    constexpr int kLabels = 40;
    const double empty = MeasureMs(frames, [&] {
        gui.Begin("Labels", 500, 700, 400, 680);
        gui.End();
    });
    const double labels = MeasureMs(frames, [&] {
        gui.Begin("Labels", 500, 700, 400, 680);
        for (int i = 0; i < kLabels; ++i) gui.Print("label 24 characters long");
        gui.End();
    });
    std::printf("window_400x680_empty_ms=%.3f\n", empty);
    std::printf("label_us=%.2f\n", (labels - empty) * 1000.0 / kLabels);

    for (int count : {100, 1000, 10000}) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back("window " + std::to_string(i));
        const double ms = MeasureMs(count >= 10000 ? 3 : frames, [&] {
            for (int i = 0; i < count; ++i) SmallWindow(gui, i, names[static_cast<size_t>(i)]);
        });
        std::printf("windows_%d_ms=%.3f cpu_ms=%.3f windows_per_60hz_frame=%.0f\n", count, ms, g_lastCpu,
                    count * (1000.0 / 60.0) / ms);
        gui.Reset();
    }

    {
        const std::string big(1 << 20, 'x');
        const double ms = MeasureMs(frames, [&] {
            gui.Begin("Big", 40, 700, 400, 200);
            gui.Print(big);
            gui.End();
        });
        std::printf("label_1mb_ms=%.3f cpu_ms=%.3f\n", ms, g_lastCpu);
        gui.Reset();
    }

    // Finding a window among many: Unlock looks an existing window up by
    // name and draws nothing, so it times the lookup alone.
    for (int count : {100, 10000, 100000}) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back("tool window " + std::to_string(i));
        for (const std::string& name : names) gui.Unlock(name);
        std::vector<double> ns;
        constexpr int kLookups = 20000;
        for (int rep = 0; rep < 9; ++rep) {
            const int64_t t0 = CounterTicks();
            for (int i = 0; i < kLookups; ++i) gui.Unlock(names[static_cast<size_t>(i * 7919 % count)]);
            ns.push_back(CounterMs(t0, CounterTicks()) * 1e6 / kLookups);
        }
        std::printf("lookup_among_%d_ns=%.1f\n", count, Median(ns));
        gui.Reset();
    }

    DestroyImgui();
    DestroyTextureCache();
    DestroyWindow();
    return 0;
}
