// The interactive widgets: each lays itself out at the cursor, draws itself,
// handles the mouse (the text input also the keyboard) and returns its result.
// State lives in the caller's variables and in the few Imgui fields.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/color_convert.h"
#include "gui/gui_draw.h"
#include "gui/imgui.h"

namespace velm {

namespace {

const GuiStyle& S = kGuiStyle;

// A fraction clamped for drawing; not-a-number counts as 0.
float DrawnFraction(float f) {
    if (std::isnan(f)) return 0.0f;
    return std::clamp(f, 0.0f, 1.0f);
}

int32_t Length(const std::string& s) {
    return static_cast<int32_t>(s.size());
}

}  // namespace

int32_t Imgui::Button(const char* text, int32_t padding) {
    if (Inert()) return kIdle;
    const int32_t id = NextId();
    const int32_t x = m_cursorX, y = m_cursorY;
    const int32_t w = S.charWidth * static_cast<int32_t>(std::strlen(text)) + 2 * padding;
    const int32_t h = 2 * padding + 12;

    // A press dragged off the button and released is cancelled.
    const ItemResult r = ItemBehavior(id, GuiRect{x, y, w, h});
    int32_t state = kIdle;
    GuiColor colour = S.button;
    if (r.hovered) {
        colour = S.buttonHover;
        state = r.clicked ? kClicked : kHover;
    }
    if (r.held) {
        colour = S.buttonHeld;
        state = kHeld;
    }

    gui::FillRect(m_drawList, x, y, w, h, colour);
    gui::OutlineRect(m_drawList, x, y, w, h, S.buttonOutline);
    DrawText(text, x + padding, y - padding);
    Advance(w, 2 * padding + 16);
    NewLine();
    return state;
}

bool Imgui::CheckBox(const char* label, bool value) {
    if (Inert()) return value;
    if (Button(value ? " X " : "   ", 0) == kClicked) value = !value;
    SameLine();
    Print(label);
    return value;
}

bool Imgui::DropDown(const char* label, bool open) {
    if (Inert()) return open;
    if (Button(open ? " V " : " > ", 0) == kClicked) open = !open;
    SameLine();
    Print(label);
    return open;
}

int32_t Imgui::Select(int32_t count, const char* const* labels, int32_t position) {
    if (Inert()) return position;
    for (int32_t i = 0; i < count; ++i) {
        // Later rows compare against a position changed by an earlier one.
        if (Button(i == position ? " * " : "   ", 0) == kClicked) position = i;
        SameLine();
        Print(labels[i]);
    }
    return position;
}

float Imgui::SliderBar(int32_t id, float fraction) {
    const int32_t x = m_cursorX, y = m_cursorY;
    // The track grows with the window and leaves room for the value text.
    int32_t wd = S.sliderMinWidth;
    if (!m_currentWindow->m_autoSize) wd = std::max(m_currentWindow->m_width - S.sliderValueRoom, S.sliderMinWidth);
    const int32_t L = x + S.knobWidth / 2;
    const int32_t R = x + wd - S.knobWidth / 2;

    const ItemResult r = ItemBehavior(id, GuiRect{x, y, wd, S.sliderHeight});
    const GuiColor track = r.hovered ? S.trackHover : S.track;
    const GuiColor knob = r.Down() ? S.knobDragged : S.knob;
    gui::FillRect(m_drawList, x, y, wd, S.sliderHeight, track);
    gui::OutlineRect(m_drawList, x, y, wd, S.sliderHeight, S.trackOutline);

    const float f = DrawnFraction(fraction);
    const int32_t kx = static_cast<int32_t>(static_cast<float>(L) + static_cast<float>(R - L) * f) - S.knobWidth / 2;
    gui::FillRect(m_drawList, kx, y, S.knobWidth, S.sliderHeight - 1, knob);
    gui::OutlineRect(m_drawList, kx, y, S.knobWidth, S.sliderHeight - 1, S.outline);

    Advance(wd, S.lineHeight);
    NewLine();
    // The value follows the mouse while held; the release frame leaves it.
    if (!r.held) return fraction;
    const float t = static_cast<float>(MouseX() + m_scrollOffsetX - L) / static_cast<float>(R - L);
    return std::clamp(t, 0.0f, 1.0f);
}

float Imgui::SliderFloat(const char* label, float value, float min, float max) {
    if (Inert()) return value;
    const int32_t id = NextId();
    Print(label);
    const float t = SliderBar(id, (value - min) / (max - min));
    if (IsActive(id)) value = min + t * (max - min);
    SameLine();
    char text[128];
    std::snprintf(text, sizeof text, "%0.4f", static_cast<double>(value));
    Print(text);
    return value;
}

int32_t Imgui::SliderInt(const char* label, int32_t value, int32_t min, int32_t max) {
    if (Inert()) return value;
    const int32_t id = NextId();
    Print(label);
    // 64-bit differences: the range of two ints may not fit in one.
    const int64_t range = static_cast<int64_t>(max) - min;
    const float t = SliderBar(id, static_cast<float>(static_cast<int64_t>(value) - min) / static_cast<float>(range));
    if (IsActive(id)) value = static_cast<int32_t>(min + static_cast<int64_t>(t * static_cast<float>(range)));
    SameLine();
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    Print(text);
    return value;
}

Vec2 Imgui::SliderV2(const char* label, Vec2 value, Vec2 min, Vec2 max) {
    if (Inert()) return value;
    NextId();  // no widget uses it, but it moves the ids after it
    Print(label);
    value.x = SliderFloat(nullptr, value.x, min.x, max.x);
    value.y = SliderFloat(nullptr, value.y, min.y, max.y);
    return value;
}

Vec3 Imgui::SliderV3(const char* label, Vec3 value, Vec3 min, Vec3 max) {
    if (Inert()) return value;
    NextId();
    Print(label);
    value.x = SliderFloat(nullptr, value.x, min.x, max.x);
    value.y = SliderFloat(nullptr, value.y, min.y, max.y);
    value.z = SliderFloat(nullptr, value.z, min.z, max.z);
    return value;
}

namespace {

// The label, and a swatch of the colour right of it.
void ColourLabel(Imgui& gui, const char* label, Vec3 colour) {
    gui.NextId();
    gui.Print(label);
    gui.SameLine();
    const int32_t x = gui.m_cursorX, y = gui.m_cursorY;
    gui::FillRect(gui.m_drawList, x, y, S.swatchWidth, S.sliderHeight, GuiColor{colour.x, colour.y, colour.z});
    gui::OutlineRect(gui.m_drawList, x, y, S.swatchWidth, S.sliderHeight, S.outline);
    gui.Advance(S.swatchWidth, S.lineHeight);
    gui.NewLine();
}

}  // namespace

Vec3 Imgui::SliderRGB(const char* label, Vec3 colour) {
    if (Inert()) return colour;
    ColourLabel(*this, label, colour);
    colour.x = SliderFloat(nullptr, colour.x, 0.0f, 1.0f);
    colour.y = SliderFloat(nullptr, colour.y, 0.0f, 1.0f);
    colour.z = SliderFloat(nullptr, colour.z, 0.0f, 1.0f);
    return colour;
}

Vec3 Imgui::SliderHSV(const char* label, Vec3 colour) {
    if (Inert()) return colour;
    ColourLabel(*this, label, colour);
    // Converted there and back every frame, also when no slider moves.
    Vec3 hsv = RgbToHsv(colour);
    hsv.x = SliderFloat(nullptr, hsv.x, 0.0f, kHueRange);
    hsv.y = SliderFloat(nullptr, hsv.y, 0.0f, 1.0f);
    hsv.z = SliderFloat(nullptr, hsv.z, 0.0f, 1.0f);
    return HsvToRgb(hsv);
}

void Imgui::FillBar(float fraction, const char* text) {
    const int32_t x = m_cursorX, y = m_cursorY;
    gui::FillRect(m_drawList, x, y, S.fillBarWidth, S.fillBarHeight, S.track);
    gui::OutlineRect(m_drawList, x, y, S.fillBarWidth, S.fillBarHeight, S.outline, 0.5f);
    const int32_t filled = static_cast<int32_t>(DrawnFraction(fraction) * static_cast<float>(S.fillBarWidth));
    gui::FillRect(m_drawList, x, y, filled, S.fillBarHeight, S.fill);
    DrawText(text, x + 2, y - 2);
    Advance(S.fillBarWidth, 20);
    NewLine();
}

void Imgui::FillBarFloat(const char* label, float value, float min, float max) {
    if (Inert()) return;
    Print(label);
    char text[128];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    FillBar((value - min) / (max - min), text);
}

void Imgui::FillBarInt(const char* label, int32_t value, int32_t min, int32_t max) {
    if (Inert()) return;
    Print(label);
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    FillBar(static_cast<float>(static_cast<int64_t>(value) - min) / static_cast<float>(static_cast<int64_t>(max) - min),
            text);
}

void Imgui::FillBarV2(const char* label, Vec2 value, Vec2 min, Vec2 max) {
    if (Inert()) return;
    Print(label);
    FillBarFloat(nullptr, value.x, min.x, max.x);
    FillBarFloat(nullptr, value.y, min.y, max.y);
}

void Imgui::FillBarV3(const char* label, Vec3 value, Vec3 min, Vec3 max) {
    if (Inert()) return;
    Print(label);
    FillBarFloat(nullptr, value.x, min.x, max.x);
    FillBarFloat(nullptr, value.y, min.y, max.y);
    FillBarFloat(nullptr, value.z, min.z, max.z);
}

// ----------------------------------------------------------------- text input

namespace {

// The caret and the first visible character of an active text input, and the
// edits of its keys. C is the number of characters the box shows.
struct TextEdit {
    std::string& text;
    int32_t C;
    int32_t start;
    int32_t caret;

