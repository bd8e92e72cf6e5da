// Where windows, items and their text land, read back from what GL was given
// (feedback) and, for clipping, from the pixels.
#include <gtest/gtest.h>

#include "gui/imgui.h"
#include "gui_env.h"
#include "render/renderer.h"

using namespace velm;
using namespace gui_test;

namespace {

const GuiStyle& S = kGuiStyle;

class Layout : public GuiTest {};

TEST_F(Layout, WindowFrameAndItemsOfAFixedWindow) {
    const Scene s = Frame([](Imgui& g) {
        g.Begin("w", 100, 600, 400, 300);
        g.Print("Hello");
        g.Button("OK", 3);
        g.Button("ab", 0);
        g.Print("ab");
        g.SameLine();
        g.Print("cd");
        g.Tab();
        g.Print("t");
        g.Untab();
        g.Untab();  // at level 0: nothing
        g.Print("u");
        g.Tab();
        g.Header("H");
        g.Print("after");
        g.Separator();
        g.Print("end");
        g.End();
    });
    SCOPED_TRACE(s.Describe());

    // Body and title bar of an inactive window; its name dimmed.
    const Rect* body = s.FindRect(100, 600, 400, 300);
    ASSERT_TRUE(body);
    EXPECT_TRUE(SameColour(body->c, S.windowBg, 0.6f));
    const Rect* title = s.FindRect(100, 600, 400, 24);
    ASSERT_TRUE(title);
    EXPECT_TRUE(SameColour(title->c, S.titleInactive, 0.7f));
    const Text* name = s.FindText("w");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->x, 106);
    EXPECT_EQ(name->top, 594);
    EXPECT_NEAR(name->c.a, 0.6f, 0.01f);

    // The minimise button: 14 left of the right edge, 3 below the top.
    const Rect* minimise = s.FindRect(486, 597, 12, 18);
    ASSERT_TRUE(minimise);
    EXPECT_TRUE(SameColour(minimise->c, S.button, 1.0f));
    EXPECT_TRUE(s.HasOutline(486, 597, 12, 18, S.buttonOutline, 1.0f));
    ASSERT_TRUE(s.FindText("-"));
    EXPECT_EQ(s.FindText("-")->x, 489);

    // Items: the first 31 below the top and 6 right of the left edge.
    struct At {
        const char* text;
        int x, top;
    };
    const At expected[] = {
        {"Hello", 106, 569},
        {"OK", 109, 550},  // a padded button's text: 3 in from its corner at (106, 553)
        {"ab", 106, 531},  // an unpadded button's text sits on its corner
        {"cd", 122, 515},  // SameLine: 4 pixels right of "ab" (printed at (106, 515))
        {"t", 118, 499},   // one tab
        {"u", 106, 483},
        {"H", 106, 457},  // 7 lower; a header ignores the tab: the band starts at the window's edge
        {"after", 118, 432},
        {"end", 118, 403},
    };
    for (const At& e : expected) {
        const Text* t = s.FindText(e.text);
        ASSERT_TRUE(t) << e.text;
        EXPECT_EQ(t->x, e.x) << e.text;
        EXPECT_EQ(t->top, e.top) << e.text;
        EXPECT_TRUE(SameColour(t->c, S.text, 1.0f)) << e.text;
    }
    ASSERT_TRUE(s.FindRect(106, 553, 18, 18));  // "OK": 6n + 2p wide, 2p + 12 high
    ASSERT_TRUE(s.FindRect(106, 531, 12, 12));
    const Rect* band = s.FindRect(100, 460, 400, 21);
    ASSERT_TRUE(band);
    EXPECT_TRUE(SameColour(band->c, S.trackHover, 0.7f));
    EXPECT_TRUE(s.HasOutline(100, 460, 400, 20, S.text, 0.2f));
    // The separator's two lines, 4 and 5 below the cursor, window width - 12 long.
    EXPECT_TRUE(s.HasLine(118, 412, 506, 412));
    EXPECT_TRUE(s.HasLine(118, 411, 506, 411));

    // The content extent measured this frame: the header's band is the widest
    // item (390 from the edge), the last line ends 213 below the top.
    GuiWindow* w = Window("w");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->m_contentWidth, 390 + 6);
    EXPECT_EQ(w->m_contentHeight, 600 - 387 + 2);
    EXPECT_FALSE(w->m_isNew);
    EXPECT_EQ(w->m_titleMinWidth, 6 + 22);
}

