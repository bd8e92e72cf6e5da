#pragma once
// The one SDL window with its OpenGL context, and the sizes the rest of the
// engine reads (cameras, GUI, mouse coordinates, screen grabs).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/settings.h"

struct SDL_Surface;

namespace velm {

class Window {
public:
    // Opens the video mode from the "Window" settings; see window.cpp for the
    // order. When no window with a GL context can be made, m_failure says why
    // (with SDL's own words) and m_screen stays null.
    explicit Window(const Settings& settings);

    // The largest width and height a window may ask for (GL drivers draw at
    // most this far); a size outside 1 to this is refused.
    static constexpr int32_t kMaxSize = 16384;

    // Shows the frame drawn so far (swaps the GL buffers).
    void Present();

    // Sets the caption, cut by CutCaption: X refuses a very long one and
    // ends the process.
    static void SetTitle(const std::string& title);
    // At most kMaxCaptionBytes bytes, cut before a UTF-8 sequence that would
    // not fit whole.
    static constexpr size_t kMaxCaptionBytes = 4096;
    static std::string CutCaption(const std::string& title);

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_desktopWidth = 0;
    int32_t m_desktopHeight = 0;
    bool m_fullscreen = false;
    SDL_Surface* m_screen = nullptr;
    std::string m_failure;
};

extern Window* g_window;
// Creates the window service unless it exists (tests leave the settings to
// the file).
Window* CreateWindow(const Settings& settings = Settings::Load());
// SDL_Quit, then the service is deleted.
void DestroyWindow();

}  // namespace velm
