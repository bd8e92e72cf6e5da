// The draw list against drawing each shape at once: frames of windows with
// every kind of item, read back from the framebuffer, must match pixel for
// pixel, and leave the same GL state behind (current colour and texture
// coordinate, the font's texture unit). Scripts that draw with Gfx between
// their Gui calls see their drawing land between the items as before.
#include "gui/draw_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_bind.h"
#include "gui/imgui.h"
#include "gui_env.h"
#include "render/cubic_spline2d.h"
#include "render/gfx_bind.h"
#include "render/line_graph.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;
using namespace gui_test;

namespace {

// The GL state a frame of GUI drawing leaves behind.
struct GlState {
    float color[4];
    float texCoord[4];
    GLint activeTexture;
    GLint binding;
    GLboolean texturing;
};

GlState ReadGlState() {
    GlState s{};
    glGetFloatv(GL_CURRENT_COLOR, s.color);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, s.texCoord);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.binding);
    s.texturing = glIsEnabled(GL_TEXTURE_2D);
    glActiveTexture(static_cast<GLenum>(s.activeTexture));
    return s;
}

std::vector<unsigned char> ReadFramebuffer() {
    std::vector<unsigned char> pixels(static_cast<size_t>(WindowWidth()) * WindowHeight() * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WindowWidth(), WindowHeight(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Pixels that differ, and the first of them for the message.
std::string Differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    size_t count = 0;
    std::string first;
    for (size_t i = 0; i < a.size(); i += 4) {
        if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2] && a[i + 3] == b[i + 3]) continue;
        if (count++ == 0) {
            const size_t p = i / 4;
            char text[160];
            std::snprintf(text, sizeof text, " first at (%zu, %zu): %d,%d,%d,%d vs %d,%d,%d,%d",
                          p % static_cast<size_t>(WindowWidth()), p / static_cast<size_t>(WindowWidth()), a[i],
                          a[i + 1], a[i + 2], a[i + 3], b[i], b[i + 1], b[i + 2], b[i + 3]);
            first = text;
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ;" + first;
}

size_t LitPixels(const std::vector<unsigned char>& a) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i += 4) n += (a[i] | a[i + 1] | a[i + 2]) != 0;
    return n;
}

class DrawListPixels : public GuiTest {
protected:
    // One frame drawn each shape at once, then through the list, then at
    // once again (the frames must not depend on which one came first).
    void ExpectSamePixels(const std::function<void(Imgui&)>& body) {
        std::vector<unsigned char> frames[3];
        GlState states[3];
        const bool immediate[3] = {true, false, true};
        for (int i = 0; i < 3; ++i) {
            gui().m_drawList.SetImmediate(immediate[i]);
            // Colour and texture coordinate the GUI must leave as it found or set them.
            glColor4f(0.3f, 0.6f, 0.9f, 0.5f);
            glTexCoord2f(0.25f, 0.75f);
            DrawFrame(body);
            frames[i] = ReadFramebuffer();
            states[i] = ReadGlState();
        }
        gui().m_drawList.SetImmediate(false);
        ASSERT_EQ(Differences(frames[0], frames[2]), "") << "the frame itself is not repeatable";
        EXPECT_GT(LitPixels(frames[0]), 1000u) << "the frame drew next to nothing";
        EXPECT_EQ(Differences(frames[0], frames[1]), "");
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(states[0].color[k], states[1].color[k]) << "current colour " << k;
            EXPECT_EQ(states[0].texCoord[k], states[1].texCoord[k]) << "current texture coordinate " << k;
        }
        EXPECT_EQ(states[0].activeTexture, states[1].activeTexture);
        EXPECT_EQ(states[0].binding, states[1].binding);
        EXPECT_EQ(states[0].texturing, states[1].texturing);
    }

    std::string m_text = "an edited line of text that is longer than its box";
    StrongHandle<LineGraph> m_graph{new LineGraph(0.0f, 1.0f, 120, 40, 32)};
    StrongHandle<CubicSpline2d> m_spline{new CubicSpline2d()};
};

void EveryItem(Imgui& g, std::string& text, LineGraph& graph, CubicSpline2d& spline) {
    g.Header("Header");
    g.Print("A label");
    g.PrintLines("two\nlines");
    g.Button("Button", 3);
    g.SameLine();
    g.Button("Compact", 0);
    g.CheckBox("Check", true);
    g.DropDown("Drop", false);
    const char* const rows[] = {"one", "two", "three"};
    g.Select(3, rows, 1);
    g.Tab();
    g.SliderFloat("Float", 0.25f, 0.0f, 1.0f);
    g.SliderInt("Int", 7, 0, 10);
    g.Untab();
    g.Separator();
    g.SliderV2("V2", Vec2{0.1f, 0.9f}, Vec2{0.0f, 0.0f}, Vec2{1.0f, 1.0f});
    g.SliderV3("V3", Vec3{0.1f, 0.5f, 0.9f}, Vec3{0.0f, 0.0f, 0.0f}, Vec3{1.0f, 1.0f, 1.0f});
    g.SliderRGB("RGB", Vec3{0.8f, 0.2f, 0.4f});
    g.SliderHSV("HSV", Vec3{0.2f, 0.7f, 0.3f});
    g.FillBarFloat("Fill", 0.6f, 0.0f, 1.0f);
    g.FillBarInt("Fill int", 3, 0, 10);
    g.FillBarV2("Fill v2", Vec2{0.2f, 0.4f}, Vec2{0.0f, 0.0f}, Vec2{1.0f, 1.0f});
    g.FillBarV3("Fill v3", Vec3{0.2f, 0.4f, 0.8f}, Vec3{0.0f, 0.0f, 0.0f}, Vec3{1.0f, 1.0f, 1.0f});
    g.TextInput("Input", text, 120);
    g.LineGraph(graph);
    g.Print("after the graph");
    g.CubicSpline2d(spline, Vec2{0.0f, 0.0f}, Vec2{1.0f, 1.0f}, 120, 80);
    g.Print(std::string(3000, 'w') + " a line far wider than the window and the screen");
}

}  // namespace

