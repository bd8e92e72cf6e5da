#pragma once
// Single-line text in a fixed-width bitmap font: one sheet of 256 glyphs in
// a 16 x 16 grid of equal cells, glyph c at column c % 16, row c / 16,
// rows counted from texture coordinate v = 0.
#include <cstdint>
#include <string>

#include "core/handle.h"
#include "render/texture.h"
#include "render/vec.h"

namespace velm {

class Font : public HandledObj<Font> {
public:
    // Takes the sheet from the texture cache (releasing any sheet held
    // before) and sets the cell size. A sheet of width or height 0 (a
    // missing image) gives zero glyph steps and Print then draws no quads.
    void Load(const std::string& path, int32_t charWidth, int32_t charHeight);

    // Draws text, every byte one glyph, with the first glyph's top-left
    // corner at (x, y) in a y-up space (the glyphs hang below y), in the
    // current colour. Line feeds and tabs draw their own cells.
    void Print(const std::string& text, float x, float y);

    // What Print does around its glyphs (the GUI's draw list batches glyphs
    // between the two): the sheet on unit 0, pixel-sharp; then texturing off
    // and nothing bound there. Both need a sheet (m_texture).
    void BindSheet();
    void UnbindSheet();

    // (bytes x charWidth, charHeight).
    Vec2 GetTextDimen(const std::string& text) const;

    // The texture coordinate of the top-left corner of glyph c.
    Vec2 GlyphOrigin(unsigned char c) const;

    StrongHandle<Texture> m_texture;
    int32_t m_charWidth = 0;
    int32_t m_charHeight = 0;
    float m_uStep = 0.0f;
    float m_vStep = 0.0f;
};

}  // namespace velm