TEST_F(Layout, LaterGeometryArgumentsAreIgnored) {
    Frame([](Imgui& g) {
        g.Begin("w", 100, 600, 400, 300);
        g.End();
    });
    const Scene s = Frame([](Imgui& g) {
        g.Begin("w", 10, 20, 50, 60);
        g.Print("x");
        g.End();
    });
    EXPECT_TRUE(s.FindRect(100, 600, 400, 300));
    ASSERT_TRUE(s.FindText("x"));
    EXPECT_EQ(s.FindText("x")->x, 106);
    EXPECT_EQ(s.FindText("x")->top, 569);
}

TEST_F(Layout, AutoSizedWindowTakesItsContentsSize) {
    auto body = [](Imgui& g) {
        g.Begin("a", 10, 500, -1, -1);
        g.Print("abc");
        g.End();
    };
    Frame(body);
    GuiWindow* w = Window("a");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->m_autoSize);
    // The title's minimum (6 x 1 + 22) is wider than "abc" (18 from x + 6).
    EXPECT_EQ(w->m_width, 28 + 6);
    EXPECT_EQ(w->m_height, 31 + 16 + 2);

    // Active (pressed) and with content wider than the window: still no
    // scrollbars and no resize handle.
    MoveTo(20, 480);
    Press();
    const Scene s = Frame([](Imgui& g) {
        g.Begin("a", 10, 500, -1, -1);
        g.Print("a much longer line than the title");
        g.End();
    });
    EXPECT_EQ(gui().m_activeWindow.Get(), w);
    EXPECT_TRUE(s.FindRect(10, 500, 34, 49));  // this frame's body: last frame's size
    for (const Rect& r : s.rects) {
        EXPECT_FALSE(r.top == 500 - 49 && r.h == 12) << "horizontal scrollbar at x " << r.x;
        EXPECT_FALSE(r.x == 10 + 34) << "vertical scrollbar or resize handle at top " << r.top;
    }
    EXPECT_EQ(w->m_width, 33 * 6 + 6 + 6);
}

TEST_F(Layout, PrintLinesSplitsAndCuts) {
    const std::string longLine(300, 'x');
    const std::string text = "one\n\nthree\n" + longLine + "\n";
    const Scene s = Frame([&](Imgui& g) {
        g.Begin("w", 0, 700, 1200, 600);
        g.PrintLines(text.c_str());
        g.Print("next");
        g.PrintLines(nullptr);
        g.End();
    });
    ASSERT_TRUE(s.FindText("one"));
    ASSERT_TRUE(s.FindText("three"));
    EXPECT_EQ(s.FindText("one")->top, 669);
    EXPECT_EQ(s.FindText("three")->top, 669 - 32);  // the empty line between takes 16
    // The long line: its first 255 characters (the screen shows only a part
    // of them; the content width counts them all).
    bool longShown = false;
    for (const Text& t : s.texts) longShown |= t.top == 669 - 48 && t.x == 6 && t.s.size() > 200;
    EXPECT_TRUE(longShown);
    EXPECT_EQ(Window("w")->m_contentWidth, 6 + 255 * 6 + 6);
    // Nothing after the final line feed: the next item follows at once.
    ASSERT_TRUE(s.FindText("next"));
    EXPECT_EQ(s.FindText("next")->top, 669 - 64);
}