    int32_t L() const { return Length(text); }

    void Right() {
        if (caret < L()) ++caret;
        if (caret - start >= C) ++start;
    }
    void Left() {
        caret = std::max(caret - 1, 0);
        if (caret < start) --start;
        // After deleting at the end the view slides back to keep the box full.
        if (start > 0 && caret >= L()) --start;
    }
    void Delete() {
        if (caret < L()) text.erase(static_cast<size_t>(caret), 1);
    }
    void Backspace() {
        if (L() > 0 && caret >= 1) {
            text.erase(static_cast<size_t>(caret - 1), 1);
            Left();
        }
    }
    // Caret after the last character, the view showing the end.
    void ToEnd() {
        start = std::max(L() - C + 1, 0);
        caret = start + std::min(C - 1, L());
    }
};

}  // namespace

int32_t Imgui::TextInput(const char* label, std::string& text, int32_t width) {
    // The clock runs on every call, so a key's repeat timing is shared by all inputs.
    const double now = TextClock();
    const float dt = static_cast<float>(now - m_clockPrev);
    m_clockPrev = now;

    if (Inert()) return 0;
    const int32_t id = NextId();
    Print(label);

    const int32_t x = m_cursorX, y = m_cursorY;
    TextEdit edit{text, (width - 4) / S.charWidth, m_grabX, m_grabY};

    const bool wasActive = IsActive(id);
    if (wasActive) {
        // The text may have changed since the last frame: bring the view back over it.
        edit.start = std::min(std::max(edit.start, 0), std::max(edit.L() - 1, 0));
        // Only a text shorter than the box shows from its start: at exactly C
        // characters the caret after the last one needs the view scrolled by
        // one (as a press puts it), or the next character typed would land
        // before the last one.
        if (edit.L() < edit.C) edit.start = 0;
        edit.caret = std::min(std::max(edit.caret, edit.start), edit.start + std::min(edit.C - 1, edit.L()));
    }

    const ItemResult r = ItemBehavior(id, GuiRect{x, y, width, S.textBoxHeight}, kItemStaysActive);
    const GuiColor box = r.hovered ? S.trackHover : S.track;
    GuiColor outline = S.outline;
    // A press in the box of an input that has the keyboard already leaves the caret.
    if (r.pressed && !wasActive) {
        edit.ToEnd();
        m_keyRepeatTimer = 0.0f;
    }

    const bool active = r.held;
    if (active) {
        outline = S.text;
        const char ch = m_io.typedChar;
        if (ch == 13) {
            m_grabX = edit.start;
            m_grabY = edit.caret;
            return 1;
        }
        if (ch != 0 && ch != 8) {
            edit.text.insert(static_cast<size_t>(std::clamp(edit.caret, 0, edit.L())), 1, ch);
            edit.Right();
        } else {
            // A key pressed this frame acts at once and waits the delay; a held
            // one acts each time its timer runs out.
            static const GuiKey kKeys[] = {GuiKey::Left, GuiKey::Right, GuiKey::Delete, GuiKey::Backspace};
            int acted = -1;
            for (int k = 0; k < 4 && acted < 0; ++k) {
                if (m_io.KeyPressed(kKeys[k])) {
                    m_keyRepeatTimer = S.keyRepeatDelay;
                    acted = k;
                } else if (m_io.KeyDown(kKeys[k])) {
                    m_keyRepeatTimer -= dt;
                    if (m_keyRepeatTimer <= 0.0f) {
                        m_keyRepeatTimer = S.keyRepeatPeriod;
                        acted = k;
                    }
                }
            }
            switch (acted) {
            case 0: edit.Left(); break;
            case 1: edit.Right(); break;
            case 2: edit.Delete(); break;
            case 3: edit.Backspace(); break;
            default:
                if (m_io.KeyPressed(GuiKey::Home))
                    edit.start = edit.caret = 0;
                else if (m_io.KeyPressed(GuiKey::End))
                    edit.ToEnd();
                break;
            }
        }
    }

    gui::FillRect(m_drawList, x, y, width, S.textBoxHeight, box);
    gui::OutlineRect(m_drawList, x, y, width, S.textBoxHeight, outline, 0.5f);
    const int32_t C = std::max(edit.C, 0);
    const int32_t from = active ? std::clamp(edit.start, 0, edit.L()) : 0;
    const std::string visible = text.substr(static_cast<size_t>(from), static_cast<size_t>(C));
    DrawText(visible.c_str(), x + 2, y - 2);
    // The caret blinks once a second, shown in the first half.
    if (active && std::fmod(now, 1.0) < 0.5) DrawText("_", x + 2 + S.charWidth * (edit.caret - edit.start), y - 3);

    if (active) {
        m_grabX = edit.start;
        m_grabY = edit.caret;
    }
    Advance(width, 20);
    NewLine();
    return 0;
}

}  // namespace velm
