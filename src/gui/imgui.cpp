#include "gui/imgui.h"

#include <algorithm>
#include <cstring>

#include "core/clock.h"
#include "gui/gui_draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/gl.h"
#include "render/immediate.h"
#include "render/renderer.h"

namespace velm {

Imgui* g_imgui = nullptr;

namespace {

constexpr const char* kFontPath = "common/img/font/droid_6x13.png";
// A window not begun for this many frames is forgotten.
constexpr int32_t kForgetAfterFrames = 10000;

const GuiStyle& S = kGuiStyle;

int32_t ScreenWidth() {
    return g_window ? g_window->m_width : 0;
}
int32_t ScreenHeight() {
    return g_window ? g_window->m_height : 0;
}

int32_t TextWidth(const char* text) {
    return S.charWidth * static_cast<int32_t>(std::strlen(text));
}

}  // namespace

Imgui::Imgui() {
    ClipToScreen();
    m_camera.InitScreenSpace(static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight()));
    m_font.Load(kFontPath, S.charWidth, S.charHeight);
    m_clock = [] { return static_cast<double>(CounterTicks()) / static_cast<double>(CounterFrequency()); };
}

// ------------------------------------------------------------------ machinery

bool Imgui::MousePressed() const {
    return g_input && g_input->DidMouseJustGoDown(1);
}
bool Imgui::MouseReleased() const {
    return g_input && g_input->DidMouseJustGoUp(1);
}
int32_t Imgui::MouseX() const {
    return g_input ? g_input->m_mouseX : 0;
}
int32_t Imgui::MouseY() const {
    return g_input ? g_input->m_mouseY : 0;
}

bool Imgui::Inert() const {
    return !m_currentWindow || m_currentWindow->m_minimised || m_currentWindow->m_locked;
}

bool Imgui::HitTest(int32_t x, int32_t top, int32_t w, int32_t h) const {
    if (m_currentWindow && m_currentWindow->m_locked) return false;
    const int32_t mx = MouseX() + m_scrollOffsetX;
    const int32_t my = MouseY() + m_scrollOffsetY;
    if (mx < x || mx > x + w || my < top - h || my > top) return false;
    const int32_t clipX = m_clipX + m_scrollOffsetX;
    const int32_t clipTop = m_clipTop + m_scrollOffsetY;
    return mx >= clipX && mx <= clipX + m_clipWidth && my >= clipTop - m_clipHeight && my <= clipTop;
}

bool Imgui::IsActive(int32_t id) const {
    return m_currentWindow && m_currentWindow.Get() == m_activeWindow.Get() && m_activeId == id;
}

void Imgui::Advance(int32_t w, int32_t h) {
    m_sameLineX = m_cursorX + w + S.itemSpacing;
    m_sameLineY = m_cursorY;
    m_cursorX += w;
    m_cursorY -= h;
    if (GuiWindow* win = m_currentWindow.Get()) {
        win->m_contentWidth = std::max(win->m_contentWidth, m_cursorX - win->m_x);
        win->m_contentHeight = std::max(win->m_contentHeight, win->m_y - m_cursorY);
    }
}

void Imgui::NewLine() {
    const int32_t left = m_currentWindow ? m_currentWindow->m_x : 0;
    m_cursorX = left + S.tabWidth * m_tab + S.margin;
}

void Imgui::DrawText(const char* text, int32_t x, int32_t y, float alpha) {
    gui::SetColor(S.text, alpha);
    m_font.Print(text, static_cast<float>(x), static_cast<float>(y));
}

StrongHandle<GuiWindow> Imgui::FindOrCreateWindow(const std::string& name) {
    auto it = m_windows.find(name);
    if (it != m_windows.end()) return it->second;
    StrongHandle<GuiWindow> window(new GuiWindow());
    m_windows.emplace(name, window);
    return window;
}

void Imgui::ActivateWindow(GuiWindow* window) {
    if (!window) {
        m_activeWindow.Reset();
        m_idCounter = 0;
        return;
    }
    if (window != m_activeWindow.Get()) m_activeId = -1;
    m_activeWindow = window;
}

