// The main script's scene as the engine runs it: the core made as at start
// (window and settings from common/ini/main.ini, the compiled main script),
// then frames without the frame loop's wait, in milliseconds (medians):
//   update   the core's Update (script threads, sound), as the analytics show
//   render   the core's Render (the draw manager: the scene's step and draws)
//   tools    the tool windows and the GUI's end of frame
//   finish   glFinish: what the (software) GPU still had to do
//   frame    all of it and the buffer swap
//   tools/with-xvfb build/bin/main_scene [FRAMES]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/core.h"
#include "core/clock.h"
#include "core/error_box.h"
#include "gl_bench.h"
#include "gui/imgui.h"
#include "host/virtual_machine.h"
#include "platform/window.h"
#include "render/gl.h"

using namespace velm;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    SetErrorBoxSink([](const std::string& caption, const std::string& text) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    });
    Core core;
    core.Init();
    if (!core.m_started) {
        core.Shutdown();
        return 1;
    }
    if (g_virtualMachine) g_virtualMachine->Start();
    std::vector<double> update, render, tools, finish, frame;
    const float dt = 1.0f / static_cast<float>(core.m_fps > 0 ? core.m_fps : 60);
    for (int f = 0; f < frames; ++f) {
        int64_t t0 = CounterTicks();
        core.Update(dt);
        int64_t t1 = CounterTicks();
        core.Render();
        int64_t t2 = CounterTicks();
        if (g_imgui) g_imgui->EndFrame();
        int64_t t3 = CounterTicks();
        glFinish();
        int64_t t4 = CounterTicks();
        g_window->Present();
        int64_t t5 = CounterTicks();
        // The first frames compile shaders and fill caches.
        if (f < 30) continue;
        update.push_back(core.m_updateMs);
        render.push_back(core.m_renderMs);
        tools.push_back(CounterMs(t2, t3) + (CounterMs(t1, t2) - core.m_renderMs));
        finish.push_back(CounterMs(t3, t4));
        frame.push_back(CounterMs(t0, t5));
    }
    std::printf("main scene %dx%d, %d frames (medians, ms): update %.2f render %.2f tools %.2f finish %.2f frame %.2f (%.1f FPS)\n",
                g_window->m_width, g_window->m_height, frames - 30, Median(update), Median(render), Median(tools),
                Median(finish), Median(frame), 1000.0 / Median(frame));
    core.Shutdown();
    return 0;
}
