#include "render/font_bind.h"

#include <string>

#include "host/bindings.h"
#include "render/font.h"

namespace velm {

namespace {

// A string parameter with every byte, zeros included (its type checked before).
std::string StringParam(gmThread* t, int index) {
    const gmStringObject* s = t->Param(index).GetStringObject();
    return std::string(s->GetString(), static_cast<size_t>(s->GetLength()));
}

int NewFont(gmThread* t) {
    GM_CHECK_NUM_PARAMS(t, 3);
    GM_CHECK_PARAM(t, 0, GM_STRING);
    GM_CHECK_PARAM(t, 1, GM_INT);
    GM_CHECK_PARAM(t, 2, GM_INT);
    Font* font = new Font();
    font->Load(t->ParamString(0), t->ParamInt(1), t->ParamInt(2));
    PushEngineObject(t, font);
    return GM_OK;
}

int Print(gmThread* t, Font* font) {
    GM_CHECK_NUM_PARAMS(t, 2);
    GM_CHECK_PARAM(t, 0, GM_STRING);
    GM_CHECK_PARAM(t, 1, GM_VEC2);
    const gmVariable& pos = t->Param(1);
    font->Print(StringParam(t, 0), pos.m_float, pos.m_y);
    return GM_OK;
}

int GetTextDimen(gmThread* t, Font* font) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_STRING);
    const Vec2 size = font->GetTextDimen(StringParam(t, 0));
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
    {"Print", Method<Font, Print>, nullptr},
    {"GetTextDimen", Method<Font, GetTextDimen>, nullptr},
    {"GetCharHeight", Method<Font, GetCharHeight>, nullptr},
    {"GetCharWidth", Method<Font, GetCharWidth>, nullptr},
};

const EngineType kFontType = {"Font", NewFont, kFontMethods, gmCountOf(kFontMethods)};

}  // namespace

void RegisterFontType(gmMachine* machine) { RegisterEngineType<Font>(machine, kFontType); }

}  // namespace velm