void Imgui::ClipToScreen() {
    m_clipX = 0;
    m_clipTop = ScreenHeight();
    m_clipWidth = ScreenWidth();
    m_clipHeight = ScreenHeight();
    m_scrollOffsetX = 0;
    m_scrollOffsetY = 0;
}

// -------------------------------------------------------------------- windows

void Imgui::Begin(const std::string& name, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Windows do not nest: an open one is closed first.
    if (m_currentWindow) End();

    const int32_t titleId = NextId();

    m_camera.Begin();
    g_renderer->BeginDefaultShader();
    g_renderer->SetEnabled(GL_BLEND, true);
    g_renderer->SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g_renderer->SetEnabled(GL_DEPTH_TEST, false);
    g_renderer->SetEnabled(GL_LINE_SMOOTH, false);
    g_renderer->SetEnabled(GL_CULL_FACE, false);
    g_renderer->SetLineWidth(1.0f);
    g_renderer->SetViewport(0, 0, ScreenWidth(), ScreenHeight());

    StrongHandle<GuiWindow> handle = FindOrCreateWindow(name);
    GuiWindow& w = *handle;
    w.m_framesSinceBegin = 0;
    m_currentWindow = handle;
    m_currentName = name;
    m_tab = 0;

    if (w.m_isNew) {
        w.m_autoSize = width == -1 && height == -1;
        w.m_width = w.m_autoSize ? 0 : width;
        w.m_height = w.m_autoSize ? 0 : height;
        w.m_x = x;
        w.m_y = y;
    }

    // Dragging by the title bar.
    if (IsActive(titleId)) {
        if (MouseReleased()) {
            m_activeId = -1;
        } else {
            w.m_x = MouseX() + m_scrollOffsetX - m_grabX;
            w.m_y = MouseY() + m_scrollOffsetY - m_grabY;
        }
    }

    WindowBody(w);
    TitleBar(w, titleId, name);
    if (!w.m_autoSize) {
        HorizontalScrollbar(w);
        VerticalScrollbar(w);
        ResizeHandle(w);
    }

    g_renderer->SetEnabled(GL_SCISSOR_TEST, true);
    g_renderer->SetScissor(w.m_x, w.m_y - w.m_height, std::max(w.m_width - 1, 0),
                           std::max(w.m_height - S.titleHeight - 1, 0));

    // Scrolling uses the content extents of the previous frame.
    MatrixMode(GL_MODELVIEW);
    MatrixPush();
    const int32_t sx = static_cast<int32_t>(static_cast<float>(w.m_width - w.m_contentWidth) * w.m_scrollX);
    const int32_t sy = static_cast<int32_t>(static_cast<float>(w.m_contentHeight - w.m_height) * w.m_scrollY);
    m_scrollOffsetX = -sx;
    m_scrollOffsetY = -sy;
    MatrixTranslate(static_cast<float>(sx), static_cast<float>(sy), 0.0f);

    m_clipX = w.m_x;
    m_clipTop = w.m_y - S.titleHeight;
    m_clipWidth = w.m_width;
    m_clipHeight = w.m_height - S.titleHeight;

    w.m_contentWidth = 0;
    w.m_contentHeight = 0;
    Advance(0, S.margin);
    NewLine();
}

void Imgui::End() {
    if (!m_currentWindow) return;
    ClipToScreen();
    MatrixMode(GL_MODELVIEW);
    MatrixPop();
    g_renderer->SetEnabled(GL_SCISSOR_TEST, false);
    g_renderer->EndDefaultShader();
    m_camera.End();

    GuiWindow& w = *m_currentWindow;
    w.m_isNew = false;
    w.m_contentWidth = std::max(w.m_contentWidth, w.m_titleMinWidth) + S.margin;
    w.m_contentHeight += 2;
    if (w.m_autoSize) {
        w.m_width = w.m_contentWidth;
        w.m_height = w.m_contentHeight;
    }
    m_currentWindow.Reset();
    m_idCounter = 0;
    m_currentName.clear();
}

