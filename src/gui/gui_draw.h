#pragma once
// The GUI's drawing in its own rectangle convention (top-left corner and
// size, y up), over the render primitives. Each call sets its colour.
#include <cstdint>

#include "gui/gui_style.h"
#include "render/immediate.h"
#include "render/primitives.h"

namespace velm::gui {

inline void SetColor(GuiColor c, float alpha = 1.0f) {
    ::velm::SetColor(c.r, c.g, c.b, alpha);
}

// The primitives take the bottom-left corner.
inline void FillRect(int32_t x, int32_t top, int32_t w, int32_t h, GuiColor c, float alpha = 1.0f) {
    SetColor(c, alpha);
    DrawRect({float(x), float(top - h)}, {float(w), float(h)});
}

inline void OutlineRect(int32_t x, int32_t top, int32_t w, int32_t h, GuiColor c, float alpha = 1.0f) {
    SetColor(c, alpha);
    DrawRectWire({float(x), float(top - h)}, {float(w), float(h)});
}

inline void Line(float x0, float y0, float x1, float y1, GuiColor c, float alpha = 1.0f) {
    SetColor(c, alpha);
    DrawLine(Vec2{x0, y0}, Vec2{x1, y1});
}

inline void FillCircle(float x, float y, float radius, GuiColor c, float alpha = 1.0f) {
    SetColor(c, alpha);
    DrawCircle({x, y}, radius, kDefaultSegments);
}

}  // namespace velm::gui
