#include "platform/input_bind.h"

#include <SDL.h>

#include "host/bindings.h"
#include "platform/input.h"
#include "platform/window.h"

namespace velm {

namespace {

// The three mouse button tests share their checks.
int MouseTest(gmThread* t, bool (Input::*test)(int) const) {
    int button;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &button)) return GM_EXCEPTION;
    t->PushInt(g_input && (g_input->*test)(button) ? 1 : 0);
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

// A mouse position as scripts give it (the vectors live above this layer).
struct MousePoint {
    float x = 0.0f;
    float y = 0.0f;
};

int SetMousePos(gmThread* t) {
    MousePoint at;
    if (t->GetNumParams() == 1) {
        if (!gmCheckV2(t, 0, &at)) return GM_EXCEPTION;
    } else if (t->GetNumParams() == 2) {
        // Both are passed, so these only read; either parameter of the wrong
        // type is reported as parameter 0.
        if (!gmOptNumber(t, 0, &at.x, 0.0f) || !gmOptNumber(t, 1, &at.y, 0.0f)) {
            gmParamError(t, 0, GM_FLOAT_OR_INT);
            return GM_EXCEPTION;
        }
    } else {
        return GM_EXCEPTION;
    }
    // Script coordinates are bottom-up like GetMousePos.
    int height = g_window ? g_window->m_height : 0;
    SDL_WarpMouse(Uint16(gmFloatToIntOrZero(at.x)), Uint16(height - gmFloatToIntOrZero(at.y)));
    return GM_OK;
}

int DidMouseWheelHit(gmThread* t) {
    int which;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &which)) return GM_EXCEPTION;
    // Only 0 (up) and 1 (down) mean something; other values read as no hit.
    bool hit = g_input && ((which == 0 && g_input->m_wheelUp) || (which == 1 && g_input->m_wheelDown));
    t->PushInt(hit ? 1 : 0);
    return GM_OK;
}

// The button is checked but not read: a double click is any button's.
int DidMouseDoubleClick(gmThread* t) {
    if (!gmCheckNumParams(t, 1) || !gmCheckParam(t, 0, GM_INT)) return GM_EXCEPTION;
    t->PushInt(g_input && g_input->m_doubleClicked ? 1 : 0);
    return GM_OK;
}

int KeyTest(gmThread* t, bool (Input::*test)(const std::string&) const) {
    const char* key;
    if (!gmCheckNumParams(t, 1) || !gmCheckString(t, 0, &key)) return GM_EXCEPTION;
    t->PushInt(g_input && (g_input->*test)(key) ? 1 : 0);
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