TEST_F(Layout, WidgetSizesAndLabels) {
    const Scene s = Frame([](Imgui& g) {
        g.Begin("w", 100, 600, 400, 400);
        g.CheckBox("check", true);                   // y 569
        g.CheckBox("", false);                       // an empty label still ends its line: y 553
        g.DropDown("drop", false);                   // y 537
        g.SliderFloat(nullptr, 0.5f, 0.0f, 1.0f);    // no label line: track at y 521
        g.SliderInt("int", 10, 5, 15);               // label at 505, track at 489
        g.FillBarFloat(nullptr, 5.0f, 0.0f, 10.0f);  // y 473
        const char* rows[] = {"r0", "r1"};
        g.Select(2, rows, 1);  // y 453, 437
        g.End();
    });
    SCOPED_TRACE(s.Describe());
    // A check box is an 18 x 12 button with " X " or three blanks.
    ASSERT_TRUE(s.FindRect(106, 569, 18, 12));
    ASSERT_TRUE(s.FindText(" X "));
    EXPECT_EQ(s.FindText("check")->x, 106 + 18 + 4);
    ASSERT_TRUE(s.FindRect(106, 553, 18, 12));
    ASSERT_TRUE(s.FindText(" > "));
    EXPECT_EQ(s.FindText(" > ")->top, 537);

    // Slider tracks: window width - 110 = 290 wide; the knob at the fraction.
    const Rect* track = s.FindRect(106, 521, 290, 12);
    ASSERT_TRUE(track);
    EXPECT_TRUE(SameColour(track->c, S.track, 1.0f));
    EXPECT_TRUE(s.HasOutline(106, 521, 290, 12, S.trackOutline, 1.0f));
    // L = 111, R = 391: the knob's left is (int)(111 + 280 * 0.5) - 5.
    const Rect* knob = s.FindRect(246, 521, 10, 11);
    ASSERT_TRUE(knob);
    EXPECT_TRUE(SameColour(knob->c, S.knob, 1.0f));
    ASSERT_TRUE(s.FindText("0.5000"));
    EXPECT_EQ(s.FindText("0.5000")->x, 106 + 290 + 4);
    EXPECT_EQ(s.FindText("0.5000")->top, 521);
    EXPECT_EQ(s.FindText("int")->top, 505);
    ASSERT_TRUE(s.FindRect(106, 489, 290, 12));
    ASSERT_TRUE(s.FindText("10"));

    // A half-full bar: 75 of 150 pixels, the value on it.
    ASSERT_TRUE(s.FindRect(106, 473, 150, 16));
    const Rect* fill = s.FindRect(106, 473, 75, 16);
    ASSERT_TRUE(fill);
    EXPECT_TRUE(SameColour(fill->c, S.fill, 1.0f));
    EXPECT_TRUE(s.HasOutline(106, 473, 150, 16, S.outline, 0.5f));
    ASSERT_TRUE(s.FindText("5.000000"));
    EXPECT_EQ(s.FindText("5.000000")->x, 108);
    EXPECT_EQ(s.FindText("5.000000")->top, 471);

    // The radio list marks the position.
    ASSERT_TRUE(s.FindText(" * "));
    EXPECT_EQ(s.FindText(" * ")->top, 437);
    EXPECT_EQ(s.FindText("r1")->top, 437);
    EXPECT_EQ(s.FindText("r0")->top, 453);
}

TEST_F(Layout, SliderTrackInAnAutoSizedWindowAndKnobClamping) {
    const Scene s = Frame([](Imgui& g) {
        g.Begin("a", 100, 600, -1, -1);
        g.SliderFloat(nullptr, 7.0f, 0.0f, 1.0f);   // beyond max: knob at the right end
        g.SliderFloat(nullptr, -3.0f, 0.0f, 1.0f);  // below min: at the left end
        g.SliderFloat(nullptr, 1.0f, 1.0f, 1.0f);   // empty range: not a number, drawn as 0
        g.End();
    });
    ASSERT_TRUE(s.FindRect(106, 569, 150, 12));
    EXPECT_TRUE(s.FindRect(106 + 150 - 10, 569, 10, 11));
    EXPECT_TRUE(s.FindRect(106, 553, 10, 11));
    EXPECT_TRUE(s.FindRect(106, 537, 10, 11));
    EXPECT_TRUE(s.FindText("7.0000"));
    EXPECT_TRUE(s.FindText("-3.0000"));
}

