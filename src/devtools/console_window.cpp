/*
 * Each call lays out the console's text and command line with the immediate-mode GUI, then passes
 * what the user did back to the Console: a submitted line or a step through the history. The form
 * without a flag tests visibility and forwards to the other. Nothing is kept here between frames.
 */
#include "devtools/console_window.h"

#include "gui/imgui.h"
#include "host/virtual_machine.h"
#include "platform/input.h"
#include "platform/window.h"

namespace velm {

void DrawConsoleWindow(VirtualMachine& vm) {
    if (vm.m_console.m_visible) DrawConsoleWindow(&vm.m_console.m_visible, vm);
}

void DrawConsoleWindow(bool* /*open: shown and hidden by the console*/, VirtualMachine& vm) {
    Console& console = vm.m_console;
    if (!g_imgui || !g_window) return;
    Imgui& gui = *g_imgui;
    const int32_t screenWidth = g_window->m_width;
    const int32_t screenHeight = g_window->m_height;
    const int32_t width = static_cast<int32_t>(screenWidth * 0.4);
    const int32_t height = static_cast<int32_t>(screenHeight * 0.3);
    // Half the window's width left of the middle: on a 1280 pixel screen the width is 512 and left
    // is 640 - 256 = 384.
    const int32_t left = screenWidth / 2 - width / 2;

    gui.Begin("Console", left, screenHeight - 20, width, height);
    gui.PrintLines(console.m_text.c_str());
    gui.Print(">");
    gui.SameLine();
    if (gui.TextInput(nullptr, console.m_commandLine, width - 30)) console.SubmitCommandLine(*vm.m_machine);
    // The text input was the last widget: typing works without a click first.
    if (gui.m_currentWindow && gui.m_currentWindow->m_isNew) gui.FocusWidget(gui.m_idCounter);
    if (console.m_scrollToEnd) {
        // A request is served once and then cleared, so the user can scroll back up until the
        // console asks again.
        gui.SetScrollY(1.0f);
        console.m_scrollToEnd = false;
    }
    if (gui.IsWindowActive() && !console.m_history.empty() && g_input) {
        int step = 0;
        if (g_input->DidKeyJustGoDown("DOWN"))
            step = 1;
        else if (g_input->DidKeyJustGoDown("UP"))
            step = -1;
        if (step) console.StepHistory(step);
    }
    gui.End();
}

}  // namespace velm
