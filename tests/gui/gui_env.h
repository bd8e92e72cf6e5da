#pragma once
// The GUI tests' world: one SDL window with its GL context per process (with
// the renderer and the texture cache), a fresh Imgui and a scripted Input per
// test, and what a frame drew, read back through GL feedback as rectangles,
// lines and strings of the GUI font.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_style.h"
#include "gui/imgui.h"
#include "platform/input.h"
#include "render/gl.h"

namespace gui_test {

int WindowWidth();
int WindowHeight();

struct Rgba {
    float r, g, b, a;
};

// A filled axis-aligned rectangle in the GUI's convention (top-left, size).
struct Rect {
    int x, top, w, h;
    Rgba c;
};

struct Line {
    float x0, y0, x1, y1;
    Rgba c;
};

// A run of glyphs of the GUI font on one line, and its top-left corner.
struct Text {
    int x, top;
    std::string s;
    Rgba c;
};

struct Scene {
    std::vector<Rect> rects;
    std::vector<Line> lines;
    std::vector<Text> texts;
    int triangles = 0;  // triangles that are neither rectangles nor glyphs (circles)

    // The first string equal to s, or null.
    const Text* FindText(const std::string& s) const;
    // The first rectangle with exactly this geometry, or null.
    const Rect* FindRect(int x, int top, int w, int h) const;
    // Rectangles drawn in a colour (alpha included).
    std::vector<Rect> RectsOf(velm::GuiColor c, float alpha) const;
    // Whether the rectangle's four edges were drawn as lines in colour c.
    bool HasOutline(int x, int top, int w, int h, velm::GuiColor c, float alpha) const;
    bool HasLine(float x0, float y0, float x1, float y1) const;
    // Every string, in drawing order, for failure messages.
    std::string Describe() const;
};

bool SameColour(const Rgba& a, velm::GuiColor c, float alpha);

// One test's GUI and devices. Each Frame() is one pass of the main loop:
// input update, the GUI calls (captured), the GUI's end of frame.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The mouse in window pixels, y up.
    void MoveTo(int x, int y);
    void Press();
    void Release();
    void SetKey(const char* name, bool down);
    // Typed in the next frame only.
    void Type(char c) { m_typed = c; }
    void WheelDown() { m_wheelDown = true; }
    void WheelUp() { m_wheelUp = true; }
    // Seconds on the text input's clock.
    void AdvanceTime(double seconds) { m_time += seconds; }

    Scene Frame(const std::function<void(velm::Imgui&)>& body);
    // A frame drawn for real (not captured), for reading pixels back.
    void DrawFrame(const std::function<void(velm::Imgui&)>& body);

    // The window's record, or null.
    velm::GuiWindow* Window(const std::string& name);

    velm::Imgui& gui() { return *velm::g_imgui; }

    velm::InputFrame m_devices;
    std::unique_ptr<velm::Input> m_input;
    char m_typed = 0;
    bool m_wheelUp = false;
    bool m_wheelDown = false;
    double m_time = 100.0;
    // Time between frames on the double-click timer: by default presses in
    // successive frames never make a double click.
    double m_frameSeconds = 0.5;

private:
    void UpdateInput();
};

// Runs draw in GL_FEEDBACK mode and decodes what GL produced.
Scene Capture(const std::function<void()>& draw);

// Back buffer pixel, 0..255 per channel.
struct Pixel {
    int r, g, b, a;
};
Pixel ReadPixel(int x, int y);

}  // namespace gui_test
