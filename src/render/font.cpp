/*
 * Draws fixed-width text from a texture holding a grid of glyphs, 16 to a row, indexed by byte
 * value. Load fetches the sheet and works out the size of one cell in texture coordinates; Print
 * binds the sheet, emits one quad per byte and unbinds it again.
 */
#include "render/font.h"

#include "render/gl.h"
#include "render/texture_cache.h"

namespace velm {

void Font::Load(const std::string& path, int32_t charWidth, int32_t charHeight) {
    m_texture = g_textureCache ? g_textureCache->Get(path) : StrongHandle<Texture>();
    m_charWidth = charWidth;
    m_charHeight = charHeight;
    // Cleared before the early return, so a failed reload cannot keep the steps of an earlier
    // sheet; Print draws no quads while they are 0.
    m_uStep = 0.0f;
    m_vStep = 0.0f;
    if (!m_texture || m_texture->m_width <= 0 || m_texture->m_height <= 0) return;
    // The sheet is 16 cells wide: a cell is 1/16 of the part the grid uses.
    m_uStep = (16.0f * static_cast<float>(charWidth) / static_cast<float>(m_texture->m_width)) * 0.0625f;
    // Cells 16 high on a sheet 256 high give 16 * 16 / 256 * 0.0625 = 0.0625.
    m_vStep = (16.0f * static_cast<float>(charHeight) / static_cast<float>(m_texture->m_height)) * 0.0625f;
}

Vec2 Font::GlyphOrigin(unsigned char c) const {
    // 'A' is 65, so column 1, row 4.
    return {static_cast<float>(c % 16) * m_uStep, static_cast<float>(c / 16) * m_vStep};
}

Vec2 Font::GetTextDimen(const std::string& text) const {
    // Counts bytes on a single line: a newline or each byte of a multi-byte character takes a full
    // cell.
    return {static_cast<float>(text.size()) * static_cast<float>(m_charWidth),
            static_cast<float>(m_charHeight)};
}

void Font::Print(const std::string& text, float x, float y) {
    if (!m_texture) return;
    BindSheet();
    glBegin(GL_QUADS);
    if (m_uStep > 0.0f && m_vStep > 0.0f) {
        const float w = static_cast<float>(m_charWidth);
        const float top = y;
        // y is the top edge of the text, and glyphs extend downwards from it.
        const float bottom = y - static_cast<float>(m_charHeight);
        for (size_t i = 0; i < text.size(); ++i) {
            // The cast keeps bytes above 127 from turning negative where char is signed: 200 gives
            // column 8, row 12.
            const Vec2 uv = GlyphOrigin(static_cast<unsigned char>(text[i]));
            const float left = x + static_cast<float>(i) * w;
            const float right = left + w;
            glTexCoord2f(uv.x, uv.y);
            glVertex2f(left, top);
            glTexCoord2f(uv.x + m_uStep, uv.y);
            glVertex2f(right, top);
            glTexCoord2f(uv.x + m_uStep, uv.y + m_vStep);
            glVertex2f(right, bottom);
            glTexCoord2f(uv.x, uv.y + m_vStep);
            glVertex2f(left, bottom);
        }
    }
    glEnd();
    UnbindSheet();
}

void Font::BindSheet() {
    Texture& sheet = *m_texture;
    // Unit 0 first: the enable must land on the unit the sheet is bound to.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, sheet.m_glId);
    sheet.m_boundUnit = 0;
    // Pixel-sharp glyphs.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Filters belong to the texture object, so they stay set after the sheet is unbound.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Font::UnbindSheet() {
    Texture& sheet = *m_texture;
    glDisable(GL_TEXTURE_2D);
    // Relies on the unit BindSheet recorded, so it has to run after it; the -1 stored below marks
    // the sheet as unbound.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(sheet.m_boundUnit));
    glBindTexture(GL_TEXTURE_2D, 0);
    sheet.m_boundUnit = -1;
}

}  // namespace velm
