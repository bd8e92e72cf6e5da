/*
 * Queues GUI shapes as coloured vertices and replays them in call order with immediate-mode GL.
 * Each shape picks or opens a run through RunFor, then appends vertices through Add, which counts
 * them on the last run. Flush walks the runs, switches the font sheet and colour only where they
 * change, and empties the queue. In immediate mode the shapes bypass the queue and draw at once.
 */
#include "gui/draw_list.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/font.h"
#include "render/gl.h"
#include "render/immediate.h"
#include "render/primitives.h"
#include "render/texture.h"

namespace velm {

void GuiDrawList::SetImmediate(bool immediate) {
    // Shapes already queued must reach the screen before any drawn directly.
    Flush();
    m_immediate = immediate;
}

void GuiDrawList::SetColor(float r, float g, float b, float a) {
    if (m_immediate) {
        ::velm::SetColor(r, g, b, a);
        return;
    }
    // Add copies this colour into each vertex, so a colour change does not split a run.
    m_color[0] = r, m_color[1] = g, m_color[2] = b, m_color[3] = a;
    m_colorPending = true;
}

// Two filled rectangles in a row share one GL_QUADS run of 8 vertices. A run with a trail takes no
// more shapes, since its trailing texture coordinate is sent after its last vertex and would
// override that of later glyphs.
GuiDrawList::Run& GuiDrawList::RunFor(uint32_t primitive, bool textured, bool joinable) {
    if (joinable && !m_runs.empty()) {
        Run& last = m_runs.back();
        if (last.primitive == primitive && last.textured == textured && !last.trail) return last;
    }
    m_runs.push_back(Run{primitive, textured, static_cast<uint32_t>(m_vertices.size()), 0, false, 0.0f, 0.0f});
    return m_runs.back();
}

void GuiDrawList::Add(float x, float y, float u, float v) {
    m_vertices.push_back(Vertex{x, y, u, v, m_color[0], m_color[1], m_color[2], m_color[3]});
    ++m_runs.back().count;
}

// The corners in the order the render primitives give them.
void GuiDrawList::Rect(Vec2 pos, Vec2 size) {
    if (m_immediate) {
        DrawRect(pos, size);
        return;
    }
    RectCorners(pos, size, GL_QUADS, true);
}

void GuiDrawList::RectWire(Vec2 pos, Vec2 size) {
    if (m_immediate) {
        DrawRectWire(pos, size);
        return;
    }
    // A loop closes on its own first vertex: it joins no other.
    RectCorners(pos, size, GL_LINE_LOOP, false);
}

void GuiDrawList::RectCorners(Vec2 pos, Vec2 size, uint32_t primitive, bool joinable) {
    RunFor(primitive, false, joinable);
    Add(pos.x + size.x, pos.y);
    Add(pos.x, pos.y);
    Add(pos.x, pos.y + size.y);
    Add(pos.x + size.x, pos.y + size.y);
}

void GuiDrawList::Line(Vec2 a, Vec2 b) {
    if (m_immediate) {
        DrawLine(a, b);
        return;
    }
    RunFor(GL_LINES, false, true);
    Add(a.x, a.y);
    Add(b.x, b.y);
}

void GuiDrawList::Circle(Vec2 centre, float radius, int segments) {
    if (m_immediate) {
        DrawCircle(centre, radius, segments);
        return;
    }
    // This also keeps the division below from meeting zero.
    if (segments < 1) return;
    segments = std::min(segments, kMaxSegments);
    const float step = kTurn / static_cast<float>(segments);
    RunFor(GL_TRIANGLE_FAN, false, false);
    Add(centre.x, centre.y);
    // The inclusive bound repeats the first rim point to close the fan: 4 segments give the centre
    // and 5 rim points.
    for (int i = 0; i <= segments; ++i) {
        const float angle = static_cast<float>(i) * step;
        Add(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
}

void GuiDrawList::Text(const char* text, size_t length, float x, float y, float visibleLeft, float visibleRight) {
    if (m_immediate) {
        if (m_font) m_font->Print(std::string(text, length), x, y);
        return;
    }
    // Without a sheet the font draws nothing and touches no state.
    if (!m_font || !m_font->m_texture) return;
    const Font& font = *m_font;
    // Even a text that draws no glyph switches the sheet on and off.
    RunFor(GL_QUADS, true, true);
    // Written as a negation so that a NaN step is refused too.
    if (!(font.m_uStep > 0.0f && font.m_vStep > 0.0f) || length == 0) return;

    const float w = static_cast<float>(font.m_charWidth);
    const float top = y;
    const float bottom = y - static_cast<float>(font.m_charHeight);
    auto leftOf = [&](size_t i) { return x + static_cast<float>(i) * w; };
    // The glyphs that may show are one stretch; find its ends from an
    // estimate, then by the exact test each glyph would meet.
    size_t begin = 0, end = length;
    // Clamping as doubles comes before the cast because a negative or huge value does not convert
    // to size_t. With x = 0, w = 8, a visible span of 20 to 50 and 20 glyphs, the estimate is 0 to
    // 9 and the exact tests narrow it to glyphs 2 to 6.
    if (w > 0.0f) {
        const double first = std::floor((static_cast<double>(visibleLeft) - x) / w) - 2.0;
        const double last = std::ceil((static_cast<double>(visibleRight) - x) / w) + 2.0;
        begin = static_cast<size_t>(std::clamp(first, 0.0, static_cast<double>(length)));
        end = static_cast<size_t>(std::clamp(last, static_cast<double>(begin), static_cast<double>(length)));
        while (begin < end && leftOf(begin) + w < visibleLeft) ++begin;
        while (end > begin && leftOf(end - 1) > visibleRight) --end;
    }
    for (size_t i = begin; i < end; ++i) {
        const Vec2 uv = font.GlyphOrigin(static_cast<unsigned char>(text[i]));
        const float left = leftOf(i);
        const float right = left + w;
        Add(left, top, uv.x, uv.y);
        Add(right, top, uv.x + font.m_uStep, uv.y);
        Add(right, bottom, uv.x + font.m_uStep, uv.y + font.m_vStep);
        Add(left, bottom, uv.x, uv.y + font.m_vStep);
    }
    if (end < length) {
        const Vec2 uv = font.GlyphOrigin(static_cast<unsigned char>(text[length - 1]));
        Run& last = m_runs.back();
        // The stored coordinate is the last glyph's bottom-left corner, the one the loop above
        // emits last for a glyph.
        last.trail = true;
        last.trailU = uv.x;
        last.trailV = uv.y + font.m_vStep;
    }
}

void GuiDrawList::Flush() {
    if (m_runs.empty() && !m_colorPending) return;
    // The sheet comes from the font set now, while queued glyph coordinates came from the font set
    // when Text ran, so both must be the same font.
    Font* sheet = m_font && m_font->m_texture ? m_font : nullptr;
    bool sheetOn = false;
    bool colorSent = false;
    float sent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const Run& run : m_runs) {
        if (run.textured != sheetOn && sheet) {
            if (run.textured)
                sheet->BindSheet();
            else
                sheet->UnbindSheet();
            sheetOn = run.textured;
        }
        if (run.count > 0) {
            glBegin(static_cast<GLenum>(run.primitive));
            for (uint32_t i = run.first; i < run.first + run.count; ++i) {
                const Vertex& v = m_vertices[i];
                // The first vertex sends its colour regardless, as GL's current colour is unknown
                // here. Colour and texture coordinate must precede glVertex2f, which takes
                // whatever is current.
                if (!colorSent || v.r != sent[0] || v.g != sent[1] || v.b != sent[2] || v.a != sent[3]) {
                    glColor4f(v.r, v.g, v.b, v.a);
                    sent[0] = v.r, sent[1] = v.g, sent[2] = v.b, sent[3] = v.a;
                    colorSent = true;
                }
                if (run.textured) glTexCoord2f(v.u, v.v);
                glVertex2f(v.x, v.y);
            }
            glEnd();
        }
        if (run.trail) glTexCoord2f(run.trailU, run.trailV);
    }
    if (sheetOn) sheet->UnbindSheet();
    // The current colour is the one last set, drawn with or not.
    if (m_colorPending) glColor4f(m_color[0], m_color[1], m_color[2], m_color[3]);
    m_colorPending = false;
    // Clearing keeps the vectors' capacity, so later frames can reuse the memory.
    m_runs.clear();
    m_vertices.clear();
}

}  // namespace velm