TEST_F(DrawListPixels, EveryItemInOverlappingWindowsMatchesDrawingEachShapeAtOnce) {
    for (int i = 0; i < 32; ++i) m_graph->PushVal(static_cast<float>(i % 7) / 7.0f);
    m_spline->AddControlPt({0.1f, 0.2f});
    m_spline->AddControlPt({0.5f, 0.8f});
    m_spline->AddControlPt({0.9f, 0.3f});

    auto body = [&](Imgui& g) {
        // The tall window scrolled half-way, so its content is translated and cut.
        g.Begin("Items", 20, 700, 330, 660);
        g.SetScrollY(0.5f);
        EveryItem(g, m_text, *m_graph, *m_spline);
        g.End();
        g.Begin("Unscrolled", 300, 690, 360, 560);
        EveryItem(g, m_text, *m_graph, *m_spline);
        g.End();
        // Title text running past the screen's left edge, and an auto-sized window.
        g.Begin("A window whose title begins left of the screen", -120, 120, 300, 90);
        g.Print("partly off screen");
        g.End();
        g.Begin("Auto", 900, 700, -1, -1);
        g.Print("auto-sized");
        g.Button("Press", 3);
        g.End();
        g.Begin("Minimised", 900, 400, 200, 200);
        g.Minimize();
        g.Print("not shown");
        g.End();
    };
    // Activate the tall window (scrollbars, resize handle) and the text input
    // (caret), then hover a button of the second window.
    MoveTo(100, 690);
    Frame([&](Imgui& g) { body(g); });
    Press();
    Frame([&](Imgui& g) { body(g); });
    Release();
    Frame([&](Imgui& g) { body(g); });
    ASSERT_NE(Window("Items"), nullptr);
    MoveTo(320, 580);
    Frame([&](Imgui& g) { body(g); });
    ExpectSamePixels(body);
}

TEST_F(DrawListPixels, ShapesKeptAtTheEdgesOfTheViewVolume) {
    // Long texts starting left of the screen and ending right of it, in a
    // window wider than the screen, scrolled sideways.
    auto body = [&](Imgui& g) {
        g.Begin("Wide", -200, 600, WindowWidth() + 400, 300);
        // Each ends in glyphs of its own, off screen: where the texture
        // coordinate is left shows whether the last glyph was accounted for.
        for (int i = 0; i < 8; ++i)
            g.Print(std::string(static_cast<size_t>(300 + 37 * i), static_cast<char>('a' + i)) + "end " +
                    std::to_string(i));
        g.End();
    };
    Frame([&](Imgui& g) { body(g); });
    ASSERT_NE(Window("Wide"), nullptr);
    Window("Wide")->m_scrollX = 0.37f;
    ExpectSamePixels(body);
}

// Scripts drawing between their Gui calls, inside a window and after it.
TEST_F(DrawListPixels, ScriptDrawingBetweenGuiCallsStaysBetweenTheItems) {
    auto machine = std::make_unique<gmMachine>();
    gmRegisterStandardLibraries(machine.get());
    RegisterGuiLibrary(machine.get());
    RegisterGfxLibrary(machine.get());
    const char* text =
        "Gui.Begin(\"Script\", 40, 600, 300, 300);\n"
        "Gui.Print(\"under the square\");\n"
        "Gui.Button(\"under too\");\n"
        "Gfx.Color(1.0, 0.0, 0.0, 0.5);\n"
        "Gfx.DrawRect(v2(40.0, 540.0), v2(80.0, 40.0));\n"
        "Gui.Print(\"over the square\");\n"
        "Gui.SliderFloat(\"over too\", 0.5, 0.0, 1.0);\n"
        "Gui.End();\n"
        "Gfx.Color(0.0, 0.0, 1.0, 0.5);\n"
        "Gfx.DrawRect(v2(60.0, 500.0), v2(60.0, 120.0));\n";
    auto body = [&](Imgui&) {
        machine->RunText(text);
        for (const std::string& e : machine->GetLog()) ADD_FAILURE() << e;
        machine->ClearLog();
    };
    Frame(body);
    ExpectSamePixels(body);
}
