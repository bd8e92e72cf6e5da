#include "render/font_bind.h"

#include <string>

#include "host/bindings.h"
#include "render/font.h"
#include "script/string_object.h"

namespace velm {

int g_fontType = 0;

namespace {

// A string parameter with every byte, zeros included (its type checked before).
std::string StringParam(gmThread* t, int index) {
    const gmStringObject* s = t->Param(index).GetStringObject();
    return std::string(s->GetString(), static_cast<size_t>(s->GetLength()));
}

int NewFont(gmThread* t) {
    if (!CheckNumParams(t, 3)) return GM_EXCEPTION;
    if (!CheckParam(t, 0, GM_STRING) || !CheckParam(t, 1, GM_INT) || !CheckParam(t, 2, GM_INT)) return GM_EXCEPTION;
    Font* font = new Font();
    font->Load(t->ParamString(0), t->ParamInt(1), t->ParamInt(2));
    PushEngineObject(t, g_fontType, font);
    return GM_OK;
}

Font* This(gmThread* t) { return ThisObject<Font>(t, g_fontType); }

int Print(gmThread* t) {
    Font* font = This(t);
    if (!font) return GM_EXCEPTION;
    if (!CheckNumParams(t, 2) || !CheckParam(t, 0, GM_STRING) || !CheckParam(t, 1, GM_VEC2)) return GM_EXCEPTION;
    const gmVariable& pos = t->Param(1);
    font->Print(StringParam(t, 0), pos.m_float, pos.m_y);
    return GM_OK;
}

int GetTextDimen(gmThread* t) {
    Font* font = This(t);
    if (!font) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_STRING)) return GM_EXCEPTION;
    const Vec2 size = font->GetTextDimen(StringParam(t, 0));
    t->PushV2(size.x, size.y);
    return GM_OK;
}

int GetCharHeight(gmThread* t) {
    Font* font = This(t);
    if (!font) return GM_EXCEPTION;
    t->PushInt(font->m_charHeight);
    return GM_OK;
}

int GetCharWidth(gmThread* t) {
    Font* font = This(t);
    if (!font) return GM_EXCEPTION;
    t->PushInt(font->m_charWidth);
    return GM_OK;
}

const gmFunctionEntry kFontMethods[] = {
    {"Print", Print, nullptr},
    {"GetTextDimen", GetTextDimen, nullptr},
    {"GetCharHeight", GetCharHeight, nullptr},
    {"GetCharWidth", GetCharWidth, nullptr},
};

}  // namespace

void RegisterFontType(gmMachine* machine) {
    const gmFunctionEntry constructor = {"Font", NewFont, nullptr};
    machine->AddLibrary(nullptr, &constructor, 1);
    g_fontType = machine->NewUserType("Font");
    machine->AddTypeMethods(g_fontType, kFontMethods, int(sizeof kFontMethods / sizeof kFontMethods[0]));
    SetEngineTypeCallbacks<Font>(machine, g_fontType);
}

}  // namespace velm
