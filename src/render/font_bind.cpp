/*
 * Gives scripts a Font type: NewFont reads a path and a cell size and loads the sheet, and the
 * method functions receive the Font itself and draw, measure or report the cell size. kFontType
 * joins constructor and method table, and RegisterFontType hands it to the machine.
 */
#include "render/font_bind.h"

#include <string>

#include "host/bindings.h"
#include "render/font.h"

namespace velm {

namespace {

// A script string with every byte, zeros included.
std::string Bytes(const gmStringObject* s) {
    // The length is passed explicitly because a bare pointer would end the text at its first zero
    // byte: five bytes with a zero in third place would draw and measure as 2 glyphs.
    return std::string(s->GetString(), static_cast<size_t>(s->GetLength()));
}

int NewFont(gmThread* t) {
    const char* path;
    int charWidth, charHeight;
    if (!gmCheckNumParams(t, 3) || !gmCheckString(t, 0, &path) || !gmCheckInt(t, 1, &charWidth) ||
        !gmCheckInt(t, 2, &charHeight))
        return GM_EXCEPTION;
    // Allocated only after the parameters have passed, so a refused call leaves no Font behind.
    Font* font = new Font();
    font->Load(path, charWidth, charHeight);
    PushEngineObject(t, font);
    return GM_OK;
}

int Print(gmThread* t, Font* font) {
    gmStringObject* text;
    Vec2 pos;
    if (!gmCheckNumParams(t, 2) || !gmCheckString(t, 0, &text) || !gmCheckV2(t, 1, &pos)) return GM_EXCEPTION;
    font->Print(Bytes(text), pos.x, pos.y);
    return GM_OK;
}

int GetTextDimen(gmThread* t, Font* font) {
    gmStringObject* text;
    if (!gmCheckNumParams(t, 1) || !gmCheckString(t, 0, &text)) return GM_EXCEPTION;
    const Vec2 size = font->GetTextDimen(Bytes(text));
    t->PushV2(size.x, size.y);
    return GM_OK;
}

int GetCharHeight(gmThread* t, Font* font) {
    t->PushInt(font->m_charHeight);
    return GM_OK;
}

int GetCharWidth(gmThread* t, Font* font) {
    t->PushInt(font->m_charWidth);
    return GM_OK;
}

const gmFunctionEntry kFontMethods[] = {
    {"Print", gmMethod<Font, Print>, nullptr},
    {"GetTextDimen", gmMethod<Font, GetTextDimen>, nullptr},
    {"GetCharHeight", gmMethod<Font, GetCharHeight>, nullptr},
    {"GetCharWidth", gmMethod<Font, GetCharWidth>, nullptr},
};

const EngineType kFontType = {"Font", NewFont, kFontMethods, gmCountOf(kFontMethods)};

}  // namespace

void RegisterFontType(gmMachine* machine) { RegisterEngineType<Font>(machine, kFontType); }

}  // namespace velm
