#pragma once
// The immediate-mode GUI: tool windows re-issued every frame. Between
// Begin(name) and End() items lay themselves out top to bottom at a cursor,
// draw themselves at once and return what the mouse or keyboard did to them.
// Nothing is kept between frames but each window's geometry, scroll state
// and flags, and which window and widget the mouse holds.
//
// Coordinates are window pixels, origin bottom-left, y up. A GUI rectangle is
// its top-left corner (x, top) and size (w, h): x..x+w, top-h..top.
//
// Widgets are identified by (active window, id): ids count 1, 2, 3 ... in
// call order inside each window (the title bar is 1), so a widget keeps its
// id from frame to frame as long as the calls before it stay the same.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/handle.h"
#include "gui/draw_list.h"
#include "gui/gui_style.h"
#include "render/camera.h"
#include "render/font.h"
#include "render/vec.h"

class gmMachine;
class gmTableObject;

namespace velm {

class Input;
class LineGraph;
class CubicSpline2d;

// A GUI rectangle: top-left corner (x, top) and size.
struct GuiRect {
    int32_t x = 0;
    int32_t top = 0;
    int32_t w = 0;
    int32_t h = 0;
};

// The keys the GUI reads (the text input's editing keys).
enum class GuiKey : int32_t { Left, Right, Delete, Backspace, Home, End, Count };
constexpr int32_t kGuiKeyCount = static_cast<int32_t>(GuiKey::Count);

// Everything the GUI reads of the devices in one frame, taken once at the
// frame's start; tests fill one in directly.
struct GuiInput {
    int32_t mouseX = 0;  // window pixels, y up
    int32_t mouseY = 0;
    // The left button: down now, went down this frame, went up this frame.
    bool mouseDown = false;
    bool mousePressed = false;
    bool mouseReleased = false;
    bool doubleClicked = false;
    bool wheelUp = false;
    bool wheelDown = false;
    char typedChar = 0;  // 0: none this frame
    bool keyDown[kGuiKeyCount] = {};
    bool keyPressed[kGuiKeyCount] = {};  // went down this frame

    bool KeyDown(GuiKey k) const { return keyDown[static_cast<int32_t>(k)]; }
    bool KeyPressed(GuiKey k) const { return keyPressed[static_cast<int32_t>(k)]; }
};

// This frame's GUI input from the devices; all idle without them.
GuiInput ReadGuiInput(const Input* input);

// What the mouse did to one item in this frame.
struct ItemResult {
    bool hovered = false;   // the mouse is over it
    bool pressed = false;   // a press on it took the mouse this frame
    bool held = false;      // it holds the mouse after this frame's edges
    bool released = false;  // its hold ended this frame
    bool clicked = false;   // released over it
    // Held at some point of this frame: what items draw as held.
    bool Down() const { return held || released; }
};

// How an item takes and gives back the mouse.
enum ItemFlags : uint32_t {
    kItemDefault = 0,
    // A press counts in a window that is not the active one too.
    kItemAnyWindow = 1u << 0,
    // The hold outlasts the release until another item or window takes the
    // mouse (the text input keeps the keyboard this way).
    kItemStaysActive = 1u << 1,
};

// One window's persistent record, kept by name.
class GuiWindow : public HandledObj<GuiWindow> {
public:
    int32_t m_x = 0;
    int32_t m_y = 0;  // top of the title bar
    int32_t m_width = 0;
    int32_t m_height = 0;  // the title bar included
    // Extent of the content laid out in the last Begin/End, from (m_x, m_y).
    int32_t m_contentWidth = 0;
    int32_t m_contentHeight = 0;
    float m_scrollX = 0.0f;  // 0 left .. 1 right
    float m_scrollY = 0.0f;  // 0 top .. 1 bottom
    int32_t m_titleMinWidth = 0;
    bool m_autoSize = false;  // takes its content's size at each End
    bool m_minimised = false;
    bool m_isNew = true;    // until the end of its first Begin/End
    bool m_locked = false;  // hidden and inert
    int32_t m_framesSinceBegin = 0;
};

// Where a table view keeps which entry of each level is open: element d names
// the open entry of level d; the length bounds the depth shown.
class TableViewState {
public:
    virtual ~TableViewState() = default;
    virtual int32_t Length() const = 0;
    // The first payload word of element d, whatever its type.
    virtual int32_t Named(int32_t d) const = 0;
    virtual void SetInt(int32_t d, int32_t value) = 0;
};

class Imgui {
public:
    // Loads the GUI font and sets the camera up for the window's size now;
    // later changes of the window's size are not followed.
    Imgui();

