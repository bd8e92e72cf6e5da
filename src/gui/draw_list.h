#pragma once
// What the GUI draws between two flushes, in call order: runs of vertices of
// one primitive type, either in the GUI font's sheet or untextured, with the
// colour of each vertex. A flush replays them with the GL calls the shapes
// would have made one by one, leaving the same GL state behind (colour,
// texture coordinate, the sheet's binding), so that what reaches the screen
// is the same; only the state changes between shapes of one kind go away.
//
// The owner flushes before anything else may draw or change GL state: before
// the window's scissor and translation, before a view that draws for itself,
// at the window's end and when a script's call into the GUI returns.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/vec.h"

namespace velm {

class Font;

class GuiDrawList {
public:
    // Immediate: each shape is drawn in the call that adds it, through the
    // render primitives and the font, as the GUI drew before it kept a list
    // (the reference the list's pixels are held to).
    void SetImmediate(bool immediate);
    bool Immediate() const { return m_immediate; }

    // The font of the textured runs; its sheet is bound while they draw.
    void SetFont(Font* font) { m_font = font; }

    void SetColor(float r, float g, float b, float a);
    // The render primitives' rectangles: bottom-left corner and size.
    void Rect(Vec2 pos, Vec2 size);
    void RectWire(Vec2 pos, Vec2 size);
    void Line(Vec2 a, Vec2 b);
    void Circle(Vec2 centre, float radius, int segments);
    // `length` bytes of text in the font, the first glyph's top-left corner
    // at (x, y). Glyphs lying wholly left of visibleLeft or right of
    // visibleRight are not kept: nothing of them could reach the screen.
    void Text(const char* text, size_t length, float x, float y, float visibleLeft, float visibleRight);

    // Draws and forgets what was kept.
    void Flush();
    bool Empty() const { return m_runs.empty() && !m_colorPending; }

private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
    };
    struct Run {
        uint32_t primitive;
        bool textured;
        uint32_t first;
        uint32_t count;
        // A text whose last glyphs were not kept still leaves the current
        // texture coordinate where its last glyph would have.
        bool trail;
        float trailU, trailV;
    };

    // The run the next shape of this kind goes into; shapes that GL cannot
    // join in one glBegin/glEnd start a run of their own.
    Run& RunFor(uint32_t primitive, bool textured, bool joinable);
    // The four corners of a rectangle in the order the primitives draw them.
    void RectCorners(Vec2 pos, Vec2 size, uint32_t primitive, bool joinable);
    void Add(float x, float y, float u = 0.0f, float v = 0.0f);

    bool m_immediate = false;
    Font* m_font = nullptr;
    std::vector<Vertex> m_vertices;
    std::vector<Run> m_runs;
    float m_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // A colour set since the last flush, for the current colour a flush leaves.
    bool m_colorPending = false;
};

}  // namespace velm
