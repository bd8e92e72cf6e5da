#pragma once
// The one SDL window with its OpenGL context, and the sizes the rest of the
// engine reads (cameras, GUI, mouse coordinates, screen grabs).
#include <cstdint>

struct SDL_Surface;

namespace velm {

class Window {
public:
    // Opens the video mode from the settings file; see Window.cpp for the order.
    Window();

    // Shows the frame drawn so far (swaps the GL buffers).
    void Present();

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_desktopWidth = 0;
    int32_t m_desktopHeight = 0;
    bool m_fullscreen = false;
    SDL_Surface* m_screen = nullptr;
};

extern Window* g_window;
// Creates the window service unless it exists.
Window* CreateWindow();
// SDL_Quit, then the service is deleted.
void DestroyWindow();

}  // namespace velm