void Imgui::WindowBody(GuiWindow& w) {
    float alpha = S.bodyAlpha;
    const int32_t h = w.m_minimised ? S.titleHeight : w.m_height;
    if (HitTest(w.m_x, w.m_y, w.m_width, h)) {
        alpha = S.bodyHoverAlpha;
        bool activated = false;
        if (MousePressed()) {
            // A press where this window lies under the active one leaves the
            // active window as it is.
            GuiWindow* active = m_activeWindow.Get();
            if (!active || active->m_framesSinceBegin > 1 ||
                !HitTest(active->m_x, active->m_y, active->m_width, active->m_height)) {
                ActivateWindow(&w);
                activated = true;
            }
        }
        if (!activated && &w == m_activeWindow.Get() && !w.m_autoSize && g_input) {
            const float d = static_cast<float>(S.wheelStep) / static_cast<float>(std::max(w.m_contentHeight, 1));
            if (g_input->m_wheelDown)
                w.m_scrollY = std::min(w.m_scrollY + d, 1.0f);
            else if (g_input->m_wheelUp)
                w.m_scrollY = std::max(w.m_scrollY - d, 0.0f);
        }
    }
    if (&w == m_activeWindow.Get()) alpha = S.bodyActiveAlpha;
    if (!w.m_minimised && !w.m_locked) gui::FillRect(w.m_x, w.m_y, w.m_width, w.m_height, S.windowBg, alpha);
}

void Imgui::TitleBar(GuiWindow& w, int32_t id, const std::string& name) {
    const bool active = &w == m_activeWindow.Get();
    gui::FillRect(w.m_x, w.m_y, w.m_width, S.titleHeight, active ? S.titleActive : S.titleInactive,
                  active ? S.titleActiveAlpha : S.titleInactiveAlpha);
    DrawText(name.c_str(), w.m_x + S.margin, w.m_y - S.margin, active ? 1.0f : 0.6f);

    m_cursorX = w.m_x + w.m_width - 14;
    m_cursorY = w.m_y - 3;
    w.m_titleMinWidth = S.charWidth * static_cast<int32_t>(name.size()) + 22;

    // The minimise button works while the window is minimised too.
    const bool minimised = w.m_minimised;
    w.m_minimised = false;
    const int32_t state = Button(minimised ? "+" : "-", S.buttonPadding);
    w.m_minimised = state == kClicked ? !minimised : minimised;
    if (state != kIdle) return;

    if (HitTest(w.m_x, w.m_y, w.m_width, S.titleHeight) && MousePressed() && active) {
        if (g_input && g_input->m_doubleClicked) w.m_minimised = !w.m_minimised;
        m_activeId = id;
        m_grabX = MouseX() + m_scrollOffsetX - w.m_x;
        m_grabY = MouseY() + m_scrollOffsetY - w.m_y;
    }
}

void Imgui::HorizontalScrollbar(GuiWindow& w) {
    if (w.m_minimised || w.m_locked) return;
    const int32_t W = w.m_width - 1;
    const float ratio = static_cast<float>(W) / static_cast<float>(std::max(w.m_contentWidth, 1));
    if (ratio >= 1.0f) {
        w.m_scrollX = 0.0f;
        return;
    }
    if (&w != m_activeWindow.Get()) return;

    const int32_t x0 = w.m_x + 1;
    const int32_t top = w.m_y - w.m_height;
    const int32_t size = S.scrollbarSize;
    const int32_t B = static_cast<int32_t>(static_cast<float>(W) * ratio);
    const int32_t t = static_cast<int32_t>(static_cast<float>(x0) + static_cast<float>(W - B) * w.m_scrollX);
    const int32_t mx = MouseX() + m_scrollOffsetX;

    GuiColor track = S.track;
    if (HitTest(x0, top, W, size)) {
        track = S.trackHover;
        if (MousePressed()) {
            m_activeId = kHScrollbarId;
            // A press on the bare track centres the thumb on the mouse.
            m_grabX = HitTest(t, top, B, size) ? mx - t : B / 2;
        }
    }
    GuiColor thumb = S.knob;
    if (IsActive(kHScrollbarId)) {
        thumb = S.knobDragged;
        if (MouseReleased()) {
            m_activeId = -1;
        } else {
            const float f = static_cast<float>(mx - m_grabX - x0) / static_cast<float>(W - B);
            w.m_scrollX = std::clamp(f, 0.0f, 1.0f);
        }
    }
    gui::FillRect(x0, top, W, size, track);
    gui::OutlineRect(x0, top, W, size, S.trackOutline);
    gui::FillRect(t, top, B, size, thumb);
    gui::OutlineRect(t, top, B, size, S.outline);
}

