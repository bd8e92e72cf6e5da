#include "platform/window.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>

#include "platform/window_icon.h"

namespace velm {

Window* g_window = nullptr;

Window::Window(const Settings& settings) {
    m_width = settings.window.width;
    m_height = settings.window.height;
    const int fps = settings.window.fps;
    m_fullscreen = settings.window.fullscreen;
    // The frame rate's own warning comes from the script host, which uses it.
    for (const Settings::Problem& problem : settings.problems)
        if (problem.section == "Window" && problem.key != "FPS") std::printf("%s\n", problem.text.c_str());
    // "ShowConsole" 0 would hide the process's console window. A program
    // started from a terminal does not own that terminal, so there is
    // nothing of ours to hide and standard output stays as it is.

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        m_failure = std::string("Cannot start SDL's video: ") + SDL_GetError();
        return;
    }
    SetTitle(settings.window.title);
    SetWindowIcon("common/img/icon.bmp");

    // Read before any video mode is set, so this is the desktop's mode.
    if (const SDL_VideoInfo* info = SDL_GetVideoInfo()) {
        m_desktopWidth = info->current_w;
        m_desktopHeight = info->current_h;
    }
    char driver[64] = "";
    if (!SDL_VideoDriverName(driver, sizeof driver)) driver[0] = '\0';

    if (m_fullscreen) {
        m_width = m_desktopWidth;
        m_height = m_desktopHeight;
    }
    std::printf("%dx%d @ %d hz. Driver: %s\n", m_width, m_height, fps, driver);

    if (!settings.windowSizeError.empty()) {
        m_failure = settings.windowSizeError;
        return;
    }
    // SDL takes any int and fails late (a negative size gives a window
    // without GL context); every later size in the engine trusts these.
    if (m_width < 1 || m_height < 1 || m_width > kMaxSize || m_height > kMaxSize) {
        char text[160];
        std::snprintf(text, sizeof text, "The window size %dx%d is out of range (1 to %d in each direction)", m_width,
                      m_height, kMaxSize);
        m_failure = text;
        return;
    }

    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    Uint32 flags = SDL_HWSURFACE | SDL_OPENGL | SDL_DOUBLEBUF;
    if (m_fullscreen) flags |= SDL_FULLSCREEN;
    m_screen = SDL_SetVideoMode(m_width, m_height, 0, flags);
    if (!m_screen) {
        char text[96];
        std::snprintf(text, sizeof text, "Cannot set the video mode %dx%d: ", m_width, m_height);
        m_failure = text + std::string(SDL_GetError());
        return;
    }
    // A mode without a current GL context answers no GL query.
    if (!glGetString(GL_VERSION)) {
        m_failure = std::string("No OpenGL context for the window: ") + SDL_GetError();
        m_screen = nullptr;
        return;
    }
    glViewport(0, 0, m_width, m_height);
}

Window* CreateWindow(const Settings& settings) {
    if (!g_window) g_window = new Window(settings);
    return g_window;
}

void DestroyWindow() {
    if (!g_window) return;
    SDL_Quit();
    delete g_window;
    g_window = nullptr;
}

void Window::Present() { SDL_GL_SwapBuffers(); }

std::string Window::CutCaption(const std::string& title) {
    if (title.size() <= kMaxCaptionBytes) return title;
    size_t end = kMaxCaptionBytes;
    // Back off continuation bytes, then the lead byte of the cut sequence.
    while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) --end;
    return title.substr(0, end);
}

void Window::SetTitle(const std::string& title) { SDL_WM_SetCaption(CutCaption(title).c_str(), nullptr); }

}  // namespace velm
