// Views of engine data inside a window: a script table as a tree, a line
// graph in the layout, and an editor of a cubic spline's control points.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gui/gui_draw.h"
#include "gui/imgui.h"
#include "render/cubic_spline2d.h"
#include "render/line_graph.h"
#include "script/api.h"
#include "script/lib/sorted_keys.h"

namespace velm {

namespace {

const GuiStyle& S = kGuiStyle;

// The display text of a value as it fits a 256-byte buffer.
std::string DisplayText(gmMachine* machine, const gmVariable& v) {
    char buffer[256];
    const char* text = gmDisplayText(machine, v, buffer, sizeof buffer);
    return std::string(text, strnlen(text, sizeof buffer - 1));
}

}  // namespace

void Imgui::DisplayTable(gmMachine* machine, gmTableObject* table, TableViewState& state, int32_t depth,
                         bool showFunctions) {
    if (Inert() || !table || depth >= state.Length()) return;
    // Dots after the key line up the values of one level.
    const int32_t pad = 64 - 2 * depth;
    const std::vector<gmVariable> keys = gmSortedKeys(table);
    for (size_t k = 0; k < keys.size(); ++k) {
        const int32_t i = static_cast<int32_t>(k);
        const gmVariable value = table->Get(keys[k]);
        // Skipped functions still count in the positions the open path names.
        if (value.m_type == GM_FUNCTION && !showFunctions) continue;
        bool open = state.Named(depth) == i;
        const std::string keyText = DisplayText(machine, keys[k]);

        if (value.m_type == GM_TABLE) {
            const bool nowOpen = DropDown(keyText.c_str(), open);
            if (nowOpen != open) {
                // One open entry per level; every deeper level closes.
                state.SetInt(depth, nowOpen ? i : -1);
                for (int32_t d = depth + 1; d < state.Length(); ++d) state.SetInt(d, -1);
                open = nowOpen;
            }
        } else {
            Print(" - ");
            SameLine();
            Print(keyText.c_str());
        }
        SameLine();
        const int32_t dots = std::max(pad - static_cast<int32_t>(keyText.size()), 0);
        Print(std::string(static_cast<size_t>(dots), '.'));
        SameLine();
        Print(DisplayText(machine, value));

        if (value.m_type == GM_TABLE) {
            gmTableObject* sub = value.GetTableObject();
            char count[32];
            std::snprintf(count, sizeof count, "(%d)", sub->Count());
            SameLine();
            Print(count);
            if (open) {
                Tab();
                DisplayTable(machine, sub, state, depth + 1, showFunctions);
                Untab();
            }
        }
    }
}

void Imgui::LineGraph(::velm::LineGraph& graph) {
    if (Inert()) return;
    const float x = static_cast<float>(m_cursorX), y = static_cast<float>(m_cursorY);
    // The graph draws itself, after what the items before it kept.
    FlushDrawing();
    graph.DrawBG(x, y);
    graph.Draw(x, y);
    Advance(graph.m_width, graph.m_height + 4);
    NewLine();
}

void Imgui::CubicSpline2d(::velm::CubicSpline2d& spline, Vec2 min, Vec2 max, int32_t W, int32_t H) {
    if (Inert()) return;
    const int32_t id = NextId();
    const int32_t x = m_cursorX, y = m_cursorY;
    const bool hovered = HitTest(x, y, W, H);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);

    gui::FillRect(m_drawList, x, y, W, H, GuiColor{0.2f, 0.2f, 0.2f}, 0.8f);
    gui::OutlineRect(m_drawList, x, y, W, H, S.text, hovered ? 1.0f : 0.6f);

    // The mouse in spline space never leaves the range, so a dragged point
    // sticks to the border.
    const float mouseX = static_cast<float>(MouseX() + m_scrollOffsetX);
    const float mouseY = static_cast<float>(MouseY() + m_scrollOffsetY);
    const float u = std::clamp((mouseX - fx) / fw, 0.0f, 1.0f);
    const float v = std::clamp((mouseY - (fy - fh)) / fh, 0.0f, 1.0f);
    const Vec2 mouseSpline{min.x + (max.x - min.x) * u, min.y + (max.y - min.y) * v};

