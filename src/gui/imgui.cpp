/*
 * Runs the windows of an immediate-mode GUI: callers issue Begin, widgets and End every frame,
 * while position, size, scroll and lock persist in GuiWindow records kept by name. Begin draws the
 * frame, sets the scissor and scroll translation, and places a cursor that layout calls move.
 * Mouse handling goes through HitTest and ItemBehavior, which work with a single active id
 * belonging to the active window. Shapes and text collect in a draw list that must be flushed
 * before the GL state they depend on changes. EndFrame closes a window left open and ages the
 * records.
 */
#include "gui/imgui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/clock.h"
#include "gui/gui_draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/gl.h"
#include "render/immediate.h"
#include "render/renderer.h"

namespace velm {

// Null until CreateImgui and again after DestroyImgui; the script bindings test it and then do
// nothing.
Imgui* g_imgui = nullptr;

namespace {

constexpr const char* kFontPath = "common/img/font/droid_6x13.png";
// A window not begun for this many frames is forgotten.
constexpr int32_t kForgetAfterFrames = 10000;

const GuiStyle& S = kGuiStyle;

// Zero without a window, which shrinks the screen clip to a point instead of failing.
int32_t ScreenWidth() {
    return g_window ? g_window->m_width : 0;
}
int32_t ScreenHeight() {
    return g_window ? g_window->m_height : 0;
}

// Counts bytes at a fixed advance, so "Demo" is 4 * 6 = 24 pixels wide; the text must not be null.
int32_t TextWidth(const char* text) {
    return S.charWidth * static_cast<int32_t>(std::strlen(text));
}

}  // namespace

Imgui::Imgui() {
    ClipToScreen();
    m_camera.InitScreenSpace(static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight()));
    m_font.Load(kFontPath, S.charWidth, S.charHeight);
    m_drawList.SetFont(&m_font);
    // An infinite range cuts no text; Begin narrows it once there are matrices to measure.
    SetTextRange(-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    m_clock = [] { return static_cast<double>(CounterTicks()) / static_cast<double>(CounterFrequency()); };
}

// ------------------------------------------------------------------ machinery

GuiInput ReadGuiInput(const Input* input) {
    GuiInput in;
    // Without an input device the frame runs on a default GuiInput.
    if (!input) return in;
    in.mouseX = input->m_mouseX;
    in.mouseY = input->m_mouseY;
    in.mouseDown = input->IsMouseDown(1);
    in.mousePressed = input->DidMouseJustGoDown(1);
    in.mouseReleased = input->DidMouseJustGoUp(1);
    in.doubleClicked = input->m_doubleClicked;
    in.wheelUp = input->m_wheelUp;
    in.wheelDown = input->m_wheelDown;
    in.typedChar = input->m_typedChar;
    // The order here decides which index of keyDown and keyPressed a key gets, so it must agree
    // with the indices used by readers of those arrays.
    static const char* const kKeyNames[kGuiKeyCount] = {"LEFT", "RIGHT", "DELETE", "BACKSPACE", "HOME", "END"};
    for (int32_t k = 0; k < kGuiKeyCount; ++k) {
        in.keyDown[k] = input->IsKeyDown(kKeyNames[k]);
        in.keyPressed[k] = input->DidKeyJustGoDown(kKeyNames[k]);
    }
    return in;
}

void Imgui::BeginFrame() {
    BeginFrame(ReadGuiInput(g_input));
}

void Imgui::BeginFrame(const GuiInput& input) {
    m_io = input;
    // Keeps Begin from reading the input again, so all windows of a frame see the same snapshot;
    // EndFrame clears it.
    m_frameInputTaken = true;
}

bool Imgui::MousePressed() const {
    return m_io.mousePressed;
}
bool Imgui::MouseReleased() const {
    return m_io.mouseReleased;
}
int32_t Imgui::MouseX() const {
    return m_io.mouseX;
}
int32_t Imgui::MouseY() const {
    return m_io.mouseY;
}

// Layout calls return early on this, so in a minimised or locked window they neither draw nor move
// the cursor or grow the content.
bool Imgui::Inert() const {
    return !m_currentWindow || m_currentWindow->m_minimised || m_currentWindow->m_locked;
}

// Edges are inclusive: x = 100 with w = 10 accepts 100 to 110. The mouse is shifted by the scroll
// offset into content coordinates, and the clip rectangle, stored in screen coordinates, gets the
// same shift, so an item scrolled out of view cannot be hit.
bool Imgui::HitTest(int32_t x, int32_t top, int32_t w, int32_t h) const {
    if (m_currentWindow && m_currentWindow->m_locked) return false;
    const int32_t mx = MouseX() + m_scrollOffsetX;
    const int32_t my = MouseY() + m_scrollOffsetY;
    if (mx < x || mx > x + w || my < top - h || my > top) return false;
    const int32_t clipX = m_clipX + m_scrollOffsetX;
    const int32_t clipTop = m_clipTop + m_scrollOffsetY;
    return mx >= clipX && mx <= clipX + m_clipWidth && my >= clipTop - m_clipHeight && my <= clipTop;
}

// Ids restart with every window, so an id alone is ambiguous; the current window must also be the
// active one.
bool Imgui::IsActive(int32_t id) const {
    return m_currentWindow && m_currentWindow.Get() == m_activeWindow.Get() && m_activeId == id;
}

ItemResult Imgui::ItemBehavior(int32_t id, const GuiRect& rect, uint32_t flags) {
    return ItemBehavior(id, HitTest(rect), flags);
}

// A press over the item takes the hold, and the release ends it wherever the mouse is, but counts
// as a click only over the item. With kItemStaysActive the release leaves the item active. Unless
// kItemAnyWindow is given, the window must already be active for a press to count.
ItemResult Imgui::ItemBehavior(int32_t id, bool hovered, uint32_t flags) {
    ItemResult r;
    r.hovered = hovered;
    // A press and a release never fall in one frame.
    if (hovered && MousePressed() && ((flags & kItemAnyWindow) || IsWindowActive())) {
        SetActive(id);
        r.pressed = true;
    } else if (MouseReleased() && IsActive(id) && !(flags & kItemStaysActive)) {
        ClearActive();
        r.released = true;
        r.clicked = hovered;
    }
    r.held = IsActive(id);
    return r;
}

void Imgui::Advance(int32_t w, int32_t h) {
    // The SameLine position is saved before the cursor moves. From (106, 470), an item of 30 by 16
    // saves (140, 470) and leaves the cursor at (136, 454).
    m_sameLineX = m_cursorX + w + S.itemSpacing;
    m_sameLineY = m_cursorY;
    m_cursorX += w;
    m_cursorY -= h;
    if (GuiWindow* win = m_currentWindow.Get()) {
        // Extents are measured from the window's top-left corner, title bar included. The width is
        // read from the moved cursor, so NewLine has to come after Advance.
        win->m_contentWidth = std::max(win->m_contentWidth, m_cursorX - win->m_x);
        win->m_contentHeight = std::max(win->m_contentHeight, win->m_y - m_cursorY);
    }
}

void Imgui::NewLine() {
    const int32_t left = m_currentWindow ? m_currentWindow->m_x : 0;
    // Resets x alone, since Advance has already moved y. At two tabs in a window at 500 this gives
    // 500 + 24 + 6 = 530.
    m_cursorX = left + S.tabWidth * m_tab + S.margin;
}

void Imgui::DrawText(const char* text, int32_t x, int32_t y, float alpha) {
    gui::SetColor(m_drawList, S.text, alpha);
    m_drawList.Text(text, std::strlen(text), static_cast<float>(x), static_cast<float>(y), m_textLeft, m_textRight);
}

void Imgui::SetTextRange(float left, float right) {
    m_textLeft = left;
    m_textRight = right;
}

void Imgui::MeasureTextRange() {
    const float inf = std::numeric_limits<float>::infinity();
    // Set first so that the early return below leaves text uncut rather than keeping an old range.
    SetTextRange(-inf, inf);
    // Clip x and w of a point (x, y, 0, 1) through projection and modelview
    // (column-major); only when x alone decides its side of the volume.
    float p[16], m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // One element of projection times modelview, computed on demand because just a few are needed.
    auto c = [&](int row, int col) {
        return p[row] * m[col * 4] + p[4 + row] * m[col * 4 + 1] + p[8 + row] * m[col * 4 + 2] +
               p[12 + row] * m[col * 4 + 3];
    };
    const float xx = c(0, 0), xy = c(0, 1), xw = c(0, 3);
    const float wx = c(3, 0), wy = c(3, 1), ww = c(3, 3);
    if (xy != 0.0f || wx != 0.0f || wy != 0.0f || !(ww > 0.0f) || !(xx != 0.0f) || !std::isfinite(xw)) return;
    // Solves -ww <= xx * x + xw <= ww for x. An 800 pixel wide screen projection has xx = 0.0025,
    // xw = -1 and ww = 1, giving 0 to 800; the margin of 12 + 0.8 widens that to -12.8 to 812.8. A
    // negative xx mirrors the axis, hence the swap.
    float left = (-ww - xw) / xx, right = (ww - xw) / xx;
    if (left > right) std::swap(left, right);
    // Wide of the edges by more than a glyph: rounding never cuts a visible one.
    const float margin = 2.0f * static_cast<float>(S.charWidth) + std::fabs(right - left) * 1e-3f;
    if (std::isfinite(left) && std::isfinite(right)) SetTextRange(left - margin, right + margin);
}

// Lock and Unlock come here too, so a record can exist before the window's first Begin.
StrongHandle<GuiWindow> Imgui::FindOrCreateWindow(const std::string& name) {
    auto it = m_windows.find(name);
    if (it != m_windows.end()) return it->second;
    StrongHandle<GuiWindow> window(new GuiWindow());
    m_windows.emplace(name, window);
    return window;
}

void Imgui::ActivateWindow(GuiWindow* window) {
    if (!window) {
        // With no active window IsActive fails for every item, so a hold in progress ends here.
        m_activeWindow.Reset();
        m_idCounter = 0;
        return;
    }
    // The active id belongs to the old window; kept, it would make the item with the same number
    // in the new window look held.
    if (window != m_activeWindow.Get()) ClearActive();
    m_activeWindow = window;
}

void Imgui::ClipToScreen() {
    m_clipX = 0;
    // With y pointing up, the top edge of the screen is its height.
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
    if (!m_frameInputTaken) BeginFrame();

    // Taken before any other item of the window, so the title bar has the same id each frame and a
    // drag begun in an earlier frame is recognised.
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
    // Reads the GL matrices, so it has to follow m_camera.Begin().
    MeasureTextRange();

    StrongHandle<GuiWindow> handle = FindOrCreateWindow(name);
    GuiWindow& w = *handle;
    w.m_framesSinceBegin = 0;
    m_currentWindow = handle;
    m_currentName = name;
    m_tab = 0;

    // The geometry arguments count until the first End clears m_isNew; afterwards the stored
    // values win. An auto-sized window starts at 0 by 0 and gets its size from its content in End.
    if (w.m_isNew) {
        w.m_autoSize = width == -1 && height == -1;
        w.m_width = w.m_autoSize ? 0 : width;
        w.m_height = w.m_autoSize ? 0 : height;
        w.m_x = x;
        w.m_y = y;
    }

    // Dragging by the title bar moves the window before anything of it is
    // drawn; the title bar's item takes and ends the hold further down.
    if (IsActive(titleId) && !MouseReleased()) {
        // TitleBar stored the distance from window corner to mouse at the press. Pressed at 520 on
        // a window at 500 it is 20, so a mouse at 560 puts the window at 540.
        w.m_x = MouseX() + m_scrollOffsetX - m_grabX;
        w.m_y = MouseY() + m_scrollOffsetY - m_grabY;
    }

    // Must run before the frame's items: it can activate the window, which clears the active id,
    // and items need an active window to accept a press. In this order one press both activates
    // the window and grabs its title bar.
    WindowBody(w);
    TitleBar(w, titleId, name);
    if (!w.m_autoSize) {
        Scrollbar(w, Axis::Horizontal);
        Scrollbar(w, Axis::Vertical);
        ResizeHandle(w);
    }

    // The frame is drawn outside the scissor and the scroll translation.
    FlushDrawing();
    g_renderer->SetEnabled(GL_SCISSOR_TEST, true);
    // Clamped at zero because GL rejects a negative scissor size, which a window still 0 wide
    // would give.
    g_renderer->SetScissor(w.m_x, w.m_y - w.m_height, std::max(w.m_width - 1, 0),
                           std::max(w.m_height - S.titleHeight - 1, 0));

    // Scrolling uses the content extents of the previous frame.
    MatrixMode(GL_MODELVIEW);
    MatrixPush();
    // With width 300, content 500 and scroll 0.5, sx is -100 and content moves left. The offset is
    // the opposite, +100, so a mouse at 50 is tested against content at 150. Vertically a positive
    // sy moves content up.
    const int32_t sx = static_cast<int32_t>(static_cast<float>(w.m_width - w.m_contentWidth) * w.m_scrollX);
    const int32_t sy = static_cast<int32_t>(static_cast<float>(w.m_contentHeight - w.m_height) * w.m_scrollY);
    m_scrollOffsetX = -sx;
    m_scrollOffsetY = -sy;
    MatrixTranslate(static_cast<float>(sx), static_cast<float>(sy), 0.0f);
    // The range was measured before the translation, so it is shifted back into content
    // coordinates.
    SetTextRange(m_textLeft - static_cast<float>(sx), m_textRight - static_cast<float>(sx));

    m_clipX = w.m_x;
    // Starting below the title bar keeps items scrolled beneath it from taking the mouse.
    m_clipTop = w.m_y - S.titleHeight;
    m_clipWidth = w.m_width;
    m_clipHeight = w.m_height - S.titleHeight;

    // Cleared after the scroll has used the old extents; Advance builds them up again during this
    // frame.
    w.m_contentWidth = 0;
    w.m_contentHeight = 0;
    Advance(0, S.margin);
    NewLine();
}

void Imgui::End() {
    if (!m_currentWindow) return;
    // Must come while the scissor and scroll translation still apply to the window's items.
    FlushDrawing();
    SetTextRange(-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    ClipToScreen();
    MatrixMode(GL_MODELVIEW);
    MatrixPop();
    g_renderer->SetEnabled(GL_SCISSOR_TEST, false);
    g_renderer->EndDefaultShader();
    m_camera.End();

    GuiWindow& w = *m_currentWindow;
    w.m_isNew = false;
    // The title sets a floor: "Demo" needs 24 + 22 = 46, and the margin makes it 52.
    w.m_contentWidth = std::max(w.m_contentWidth, w.m_titleMinWidth) + S.margin;
    w.m_contentHeight += 2;
    if (w.m_autoSize) {
        // The frame is already drawn, so the new size shows from the next Begin on.
        w.m_width = w.m_contentWidth;
        w.m_height = w.m_contentHeight;
    }
    m_currentWindow.Reset();
    // Restarting the count gives the same sequence of calls the same ids next frame, which the
    // active id relies on.
    m_idCounter = 0;
    m_currentName.clear();
}

void Imgui::WindowBody(GuiWindow& w) {
    float alpha = S.bodyAlpha;
    // Minimised, a window reacts to the mouse over its title bar alone.
    const int32_t h = w.m_minimised ? S.titleHeight : w.m_height;
    if (HitTest(w.m_x, w.m_y, w.m_width, h)) {
        alpha = S.bodyHoverAlpha;
        bool activated = false;
        if (MousePressed()) {
            // A press where this window lies under the active one leaves the
            // active window as it is.
            GuiWindow* active = m_activeWindow.Get();
            // A count above 1 means the active window was not begun in the previous frame, so it
            // no longer shields what lies under it. If w is the active window itself, the hit
            // leaves it active.
            if (!active || active->m_framesSinceBegin > 1 ||
                !HitTest(active->m_x, active->m_y, active->m_width, active->m_height)) {
                ActivateWindow(&w);
                activated = true;
            }
        }
        if (!activated && &w == m_activeWindow.Get() && !w.m_autoSize) {
            // A notch is a fraction of the previous frame's content: 100 / 1000 moves the scroll
            // by 0.1. The floor of 1 avoids dividing by zero.
            const float d = static_cast<float>(S.wheelStep) / static_cast<float>(std::max(w.m_contentHeight, 1));
            if (m_io.wheelDown)
                w.m_scrollY = std::min(w.m_scrollY + d, 1.0f);
            else if (m_io.wheelUp)
                w.m_scrollY = std::max(w.m_scrollY - d, 0.0f);
        }
    }
    if (&w == m_activeWindow.Get()) alpha = S.bodyActiveAlpha;
    if (!w.m_minimised && !w.m_locked)
        gui::FillRect(m_drawList, w.m_x, w.m_y, w.m_width, w.m_height, S.windowBg, alpha);
}

void Imgui::TitleBar(GuiWindow& w, int32_t id, const std::string& name) {
    const bool active = &w == m_activeWindow.Get();
    gui::FillRect(m_drawList, w.m_x, w.m_y, w.m_width, S.titleHeight, active ? S.titleActive : S.titleInactive,
                  active ? S.titleActiveAlpha : S.titleInactiveAlpha);
    DrawText(name.c_str(), w.m_x + S.margin, w.m_y - S.margin, active ? 1.0f : 0.6f);

    // Places the cursor at the top right corner for the Button call below.
    m_cursorX = w.m_x + w.m_width - 14;
    m_cursorY = w.m_y - 3;
    w.m_titleMinWidth = S.charWidth * static_cast<int32_t>(name.size()) + 22;

    // The minimise button works while the window is minimised too.
    const bool minimised = w.m_minimised;
    // A minimised window is Inert, so the flag is lifted around the Button call, then restored or
    // toggled from the saved value.
    w.m_minimised = false;
    const int32_t state = Button(minimised ? "+" : "-", S.buttonPadding);
    w.m_minimised = state == kClicked ? !minimised : minimised;

    // The bar beside the button drags the window; a double click on it
    // toggles the minimised state.
    const bool overBar = state == kIdle && HitTest(w.m_x, w.m_y, w.m_width, S.titleHeight);
    // A press over the minimise button leaves overBar false, so it cannot start a drag as well.
    if (ItemBehavior(id, overBar).pressed) {
        if (m_io.doubleClicked) w.m_minimised = !w.m_minimised;
        m_grabX = MouseX() + m_scrollOffsetX - w.m_x;
        m_grabY = MouseY() + m_scrollOffsetY - w.m_y;
    }
}

// Keeps the scroll as a fraction from 0 to 1. The bars lie outside the window, along its right and
// bottom edges, so they are drawn before Begin turns the scissor on.
void Imgui::Scrollbar(GuiWindow& w, Axis axis) {
    if (w.m_minimised || w.m_locked) return;
    const bool vertical = axis == Axis::Vertical;
    float& scroll = vertical ? w.m_scrollY : w.m_scrollX;
    // The track's length, and the length of content it stands for.
    const int32_t L = vertical ? w.m_height - S.titleHeight : w.m_width - 1;
    int32_t content = std::max(w.m_contentWidth, 1);
    if (vertical) content = w.m_contentHeight < S.titleHeight + 1 ? 1 : w.m_contentHeight - S.titleHeight;
    const float ratio = static_cast<float>(L) / static_cast<float>(content);
    // Content that fits resets the scroll. This precedes the active test so that inactive windows
    // lose a stale scroll too.
    if (ratio >= 1.0f) {
        scroll = 0.0f;
        return;
    }
    if (&w != m_activeWindow.Get()) return;

    // Positions along the bar grow with the scroll: rightwards, or downwards
    // as negated y. `across` is the bar's top, or its left edge.
    const int32_t size = S.scrollbarSize;
    const int32_t across = vertical ? w.m_x + w.m_width : w.m_y - w.m_height;
    const int32_t start = vertical ? -(w.m_y - S.titleHeight) : w.m_x + 1;
    // The thumb is to the track as the track is to the content: L = 200 and content = 400 give B =
    // 100, and a scroll of 0.5 starts the thumb 50 past the start.
    const int32_t B = static_cast<int32_t>(static_cast<float>(L) * ratio);
    const int32_t thumbStart = static_cast<int32_t>(static_cast<float>(start) + static_cast<float>(L - B) * scroll);
    const int32_t mouse = vertical ? -(MouseY() + m_scrollOffsetY) : MouseX() + m_scrollOffsetX;
    auto span = [&](int32_t from, int32_t length) {
        return vertical ? GuiRect{across, -from, size, length} : GuiRect{from, across, length, size};
    };
    const GuiRect trackRect = span(start, L);
    const GuiRect thumbRect = span(thumbStart, B);
    // Shares the title bar's grab fields, which works because one item is held at a time.
    int32_t& grab = vertical ? m_grabY : m_grabX;

    const ItemResult r = ItemBehavior(vertical ? kVScrollbarId : kHScrollbarId, trackRect);
    // A press on the bare track centres the thumb on the mouse.
    if (r.pressed) grab = HitTest(thumbRect) ? mouse - thumbStart : B / 2;
    // Inverts the thumb position: a mouse 80 past the start that grabbed the thumb 30 in gives (80
    // - 30) / 100 = 0.5. With a positive L and a ratio under 1, B is shorter than L, so the
    // divisor is not zero.
    if (r.held) scroll = std::clamp(static_cast<float>(mouse - grab - start) / static_cast<float>(L - B), 0.0f, 1.0f);

    gui::FillRect(m_drawList, trackRect.x, trackRect.top, trackRect.w, trackRect.h, r.hovered ? S.trackHover : S.track);
    gui::OutlineRect(m_drawList, trackRect.x, trackRect.top, trackRect.w, trackRect.h, S.trackOutline);
    gui::FillRect(m_drawList, thumbRect.x, thumbRect.top, thumbRect.w, thumbRect.h, r.Down() ? S.knobDragged : S.knob);
    gui::OutlineRect(m_drawList, thumbRect.x, thumbRect.top, thumbRect.w, thumbRect.h, S.outline);
}

void Imgui::ResizeHandle(GuiWindow& w) {
    if (&w != m_activeWindow.Get() || w.m_minimised || w.m_locked) return;
    const int32_t cx = w.m_x + w.m_width;
    const int32_t cy = w.m_y - w.m_height;
    const int32_t size = S.resizeHandleSize;
    const int32_t mx = MouseX() + m_scrollOffsetX;
    const int32_t my = MouseY() + m_scrollOffsetY;

    // The handle hangs outside the window, with its top-left corner on the window's bottom-right
    // one.
    const ItemResult r = ItemBehavior(kResizeHandleId, GuiRect{cx, cy, size, size});
    if (r.pressed) {
        m_resizeGrabX = mx - cx;
        m_resizeGrabY = my - cy;
    }
    if (r.held) {
        // Pressed at 805 with the corner at 800, the grab is 5; with the window's left edge at
        // 500, a mouse at 905 gives a width of 400. The height works the same way with y reversed.
        w.m_width = std::max(mx - w.m_x - m_resizeGrabX, w.m_titleMinWidth + 12);
        w.m_height = std::max(w.m_y + m_resizeGrabY - my, S.minWindowHeight);
    }
    const GuiColor colour = r.Down() ? S.buttonHeld : r.hovered ? S.buttonHover : S.knob;
    gui::FillRect(m_drawList, cx, cy, size, size, colour);
    gui::OutlineRect(m_drawList, cx, cy, size, size, S.outline);
    gui::Line(m_drawList, static_cast<float>(cx + 2), static_cast<float>(cy - 10), static_cast<float>(cx + 10),
              static_cast<float>(cy - 2), S.text, r.Down() ? 0.85f : 0.5f);
}

// --------------------------------------------------------------------- layout

void Imgui::Print(const char* text) {
    if (!text || Inert()) return;
    DrawText(text, m_cursorX, m_cursorY);
    Advance(TextWidth(text), S.lineHeight);
    NewLine();
}

// Bytes of a line past 255 are dropped, not wrapped. An empty line between two breaks still takes
// a row, while a final line break adds none.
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
    // Goes back to the right of the item last advanced over; NewLine had moved x to the left
    // margin.
    m_cursorX = m_sameLineX;
    m_cursorY = m_sameLineY;
}

void Imgui::Tab() {
    if (Inert()) return;
    // Moves the current line as well as the level, which NewLine applies to the lines after it.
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
    gui::Line(m_drawList, x0, y - 4, x1, y - 4, S.outline, 0.6f);
    gui::Line(m_drawList, x0, y - 5, x1, y - 5, S.separatorLow);
    // Advances one pixel in width, so the length of the rule does not count as content.
    Advance(1, 13);
    NewLine();
}

void Imgui::Header(const char* text) {
    if (Inert()) return;
    GuiWindow& w = *m_currentWindow;
    // The band ignores the tab level and starts at the window's edge; NewLine restores the indent.
    m_cursorX = w.m_x;
    m_cursorY -= 7;
    const int32_t y = m_cursorY;
    gui::FillRect(m_drawList, w.m_x, y, w.m_width, 21, S.trackHover, IsWindowActive() ? 1.0f : 0.7f);
    if (text) DrawText(text, w.m_x + S.margin, y - 3);
    gui::OutlineRect(m_drawList, w.m_x, y, w.m_width, 20, S.text, 0.2f);
    // A band 300 wide counts as 290 of content, and 296 with End's margin, so by itself it does
    // not hold an auto-sized window at its width.
    Advance(w.m_width - 10, 28);
    NewLine();
}

// ---------------------------------------------------------- window operations

void Imgui::Minimize() {
    // Works until the window's first End, so a script calling it every frame sets the starting
    // state without overriding the user later.
    if (m_currentWindow && m_currentWindow->m_isNew) m_currentWindow->m_minimised = true;
}

void Imgui::Lock(const std::string& name) {
    StrongHandle<GuiWindow> w = FindOrCreateWindow(name);
    w->m_locked = true;
    // HitTest refuses a locked window, so it gives up being active, and any hold in it ends.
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
    // The window is assigned directly because ActivateWindow would clear this id when the window
    // changes.
    SetActive(id);
    m_activeWindow = m_currentWindow;
}

void Imgui::EndFrame() {
    // A window a failed script left open must not carry its matrix, scissor
    // and shader bracket into the next frame.
    if (m_currentWindow) End();
    m_frameInputTaken = false;
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        GuiWindow& w = *it->second;
        // A window begun in this frame has 0 here, and one skipped for a single frame has 1. At
        // the second missed frame the count is 2 and the window stops being active.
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
    FlushDrawing();
    // Records are dropped with their position, scroll and lock, so the next Begin of a name starts
    // afresh.
    ActivateWindow(nullptr);
    m_windows.clear();
}

double Imgui::TextClock() {
    const double seconds = m_clock();
    // Time runs from the first call, which returns 0.
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_clockStart = seconds;
    }
    return seconds - m_clockStart;
}

Imgui* CreateImgui() {
    // A repeated call returns the existing instance.
    if (!g_imgui) g_imgui = new Imgui();
    return g_imgui;
}

void DestroyImgui() {
    delete g_imgui;
    g_imgui = nullptr;
}

}  // namespace velm