void Imgui::VerticalScrollbar(GuiWindow& w) {
    if (w.m_minimised || w.m_locked) return;
    const int32_t b = w.m_height - S.titleHeight;
    const int32_t divisor = w.m_contentHeight < S.titleHeight + 1 ? 1 : w.m_contentHeight - S.titleHeight;
    const float ratio = static_cast<float>(b) / static_cast<float>(divisor);
    if (ratio >= 1.0f) {
        w.m_scrollY = 0.0f;
        return;
    }
    if (&w != m_activeWindow.Get()) return;

    const int32_t x0 = w.m_x + w.m_width;
    const int32_t T = w.m_y - S.titleHeight;
    const int32_t size = S.scrollbarSize;
    const int32_t B = static_cast<int32_t>(static_cast<float>(b) * ratio);
    const int32_t o = static_cast<int32_t>(static_cast<float>(T) + static_cast<float>(B - b) * w.m_scrollY);
    const int32_t my = MouseY() + m_scrollOffsetY;

    GuiColor track = S.track;
    if (HitTest(x0, T, size, b)) {
        track = S.trackHover;
        if (MousePressed()) {
            m_activeId = kVScrollbarId;
            m_grabY = HitTest(x0, o, size, B) ? o - my : B / 2;
        }
    }
    GuiColor thumb = S.knob;
    if (IsActive(kVScrollbarId)) {
        thumb = S.knobDragged;
        if (MouseReleased()) {
            m_activeId = -1;
        } else {
            const float f = static_cast<float>(my - T + m_grabY) / static_cast<float>(B - b);
            w.m_scrollY = std::clamp(f, 0.0f, 1.0f);
        }
    }
    gui::FillRect(x0, T, size, b, track);
    gui::OutlineRect(x0, T, size, b, S.trackOutline);
    gui::FillRect(x0, o, size, B, thumb);
    gui::OutlineRect(x0, o, size, B, S.outline);
}

void Imgui::ResizeHandle(GuiWindow& w) {
    if (&w != m_activeWindow.Get() || w.m_minimised || w.m_locked) return;
    const int32_t cx = w.m_x + w.m_width;
    const int32_t cy = w.m_y - w.m_height;
    const int32_t size = S.resizeHandleSize;
    const int32_t mx = MouseX() + m_scrollOffsetX;
    const int32_t my = MouseY() + m_scrollOffsetY;

    GuiColor colour = S.knob;
    if (HitTest(cx, cy, size, size)) {
        colour = S.buttonHover;
        if (MousePressed()) {
            m_activeId = kResizeHandleId;
            m_resizeGrabX = mx - cx;
            m_resizeGrabY = my - cy;
        }
    }
    const bool dragging = IsActive(kResizeHandleId);
    if (dragging) {
        colour = S.buttonHeld;
        if (MouseReleased()) {
            m_activeId = -1;
        } else {
            w.m_width = std::max(mx - w.m_x - m_resizeGrabX, w.m_titleMinWidth + 12);
            w.m_height = std::max(w.m_y + m_resizeGrabY - my, S.minWindowHeight);
        }
    }
    gui::FillRect(cx, cy, size, size, colour);
    gui::OutlineRect(cx, cy, size, size, S.outline);
    gui::Line(static_cast<float>(cx + 2), static_cast<float>(cy - 10), static_cast<float>(cx + 10),
              static_cast<float>(cy - 2), S.text, dragging ? 0.85f : 0.5f);
}

// --------------------------------------------------------------------- layout