    for (int i = 0; i <= 10; ++i) {
        const float X = static_cast<float>(static_cast<int32_t>(fx + fw * static_cast<float>(i) / 10.0f));
        const float Y = static_cast<float>(static_cast<int32_t>(fy - fh + fh * static_cast<float>(i) / 10.0f));
        gui::Line(m_drawList, X, fy - fh, X, fy, S.text, 0.1f);
        gui::Line(m_drawList, fx, Y, fx + fw, Y, S.text, 0.1f);
    }

    auto toScreen = [&](Vec2 p) {
        return Vec2{static_cast<float>(static_cast<int32_t>(fx + (p.x - min.x) / (max.x - min.x) * fw)),
                    static_cast<float>(static_cast<int32_t>(fy - fh + (p.y - min.y) / (max.y - min.y) * fh))};
    };
    constexpr int kCurveSegments = 128;
    for (int j = 0; j < kCurveSegments; ++j) {
        const Vec2 a = toScreen(spline.CalcPosAt(static_cast<float>(j) / kCurveSegments));
        const Vec2 b = toScreen(spline.CalcPosAt(static_cast<float>(j + 1) / kCurveSegments));
        gui::Line(m_drawList, a.x, a.y, b.x, b.y, S.text, 0.3f);
    }

    // The point under the mouse, the first of overlapping ones, takes a press;
    // while held it follows the mouse and is shown with its coordinates. A
    // spline without points takes no input.
    auto pointBox = [&](int32_t k) {
        const Vec2 p = toScreen(spline.m_points[static_cast<size_t>(k)]);
        return GuiRect{static_cast<int32_t>(p.x) - 7, static_cast<int32_t>(p.y) + 7, 14, 14};
    };
    const int32_t count = spline.NumControlPts();
    int32_t hoveredPoint = -1;
    for (int32_t k = 0; k < count && hoveredPoint < 0; ++k)
        if (HitTest(pointBox(k))) hoveredPoint = k;
    const bool wasHeld = IsActive(id);
    const int32_t heldPoint = m_grabX;
    ItemResult r;
    if (count > 0) r = ItemBehavior(id, hoveredPoint >= 0, kItemAnyWindow);
    // A press while a point is held (its release went unseen) changes nothing.
    if (r.pressed && !wasHeld) m_grabX = hoveredPoint;
    const int32_t selected = wasHeld && count > 0 ? heldPoint : hoveredPoint;

    for (int32_t k = 0; k < count; ++k) {
        const GuiRect b = pointBox(k);
        if (hovered) {
            GuiColor box = HitTest(b) ? GuiColor{1.0f, 0.7f, 0.0f} : GuiColor{1.0f, 0.0f, 0.0f};
            // In the release frame only a held first point still shows as held.
            if (wasHeld && k == heldPoint && (r.held || k == 0)) box = S.text;
            gui::OutlineRect(m_drawList, b.x, b.top, b.w, b.h, box);
        }
        const Vec2 p = toScreen(spline.m_points[static_cast<size_t>(k)]);
        gui::FillCircle(m_drawList, p.x, p.y, 2.0f, S.text);
    }
    if (wasHeld && r.held && heldPoint >= 0 && heldPoint < count)
        spline.m_points[static_cast<size_t>(heldPoint)] = mouseSpline;

    Advance(W, H + 4);
    NewLine();

    char label[64];
    label[0] = 0;
    if (selected >= 0 && selected < spline.NumControlPts()) {
        const Vec2 p = spline.m_points[static_cast<size_t>(selected)];
        std::snprintf(label, sizeof label, "(%.3f, %.3f)", static_cast<double>(p.x), static_cast<double>(p.y));
    } else if (selected == -1 && hovered) {
        std::snprintf(label, sizeof label, "(%.3f, %.3f)", static_cast<double>(mouseSpline.x),
                      static_cast<double>(mouseSpline.y));
        gui::FillCircle(m_drawList, mouseX, mouseY, 4.0f, S.text);
    }
    if (label[0]) DrawText(label, static_cast<int32_t>(mouseX) - 30, static_cast<int32_t>(mouseY) + 24);
}

}  // namespace velm
