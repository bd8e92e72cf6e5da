#include "platform/input_bind.h"

#include <SDL.h>

#include "host/bindings.h"
#include "platform/input.h"
#include "platform/window.h"

namespace velm {

namespace {

// The three mouse button tests share their checks.
int MouseTest(gmThread* t, bool (Input::*test)(int) const) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_INT);
    t->PushInt(g_input && (g_input->*test)(t->ParamInt(0)) ? 1 : 0);
    return GM_OK;
}

int IsMouseDown(gmThread* t) { return MouseTest(t, &Input::IsMouseDown); }
int DidMouseJustGoDown(gmThread* t) { return MouseTest(t, &Input::DidMouseJustGoDown); }
int DidMouseJustGoUp(gmThread* t) { return MouseTest(t, &Input::DidMouseJustGoUp); }

int GetMousePos(gmThread* t) {
    t->PushV2(float(g_input ? g_input->m_mouseX : 0), float(g_input ? g_input->m_mouseY : 0));
    return GM_OK;
}

int GetMousePosRel(gmThread* t) {
    t->PushV2(float(g_input ? g_input->m_mouseDX : 0), float(g_input ? g_input->m_mouseDY : 0));
    return GM_OK;
}

int SetMousePos(gmThread* t) {
    float x, y;
    if (t->GetNumParams() == 1) {
        GM_CHECK_PARAM(t, 0, GM_VEC2);
        x = t->Param(0).m_float;
        y = t->Param(0).m_y;
    } else if (t->GetNumParams() == 2) {
        // Either parameter of the wrong type is reported as parameter 0.
        if (!gmIsNumber(t->Param(0)) || !gmIsNumber(t->Param(1))) {
            gmParamError(t, 0, GM_FLOAT_OR_INT);
            return GM_EXCEPTION;
        }
        x = gmToFloat(t->Param(0));
        y = gmToFloat(t->Param(1));
    } else {
        return GM_EXCEPTION;
    }
    // Script coordinates are bottom-up like GetMousePos.
    int height = g_window ? g_window->m_height : 0;
    SDL_WarpMouse(Uint16(gmFloatToIntOrZero(x)), Uint16(height - gmFloatToIntOrZero(y)));
    return GM_OK;
}

int DidMouseWheelHit(gmThread* t) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_INT);
    int which = t->ParamInt(0);
    // Only 0 (up) and 1 (down) mean something; other values read as no hit.
    bool hit = g_input && ((which == 0 && g_input->m_wheelUp) || (which == 1 && g_input->m_wheelDown));
    t->PushInt(hit ? 1 : 0);
    return GM_OK;
}

int DidMouseDoubleClick(gmThread* t) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_INT);
    t->PushInt(g_input && g_input->m_doubleClicked ? 1 : 0);
    return GM_OK;
}

int KeyTest(gmThread* t, bool (Input::*test)(const std::string&) const) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_STRING);
    t->PushInt(g_input && (g_input->*test)(t->ParamString(0)) ? 1 : 0);
    return GM_OK;
}

int IsKeyDown(gmThread* t) { return KeyTest(t, &Input::IsKeyDown); }
int DidKeyJustGoDown(gmThread* t) { return KeyTest(t, &Input::DidKeyJustGoDown); }
int DidKeyJustGoUp(gmThread* t) { return KeyTest(t, &Input::DidKeyJustGoUp); }

const gmFunctionEntry kInputLibrary[] = {
    {"IsMouseDown", IsMouseDown, nullptr},
    {"DidMouseJustGoDown", DidMouseJustGoDown, nullptr},
    {"DidMouseJustGoUp", DidMouseJustGoUp, nullptr},
    {"GetMousePos", GetMousePos, nullptr},
    {"GetMousePosRel", GetMousePosRel, nullptr},
    {"SetMousePos", SetMousePos, nullptr},
    {"DidMouseWheelHit", DidMouseWheelHit, nullptr},
    {"DidMouseDoubleClick", DidMouseDoubleClick, nullptr},
    {"IsKeyDown", IsKeyDown, nullptr},
    {"DidKeyJustGoDown", DidKeyJustGoDown, nullptr},
    {"DidKeyJustGoUp", DidKeyJustGoUp, nullptr},
};

}  // namespace

void RegisterInputLibrary(gmMachine* machine) {
    gmAddLibrary(machine, "Input", kInputLibrary);
}

}  // namespace velm