TEST_F(Layout, VectorAndColourSlidersTakeTheirIds) {
    int ids[4] = {};
    const Scene s = Frame([&](Imgui& g) {
        g.Begin("w", 100, 600, 400, 500);
        g.SliderV2("pos", {0.25f, 0.5f}, {0, 0}, {1, 1});
        ids[0] = g.m_idCounter;
        g.SliderV3(nullptr, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        ids[1] = g.m_idCounter;
        g.SliderRGB("rgb", {1.0f, 0.5f, 0.0f});
        ids[2] = g.m_idCounter;
        g.FillBarV3("bars", {1, 2, 3}, {0, 0, 0}, {4, 4, 4});
        ids[3] = g.m_idCounter;
        g.End();
    });
    SCOPED_TRACE(s.Describe());
    // Title bar 1, minimise button 2; a vector slider takes one id of its own
    // and one per component; fill bars take none.
    EXPECT_EQ(ids[0], 2 + 3);
    EXPECT_EQ(ids[1], 5 + 4);
    EXPECT_EQ(ids[2], 9 + 4);
    EXPECT_EQ(ids[3], 13);
    // "pos" once, then two tracks.
    EXPECT_EQ(s.FindText("pos")->top, 569);
    EXPECT_TRUE(s.FindRect(106, 553, 290, 12));
    EXPECT_TRUE(s.FindRect(106, 537, 290, 12));
    // The swatch right of the label, in the colour itself.
    const Text* rgb = s.FindText("rgb");
    ASSERT_TRUE(rgb);
    const Rect* swatch = s.FindRect(106 + 18 + 4, rgb->top, 24, 12);
    ASSERT_TRUE(swatch);
    EXPECT_TRUE(SameColour(swatch->c, GuiColor{1.0f, 0.5f, 0.0f}, 1.0f));
    EXPECT_TRUE(s.HasOutline(128, rgb->top, 24, 12, S.outline, 1.0f));
    EXPECT_TRUE(s.FindText("1.000000"));
    EXPECT_TRUE(s.FindText("3.000000"));
    EXPECT_TRUE(s.FindRect(106, s.FindText("3.000000")->top + 2, 112, 16)) << "3 of 4 filled";
}

TEST_F(Layout, ContentIsClippedToTheWindowBody) {
    // Buttons stacked below the body's end and wider than the window are cut
    // off by the scissor box.
    DrawFrame([](Imgui& g) {
        g.Begin("w", 100, 600, 200, 100);
        g.Button(std::string(40, 'X').c_str(), 3);  // 106 .. 352 wide
        for (int i = 0; i < 7; ++i) g.Button("XXXXXXXXXX", 3);
        g.End();
    });
    // The first button at 569..551 lies inside the body up to its right edge;
    // the fifth at 481..463 lies below the window's bottom at 500.
    EXPECT_GT(ReadPixel(120, 560).r, 60) << "button colour 0.35 in the body";
    EXPECT_GT(ReadPixel(290, 560).r, 60);
    EXPECT_EQ(ReadPixel(310, 560).r, 0) << "nothing right of the window";
    EXPECT_EQ(ReadPixel(120, 470).r, 0) << "nothing below the window";
}

TEST_F(Layout, BeginAndEndBracketTheDrawState) {
    Renderer& r = *g_renderer;
    GLfloat modelview[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    bool insideShader = false, insideScissor = false;
    int32_t scissor[4] = {};
    Frame([&](Imgui& g) {
        g.Begin("w", 100, 600, 200, 100);
        insideShader = r.m_defaultShaderActive;
        insideScissor = r.State().IsEnabled(GL_SCISSOR_TEST);
        std::copy(r.State().m_scissor, r.State().m_scissor + 4, scissor);
        g.End();
    });
    EXPECT_TRUE(insideShader);
    EXPECT_TRUE(insideScissor);
    // From the window's bottom: width - 1, height - 25.
    EXPECT_EQ(scissor[0], 100);
    EXPECT_EQ(scissor[1], 500);
    EXPECT_EQ(scissor[2], 199);
    EXPECT_EQ(scissor[3], 75);
    EXPECT_FALSE(r.m_defaultShaderActive);
    EXPECT_FALSE(r.State().IsEnabled(GL_SCISSOR_TEST));
    // Left as Begin set them.
    EXPECT_TRUE(r.State().IsEnabled(GL_BLEND));
    EXPECT_FALSE(r.State().IsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(r.State().m_blendSrc, static_cast<uint32_t>(GL_SRC_ALPHA));
    EXPECT_EQ(r.State().m_blendDst, static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(r.State().m_viewport[2], WindowWidth());
    glMatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], after[i]);
    // The GUI's state after End: no current window, ids from 0, the whole screen clips.
    EXPECT_FALSE(gui().m_currentWindow);
    EXPECT_EQ(gui().m_idCounter, 0);
    EXPECT_EQ(gui().m_currentName, "");
    EXPECT_EQ(gui().m_clipTop, WindowHeight());
    EXPECT_EQ(gui().m_clipWidth, WindowWidth());
}

TEST_F(Layout, ABeginWhileAWindowIsOpenEndsThatWindowFirst) {
    const Scene s = Frame([](Imgui& g) {
        g.Begin("a", 100, 600, 200, 100);
        g.Print("in a");
        g.Begin("b", 400, 600, 200, 100);
        g.Print("in b");
        g.End();
    });
    ASSERT_TRUE(s.FindText("in b"));
    EXPECT_EQ(s.FindText("in b")->x, 406);
    EXPECT_EQ(Window("a")->m_contentHeight, 31 + 16 + 2) << "a was ended with its content measured";
    EXPECT_FALSE(Window("a")->m_isNew);
    EXPECT_FALSE(gui().m_currentWindow);
}

TEST_F(Layout, EndFrameClosesAWindowLeftOpen) {
    // As when a script fails between Gui.Begin and Gui.End.
    GLint depthBefore = 0, depthAfter = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    Frame([](Imgui& g) { g.Begin("w", 100, 600, 200, 100); });
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore);
    EXPECT_FALSE(gui().m_currentWindow);
    EXPECT_FALSE(g_renderer->State().IsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(g_renderer->m_defaultShaderActive);
    EXPECT_FALSE(Window("w")->m_isNew);
}

}  // namespace
