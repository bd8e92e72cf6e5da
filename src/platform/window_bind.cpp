/*
 * Gives scripts read access to the window's size and focus state, plus one setter for its caption.
 * Sizes and the full-screen flag come from g_window and read as 0 while there is none; focus is
 * asked from SDL at each call. The table at the end ties script names to these functions.
 */
#include "platform/window_bind.h"

#include <SDL.h>

#include "host/bindings.h"
#include "platform/window.h"

namespace velm {

namespace {

int GetDimen(gmThread* t) {
    t->PushV2(float(g_window ? g_window->m_width : 0), float(g_window ? g_window->m_height : 0));
    return GM_OK;
}

int GetMonitorDimen(gmThread* t) {
    t->PushV2(float(g_window ? g_window->m_desktopWidth : 0), float(g_window ? g_window->m_desktopHeight : 0));
    return GM_OK;
}

int AppState(gmThread* t, Uint8 flag) {
    // Reduces the masked bit to 1 or 0, whichever flag is asked: a state of 6 masked with
    // SDL_APPACTIVE (4) gives 4 and pushes 1.
    t->PushInt((SDL_GetAppState() & flag) ? 1 : 0);
    return GM_OK;
}

int IsMouseFocus(gmThread* t) { return AppState(t, SDL_APPMOUSEFOCUS); }
int IsKeyboardFocus(gmThread* t) { return AppState(t, SDL_APPINPUTFOCUS); }
int IsAppActive(gmThread* t) { return AppState(t, SDL_APPACTIVE); }

int IsFullScreen(gmThread* t) {
    t->PushInt(g_window && g_window->m_fullscreen ? 1 : 0);
    return GM_OK;
}

int SetTitle(gmThread* t) {
    const char* title;
    // The count is checked first, so parameter 0 is read only when it was passed.
    if (!gmCheckNumParams(t, 1) || !gmCheckString(t, 0, &title)) return GM_EXCEPTION;
    Window::SetTitle(title);
    return GM_OK;
}

const gmFunctionEntry kWindowLibrary[] = {
    {"GetDimen", GetDimen, nullptr},
    {"GetMonitorDimen", GetMonitorDimen, nullptr},
    {"IsMouseFocus", IsMouseFocus, nullptr},
    {"IsKeyboardFocus", IsKeyboardFocus, nullptr},
    {"IsAppActive", IsAppActive, nullptr},
    {"IsFullScreen", IsFullScreen, nullptr},
    {"SetTitle", SetTitle, nullptr},
};

}  // namespace

void RegisterWindowLibrary(gmMachine* machine) {
    gmAddLibrary(machine, "Window", kWindowLibrary);
}

}  // namespace velm