    // --- windows and layout (gui/imgui.cpp)

    // Geometry counts only when the window is created: width and height both
    // -1 make it take its content's size. A Begin while another window is
    // open ends that one first.
    void Begin(const std::string& name, int32_t x, int32_t y, int32_t width, int32_t height);
    void End();
    // The name of the window between Begin and End, or null outside one.
    const std::string* OpenWindowName() const { return m_currentWindow ? &m_currentName : nullptr; }

    // Items do nothing outside Begin/End and while the window is minimised or
    // locked. A null text prints nothing and takes no line.
    void Print(const char* text);
    void Print(const std::string& text) { Print(text.c_str()); }
    // One Print per line; each line is cut to 255 characters.
    void PrintLines(const char* text);
    // The next item goes 4 pixels right of the last one, top-aligned.
    void SameLine();
    void Tab();
    void Untab();
    void Separator();
    // A band across the whole window, ignoring the indentation.
    void Header(const char* text);

    // Minimises the current window in its first frame only.
    void Minimize();
    // A locked window shows only its title bar and takes no mouse input.
    void Lock(const std::string& name);
    void Unlock(const std::string& name);
    bool IsWindowActive() const;
    void SetScrollY(float fraction);
    // Gives the mouse's hold to widget `id` of the current window (the console
    // focuses its text input this way).
    void FocusWidget(int32_t id);

    // The input items read in this frame: from g_input, or the given one.
    // Without a call the first Begin after EndFrame takes it from g_input,
    // which changes only between frames.
    void BeginFrame();
    void BeginFrame(const GuiInput& input);
    const GuiInput& FrameInput() const { return m_io; }

    // Once per frame after rendering: a window left open is ended; windows
    // not begun in the frame just drawn lose the active status, and are
    // forgotten after 10000 frames.
    void EndFrame();
    // Forgets every window (the script host's restart).
    void Reset();

    // --- widgets (gui/imgui_widgets.cpp); outside a usable window each returns
    // its input (buttons and the text input 0)

    enum ButtonState : int32_t { kIdle = 0, kHover = 1, kClicked = 2, kHeld = 3 };
    // padding 3 for normal buttons, 0 for compact ones.
    int32_t Button(const char* text, int32_t padding);
    bool CheckBox(const char* label, bool value);
    bool DropDown(const char* label, bool open);
    // A radio list of `count` rows.
    int32_t Select(int32_t count, const char* const* labels, int32_t position);
    float SliderFloat(const char* label, float value, float min, float max);
    int32_t SliderInt(const char* label, int32_t value, int32_t min, int32_t max);
    Vec2 SliderV2(const char* label, Vec2 value, Vec2 min, Vec2 max);
    Vec3 SliderV3(const char* label, Vec3 value, Vec3 min, Vec3 max);
    Vec3 SliderRGB(const char* label, Vec3 colour);
    // The same colour edited as hue (radians), saturation and value.
    Vec3 SliderHSV(const char* label, Vec3 colour);
    void FillBarFloat(const char* label, float value, float min, float max);
    void FillBarInt(const char* label, int32_t value, int32_t min, int32_t max);
    void FillBarV2(const char* label, Vec2 value, Vec2 min, Vec2 max);
    void FillBarV3(const char* label, Vec3 value, Vec3 min, Vec3 max);
    // A one-line editor of `text`, active from a press in its box until
    // another widget or window takes the mouse. Returns 1 in the frame Enter
    // is typed (the box is not drawn then), else 0.
    int32_t TextInput(const char* label, std::string& text, int32_t width);

    // --- views of engine data (gui/imgui_views.cpp)

    // A tree of the table's entries, one line each, sorted by key; one table
    // entry per level can be open. The machine gives the values' texts.
    void DisplayTable(gmMachine* machine, gmTableObject* table, TableViewState& state, int32_t depth,
                      bool showFunctions);
    void LineGraph(::velm::LineGraph& graph);
    // An editor in which the spline's points are dragged within min..max.
    void CubicSpline2d(::velm::CubicSpline2d& spline, Vec2 min, Vec2 max, int32_t width, int32_t height);

    // --- the machinery items share