void Imgui::Print(const char* text) {
    if (!text || Inert()) return;
    DrawText(text, m_cursorX, m_cursorY);
    Advance(TextWidth(text), S.lineHeight);
    NewLine();
}

void Imgui::PrintLines(const char* text) {
    if (!text || Inert()) return;
    constexpr size_t kMaxLine = 255;
    std::string line;
    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        line.assign(p, std::min(n, kMaxLine));
        Print(line.c_str());
        if (!end) break;
        p = end + 1;
    }
}

void Imgui::SameLine() {
    if (Inert()) return;
    m_cursorX = m_sameLineX;
    m_cursorY = m_sameLineY;
}

void Imgui::Tab() {
    if (Inert()) return;
    m_cursorX += S.tabWidth;
    ++m_tab;
}

void Imgui::Untab() {
    if (Inert() || m_tab <= 0) return;
    m_cursorX -= S.tabWidth;
    --m_tab;
}

void Imgui::Separator() {
    if (Inert()) return;
    const float x0 = static_cast<float>(m_cursorX);
    const float x1 = static_cast<float>(m_cursorX + m_currentWindow->m_width - 12);
    const float y = static_cast<float>(m_cursorY);
    gui::Line(x0, y - 4, x1, y - 4, S.outline, 0.6f);
    gui::Line(x0, y - 5, x1, y - 5, S.separatorLow);
    Advance(1, 13);
    NewLine();
}

void Imgui::Header(const char* text) {
    if (Inert()) return;
    GuiWindow& w = *m_currentWindow;
    m_cursorX = w.m_x;
    m_cursorY -= 7;
    const int32_t y = m_cursorY;
    gui::FillRect(w.m_x, y, w.m_width, 21, S.trackHover, IsWindowActive() ? 1.0f : 0.7f);
    if (text) DrawText(text, w.m_x + S.margin, y - 3);
    gui::OutlineRect(w.m_x, y, w.m_width, 20, S.text, 0.2f);
    Advance(w.m_width - 10, 28);
    NewLine();
}

// ---------------------------------------------------------- window operations

void Imgui::Minimize() {
    if (m_currentWindow && m_currentWindow->m_isNew) m_currentWindow->m_minimised = true;
}

void Imgui::Lock(const std::string& name) {
    StrongHandle<GuiWindow> w = FindOrCreateWindow(name);
    w->m_locked = true;
    if (w.Get() == m_activeWindow.Get()) ActivateWindow(nullptr);
}

void Imgui::Unlock(const std::string& name) {
    FindOrCreateWindow(name)->m_locked = false;
}

bool Imgui::IsWindowActive() const {
    return m_currentWindow && m_currentWindow.Get() == m_activeWindow.Get();
}

void Imgui::SetScrollY(float fraction) {
    if (Inert()) return;
    m_currentWindow->m_scrollY = std::clamp(fraction, 0.0f, 1.0f);
}

void Imgui::FocusWidget(int32_t id) {
    m_activeId = id;
    m_activeWindow = m_currentWindow;
}

void Imgui::EndFrame() {
    // A window a failed script left open must not carry its matrix, scissor
    // and shader bracket into the next frame.
    if (m_currentWindow) End();
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        GuiWindow& w = *it->second;
        if (w.m_framesSinceBegin > 1) {
            if (&w == m_activeWindow.Get()) ActivateWindow(nullptr);
            if (w.m_framesSinceBegin > kForgetAfterFrames) {
                it = m_windows.erase(it);
                continue;
            }
        }
        ++w.m_framesSinceBegin;
        ++it;
    }
}

void Imgui::Reset() {
    ActivateWindow(nullptr);
    m_windows.clear();
}

double Imgui::TextClock() {
    const double seconds = m_clock();
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_clockStart = seconds;
    }
    return seconds - m_clockStart;
}

Imgui* CreateImgui() {
    if (!g_imgui) g_imgui = new Imgui();
    return g_imgui;
}

void DestroyImgui() {
    delete g_imgui;
    g_imgui = nullptr;
}

}  // namespace velm
