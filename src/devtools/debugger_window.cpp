/*
 * Draws the debugger over a frozen picture of the program and turns button clicks into calls on
 * ScriptDebugger. GrabDebuggerBackdrop fills the backdrop texture; DrawDebuggerWindows then paints
 * it and the views on top of it. The texture, its camera and the open rows of the variables view
 * share one DebuggerWindows object, which ReleaseDebuggerWindows deletes. Continuing or killing
 * from the thread view can end the hold in the middle of a frame, so the hold is tested again
 * before the last view.
 */
#include "devtools/debugger_window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/handle.h"
#include "gui/imgui.h"
#include "host/script_debugger.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/gl.h"
#include "render/immediate.h"
#include "render/primitives.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "script/debug_session.h"
#include "script/function_object.h"
#include "script/gc.h"
#include "script/machine.h"
#include "script/table_object.h"
#include "script/thread.h"

namespace velm {

namespace {

// The variables view's open rows: 16 levels, all closed after every change
// of frame or thread.
class VariableTree : public TableViewState {
public:
    static constexpr int32_t kRows = 16;
    int32_t Length() const override { return kRows; }
    // A depth outside 0 to 15 reads as closed, and SetInt drops a write to it, so tables nested
    // deeper than the array never reach past its end.
    int32_t Named(int32_t d) const override { return d >= 0 && d < kRows ? m_rows[d] : -1; }
    void SetInt(int32_t d, int32_t value) override {
        if (d >= 0 && d < kRows) m_rows[d] = value;
    }
    void Reset() { std::fill(m_rows, m_rows + kRows, -1); }

private:
    int32_t m_rows[kRows] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct DebuggerWindows {
    StrongHandle<Texture> backdrop;
    Cam2d camera;
    VariableTree variables;
    // The tree generation the open rows belong to. DrawVariables closes all rows when the
    // debugger's number differs from it.
    int32_t variablesGeneration = -1;
};

DebuggerWindows* g_windows = nullptr;

// Made on first use, and again if needed after ReleaseDebuggerWindows, so grabbing and drawing may
// come in either order.
DebuggerWindows& Windows() {
    if (!g_windows) g_windows = new DebuggerWindows();
    return *g_windows;
}

bool Clicked(int32_t state) { return state == Imgui::kClicked; }

// Falls back to "unknown" when GetSource fails.
const char* FileNameOf(gmMachine& machine, uint32_t sourceId) {
    const char* fileName = nullptr;
    return machine.GetSource(sourceId, nullptr, &fileName) ? fileName : "unknown";
}

void DrawBackdrop(ScriptDebugger& debugger, float width, float height) {
    DebuggerWindows& w = Windows();
    // Saved before the first change and restored last, because the GUI windows are drawn right
    // after this pass and should not inherit its settings.
    const GraphicsState saved = g_renderer->State();
    w.camera.InitScreenSpace(width, height);
    w.camera.Begin();
    g_renderer->BeginDefaultShader();
    g_renderer->SetViewport(0, 0, g_window->m_width, g_window->m_height);
    g_renderer->SetEnabled(GL_DEPTH_TEST, false);
    g_renderer->SetEnabled(GL_CULL_FACE, false);
    MatrixPush();
    MatrixIdentity();
    if (w.backdrop && w.backdrop->m_glId != 0) {
        // The picture is drawn without blending, so whatever alpha was read back from the screen
        // has no effect on it. The tint below needs blending on.
        g_renderer->SetEnabled(GL_BLEND, false);
        SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        w.backdrop->Bind(0);
        // Rows were read bottom-up: the first row belongs at the bottom.
        DrawRectTexCoords({0.0f, 0.0f}, {width, height}, {0.0f, 1.0f}, {1.0f, 0.0f});
        w.backdrop->Unbind();
    }
    // At an alpha of 0.15 the picture keeps 85% of its brightness under the tint: a white pixel
    // becomes (0.85, 0.85, 1.0) under blue and (1.0, 0.85, 0.85) under red.
    g_renderer->SetEnabled(GL_BLEND, true);
    g_renderer->SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gmThread* held = debugger.HeldThread();
    if (held && held->GetState() == GM_THREAD_EXCEPTION)
        SetColor(1.0f, 0.0f, 0.0f, 0.15f);
    else
        SetColor(0.0f, 0.0f, 1.0f, 0.15f);
    DrawRect({0.0f, 0.0f}, {width, height});
    SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    MatrixPop();
    w.camera.End();
    g_renderer->EndDefaultShader();
    g_renderer->RestoreState(saved);
}

void DrawSourceView(ScriptDebugger& debugger, int32_t width, int32_t height) {
    gmMachine& machine = debugger.Machine();
    Imgui& gui = *g_imgui;
    const char* text = nullptr;
    const char* fileName = nullptr;
    const bool known = machine.GetSource(static_cast<uint32_t>(debugger.m_sourceId), &text, &fileName);
    char title[300];
    std::snprintf(title, sizeof title, "Source Code: %s", known ? fileName : "unknown");
    gui.Begin(title, 20, static_cast<int32_t>(height * 0.6f) + 20, static_cast<int32_t>(width * 0.47f),
              static_cast<int32_t>(height * 0.6f));
    // The number of the last line printed; stays 0 when the source is not known.
    int32_t lines = 0;
    if (known) {
        const char* s = text;
        for (int32_t i = 1; *s || i == 1; ++i) {
            const char* end = s;
            while (*end && *end != '\n') ++end;
            // Only the first 255 bytes of a line are shown. The next line starts from end, not
            // from the cut, so the numbering is not affected.
            std::string line(s, static_cast<size_t>(std::min<ptrdiff_t>(end - s, 255)));
            // The split is at the line feed, so text with CR LF line ends leaves a carriage return
            // here.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            char number[16];
            std::snprintf(number, sizeof number, "%4d:", i);
            if (i == debugger.m_line) gui.Separator();
            gui.Print(number);
            gui.SameLine();
            gui.Print(line.empty() ? " " : line.c_str());
            if (i == debugger.m_line) gui.Separator();
            lines = i;
            if (!*end) break;
            s = end + 1;
        }
    }
    if (debugger.m_scrollToLine) {
        debugger.m_scrollToLine = false;
        gui.SetScrollY(static_cast<float>(debugger.m_line) / static_cast<float>(std::max(1, lines - 1)));
    }
    gui.End();
}

// Gathers the globals, the frame's "this" and its local slots into a temporary script table, so
// that the GUI's table view can show them all as one tree.
void DrawVariables(ScriptDebugger& debugger, gmThread* thread, const std::vector<gmDebugFrame>& frames) {
    gmMachine& machine = debugger.Machine();
    Imgui& gui = *g_imgui;
    DebuggerWindows& w = Windows();
    if (w.variablesGeneration != debugger.m_variableTreeGeneration) {
        w.variablesGeneration = debugger.m_variableTreeGeneration;
        w.variables.Reset();
    }
    gui.Header("Variables");
    debugger.m_showFunctions = gui.CheckBox("Show Functions", debugger.m_showFunctions);
    gui.Separator();
    // With no frame for the index, as with an empty call stack, the view ends after its heading
    // and check box.
    if (debugger.m_frameIndex < 0 || debugger.m_frameIndex >= static_cast<int32_t>(frames.size())) return;
    const gmDebugFrame& frame = frames[static_cast<size_t>(debugger.m_frameIndex)];
    // A table made for this frame's view: nothing collects it meanwhile.
    gmGCDisabler off(machine.GetGC());
    gmTableObject* table = machine.AllocTableObject();
    // The name strings made here are covered by the disabler too: it lives until the function
    // returns, which is after DisplayTable has walked the table.
    auto set = [&](const char* name, const gmVariable& value) {
        table->Set(&machine, gmVariable::String(machine.AllocStringObject(name)), value);
    };
    set("[globals]", gmVariable::Table(machine.GetGlobals()));
    // "this" lies two slots below the frame's base: a base of 5 reads slot 3. With a base under 2
    // the index would fall before the start of the stack.
    if (frame.m_base >= 2) set("[this]", thread->m_stack[frame.m_base - 2]);
    if (frame.m_function) {
        const gmFunctionDebug* debug = frame.m_function->GetDebug();
        const int32_t slots = frame.m_function->GetFrameSlots();
        // Stops at the thread's top as well as at the frame's size, so slots above the live stack
        // are not read. With base 10, four slots and top 12, only slots 10 and 11 are listed.
        for (int32_t i = 0; i < slots && frame.m_base + i < thread->m_top; ++i) {
            const bool named = debug && static_cast<size_t>(i) < debug->m_localNames.size();
            set(named ? debug->m_localNames[static_cast<size_t>(i)].c_str() : "__unknown",
                thread->m_stack[frame.m_base + i]);
        }
    }
    gui.DisplayTable(&machine, table, w.variables, 0, debugger.m_showFunctions);
}

void DrawThreadView(ScriptDebugger& debugger, bool pausePressed, int32_t width, int32_t height) {
    gmMachine& machine = debugger.Machine();
    Imgui& gui = *g_imgui;
    debugger.CheckHeld();
    gmThread* thread = debugger.HeldThread();
    // The held thread is asked for after CheckHeld, and leaving here is fine for the GUI because
    // no window has been begun yet.
    if (!thread) return;
    const int state = thread->GetState();
    const bool failed = state == GM_THREAD_EXCEPTION;
    char title[96];
    std::snprintf(title, sizeof title, "Thread %d (%s)", thread->GetId(), ScriptDebugger::StateName(state));
    const int32_t w = static_cast<int32_t>(width * 0.47f);
    gui.Begin(title, width - w - 20, static_cast<int32_t>(height * 0.6f) + 20, w,
              static_cast<int32_t>(height * 0.6f));
    // A thread stopped by an error cannot be resumed from here: it gets no continue or step
    // buttons, only Kill Thread.
    if (!failed) {
        // The button has to stay on the left of the "or": with pausePressed first, a pressed key
        // would skip the Button call and the button would be missing for that frame.
        const bool go = Clicked(gui.Button("Continue", 3)) || pausePressed;
        gui.SameLine();
        const bool into = Clicked(gui.Button("Step Into", 3));
        gui.SameLine();
        const bool over = Clicked(gui.Button("Step Over", 3));
        gui.SameLine();
        const bool out = Clicked(gui.Button("Step Out", 3));
        gui.SameLine();
        gui.Print(" _ ");
        gui.SameLine();
        // The clicks are acted on only when the whole row has been laid out, so the buttons are
        // drawn the same whichever was pressed.
        if (go) debugger.Continue();
        if (into) debugger.StepInto();
        if (over) debugger.StepOver();
        if (out) debugger.StepOut();
    }
    if (Clicked(gui.Button("Kill Thread", 3))) {
        // The thread pointer must not be used after this call, so the rest of the window is
        // skipped. End is still needed to match Begin.
        debugger.KillHeld();
        gui.End();
        return;
    }

    std::vector<gmDebugFrame> frames;
    gmDebugFrames(thread, &frames);
    gui.Header("Call Stack");
    for (size_t i = 0; i < frames.size(); ++i) {
        const gmDebugFrame& f = frames[i];
        // Frames without a function object get no button but still count in i, so the number in a
        // label and the index given to SelectFrame match the frames vector.
        if (!f.m_function) continue;
        const gmFunctionDebug* debug = f.m_function->GetDebug();
        const char* name = f.m_function->GetDebugName() ? f.m_function->GetDebugName() : "__unknown";
        char label[400];
        std::snprintf(label, sizeof label, "%s[%d] %s() - %s (%d)",
                      static_cast<int32_t>(i) == debugger.m_frameIndex ? ">> " : "", static_cast<int>(i), name,
                      debug ? FileNameOf(machine, debug->m_sourceId) : "unknown", f.m_line);
        if (Clicked(gui.Button(label, 3))) debugger.SelectFrame(static_cast<int32_t>(i));
    }

    DrawVariables(debugger, thread, frames);

    gui.Header("Thread Info");
    // Machine times are in milliseconds: a start of 2500 and a machine time of 10000 show as 2.50
    // and a running time of 7.50 seconds.
    const double start = thread->GetStartTime() / 1000.0;
    const double now = machine.GetTime() / 1000.0;
    char info[256];
    std::snprintf(info, sizeof info,
                  "Group Id: %d\nStart Time: %.2f secs\nRunning Time: %.2f secs\nMachine Time: %.2f secs\n"
                  "System Memory Used: %d bytes",
                  thread->GetGroup(), start, now - start, now, ScriptDebugger::StackBytes(thread));
    gui.PrintLines(info);
    gui.End();
}

void DrawThreadsViewer(ScriptDebugger& debugger, int32_t width, int32_t height) {
    gmMachine& machine = debugger.Machine();
    Imgui& gui = *g_imgui;
    const int32_t w = static_cast<int32_t>(width * 0.25f);
    gui.Begin("Threads Viewer", width - w - 20, height - 20, w, static_cast<int32_t>(height * 0.3f));
    // The threads are collected first and drawn afterwards, so no GUI call runs inside the
    // machine's own walk over them.
    std::vector<gmThread*> threads;
    machine.VisitThreads(
        [](gmThread* t, void* user) {
            static_cast<std::vector<gmThread*>*>(user)->push_back(t);
            return true;
        },
        &threads);
    int32_t picked = 0;
    for (gmThread* t : threads) {
        // Threads stopped by an error are left out of the list. Of the others, running ones become
        // buttons and the rest plain text.
        if (t->GetState() == GM_THREAD_EXCEPTION) continue;
        char line[160];
        std::snprintf(line, sizeof line, "Thread %d (%d) - %s (%.2f secs, %d bytes)", t->GetId(), t->GetGroup(),
                      ScriptDebugger::StateName(t->GetState()),
                      (machine.GetTime() - t->GetStartTime()) / 1000.0, ScriptDebugger::StackBytes(t));
        if (t->GetState() == GM_THREAD_RUNNING) {
            if (Clicked(gui.Button(line, 3))) picked = t->GetId();
        } else {
            gui.Print(line);
        }
    }
    gui.End();
    // Selection waits until the list and the window are finished, so the thread pointers are no
    // longer in use when the debugger changes state. A picked id of 0 means no click, and the
    // thread already stopped needs no switch.
    if (picked != 0 && picked != debugger.m_stoppedThread) debugger.SelectThread(picked);
}

}  // namespace

void GrabDebuggerBackdrop() {
    if (!g_window || !g_renderer) return;
    const int32_t width = g_window->m_width;
    const int32_t height = g_window->m_height;
    DebuggerWindows& w = Windows();
    // The texture is kept from one session to the next and made again only when the window's size
    // has changed, so the upload at the end always covers it exactly.
    if (!w.backdrop || w.backdrop->m_width != width || w.backdrop->m_height != height)
        w.backdrop = Texture::CreateEmpty(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    if (!w.backdrop || w.backdrop->m_glId == 0) return;
    // Four bytes per pixel, multiplied as size_t so that the product is not formed in 32-bit int:
    // 1280 x 720 takes 3,686,400 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Rows are written without padding, as the buffer's size assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Some drivers (Mesa's software rasteriser under X) give a black front
    // buffer; there the back buffer still holds the last frame, as nothing
    // of this one is drawn yet.
    bool black = true;
    // Ends at the first pixel with any colour, so a normal picture costs only a few steps. Alpha
    // is ignored, since a black buffer may still be opaque.
    for (size_t i = 0; black && i < pixels.size(); i += 4) black = (pixels[i] | pixels[i + 1] | pixels[i + 2]) == 0;
    if (black) {
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Back to the usual read buffer of a double-buffered context, so later reads do not come from
    // the front.
    glReadBuffer(GL_BACK);
    w.backdrop->UpdateSubImage(pixels.data(), width, height, 0, 0);
}

void DrawDebuggerWindows(ScriptDebugger& debugger, bool pausePressed) {
    // The drawing helpers above use the GUI, window and renderer without testing them; this is
    // their guard.
    if (!debugger.IsHolding() || !g_imgui || !g_window || !g_renderer) return;
    const int32_t width = g_window->m_width;
    const int32_t height = g_window->m_height;
    DrawBackdrop(debugger, static_cast<float>(width), static_cast<float>(height));
    DrawSourceView(debugger, width, height);
    DrawThreadView(debugger, pausePressed, width, height);
    if (debugger.IsHolding()) DrawThreadsViewer(debugger, width, height);
}

// Also drops the open rows and the generation seen. Calling it twice, or before anything was
// drawn, does nothing, as deleting null is allowed.
void ReleaseDebuggerWindows() {
    delete g_windows;
    g_windows = nullptr;
}

}  // namespace velm