    // Whether the mouse (brought into the window's content space) lies in
    // the rectangle and in the clip rectangle; never in a locked window.
    bool HitTest(int32_t x, int32_t top, int32_t w, int32_t h) const;
    bool HitTest(const GuiRect& r) const { return HitTest(r.x, r.top, r.w, r.h); }
    // The current window is the active one and `id` holds the mouse there.
    bool IsActive(int32_t id) const;
    // The one press/hold/release logic of every item: a press over the item
    // (in the active window unless kItemAnyWindow) makes `id` hold the mouse;
    // the release, wherever the mouse is, ends the hold (not with
    // kItemStaysActive). Where the item is more than a rectangle the caller
    // says whether the mouse is over it.
    ItemResult ItemBehavior(int32_t id, const GuiRect& rect, uint32_t flags = kItemDefault);
    ItemResult ItemBehavior(int32_t id, bool hovered, uint32_t flags = kItemDefault);
    // The item just drawn took w x h at the cursor.
    void Advance(int32_t w, int32_t h);
    // Back to the indented left margin.
    void NewLine();
    // The next widget id of the current window.
    int32_t NextId() { return ++m_idCounter; }
    // No current window, or it is minimised or locked: items do nothing.
    bool Inert() const;
    // Left-button edges of this frame, and the mouse in window pixels.
    bool MousePressed() const;
    bool MouseReleased() const;
    int32_t MouseX() const;
    int32_t MouseY() const;
    // Text in the GUI font with its top-left corner at (x, y).
    void DrawText(const char* text, int32_t x, int32_t y, float alpha = 1.0f);
    // Draws what the items kept in the draw list since the last flush. Code
    // that draws for itself or changes GL state inside a window flushes
    // first (the Gui library does after each of its calls).
    void FlushDrawing() { m_drawList.Flush(); }

    // The text input's clock, in seconds (tests drive their own).
    void SetClock(std::function<double()> seconds) { m_clock = std::move(seconds); }

    int32_t m_grabX = 0;  // the active widget's scratch values (drag offsets,
    int32_t m_grabY = 0;  // a text input's view start and caret, a spline point)
    int32_t m_resizeGrabX = 0;
    int32_t m_resizeGrabY = 0;
    float m_keyRepeatTimer = 0.0f;
    int32_t m_cursorX = 0;  // top-left corner of the next item
    int32_t m_cursorY = 0;
    int32_t m_sameLineX = 0;
    int32_t m_sameLineY = 0;
    // Added to the mouse to bring it into the current window's content space.
    int32_t m_scrollOffsetX = 0;
    int32_t m_scrollOffsetY = 0;
    int32_t m_tab = 0;
    int32_t m_clipX = 0;
    int32_t m_clipTop = 0;
    int32_t m_clipWidth = 0;
    int32_t m_clipHeight = 0;
    int32_t m_activeId = -1;
    int32_t m_idCounter = 0;
    StrongHandle<GuiWindow> m_activeWindow;
    StrongHandle<GuiWindow> m_currentWindow;
    std::string m_currentName;
    // Found by name in constant time, however many windows there are.
    std::unordered_map<std::string, StrongHandle<GuiWindow>> m_windows;
    Cam2d m_camera;
    Font m_font;
    // What items draw, kept until a flush.
    GuiDrawList m_drawList;

private:
    // The only writers of m_activeId besides ItemBehavior.
    void SetActive(int32_t id) { m_activeId = id; }
    void ClearActive() { m_activeId = -1; }
    StrongHandle<GuiWindow> FindOrCreateWindow(const std::string& name);
    void ActivateWindow(GuiWindow* window);
    void ClipToScreen();
    void WindowBody(GuiWindow& w);
    void TitleBar(GuiWindow& w, int32_t id, const std::string& name);
    enum class Axis { Horizontal, Vertical };
    void Scrollbar(GuiWindow& w, Axis axis);
    void ResizeHandle(GuiWindow& w);
    float SliderBar(int32_t id, float fraction);
    // A 150 x 16 bar filled by the fraction, with text on it; then the next line.
    void FillBar(float fraction, const char* text);
    // Seconds on the text input's clock since its first reading.
    double TextClock();
    // The x range, in the coordinates text is drawn in now, outside which no
    // glyph can show (the view volume's sides); everything outside windows.
    void SetTextRange(float left, float right);
    void MeasureTextRange();

    GuiInput m_io;
    float m_textLeft;
    float m_textRight;
    bool m_frameInputTaken = false;  // m_io holds this frame's input
    std::function<double()> m_clock;
    bool m_clockStarted = false;
    double m_clockStart = 0.0;
    double m_clockPrev = 0.0;
};

extern Imgui* g_imgui;
// Created after the window, the renderer, the texture cache and Input.
Imgui* CreateImgui();
void DestroyImgui();

}  // namespace velm
