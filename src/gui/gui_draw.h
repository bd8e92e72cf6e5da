#pragma once
// The GUI's drawing in its own rectangle convention (top-left corner and
// size, y up), kept in the GUI's draw list. Each call sets its colour.
#include <cstdint>

#include "gui/draw_list.h"
#include "gui/gui_style.h"
#include "render/primitives.h"

namespace velm::gui {

inline void SetColor(GuiDrawList& list, GuiColor c, float alpha = 1.0f) {
    list.SetColor(c.r, c.g, c.b, alpha);
}

// The list takes the bottom-left corner.
inline void FillRect(GuiDrawList& list, int32_t x, int32_t top, int32_t w, int32_t h, GuiColor c, float alpha = 1.0f) {
    SetColor(list, c, alpha);
    list.Rect({float(x), float(top - h)}, {float(w), float(h)});
}

inline void OutlineRect(GuiDrawList& list, int32_t x, int32_t top, int32_t w, int32_t h, GuiColor c,
                        float alpha = 1.0f) {
    SetColor(list, c, alpha);
    list.RectWire({float(x), float(top - h)}, {float(w), float(h)});
}

inline void Line(GuiDrawList& list, float x0, float y0, float x1, float y1, GuiColor c, float alpha = 1.0f) {
    SetColor(list, c, alpha);
    list.Line(Vec2{x0, y0}, Vec2{x1, y1});
}

inline void FillCircle(GuiDrawList& list, float x, float y, float radius, GuiColor c, float alpha = 1.0f) {
    SetColor(list, c, alpha);
    list.Circle({x, y}, radius, kDefaultSegments);
}

}  // namespace velm::gui
