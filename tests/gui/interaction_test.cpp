// The mouse and keyboard rules of windows and widgets, driven frame by frame
// through a scripted Input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/imgui.h"
#include "gui_env.h"
#include "render/cubic_spline2d.h"

using namespace velm;
using namespace gui_test;

namespace {

const GuiStyle& S = kGuiStyle;

class Interaction : public GuiTest {
protected:
    // One frame of the standard window "w" (100, 600, 400, 300) with `items`.
    Scene InWindow(const std::function<void(Imgui&)>& items, int width = 400, int height = 300) {
        return Frame([&](Imgui& g) {
            g.Begin("w", 100, 600, width, height);
            items(g);
            g.End();
        });
    }
    // A frame with the mouse at (x, y) and the left button down or up.
    Scene Step(int x, int y, bool down, const std::function<void(Imgui&)>& items) {
        MoveTo(x, y);
        if (down)
            Press();
        else
            Release();
        return InWindow(items);
    }
};

// ------------------------------------------------------------------- buttons

struct MouseStep {
    int x, y;
    bool down;
    int expect;  // the button's state this frame
};

TEST_F(Interaction, ButtonStatesThroughAClickAndACancelledPress) {
    // "OK" is 18 x 18 at (106, 569).
    const std::vector<std::pair<const char*, std::vector<MouseStep>>> cases = {
        {"click",
         {{300, 400, false, Imgui::kIdle},
          {110, 560, false, Imgui::kHover},
          {110, 560, true, Imgui::kHeld},  // the press activates the window and holds the button
          {112, 558, true, Imgui::kHeld},
          {112, 558, false, Imgui::kClicked},
          {112, 558, false, Imgui::kHover}}},
        {"press dragged off",
         {{110, 560, true, Imgui::kHeld},
          {300, 400, true, Imgui::kHeld},   // held also outside
          {300, 400, false, Imgui::kIdle},  // released elsewhere: no click
          {110, 560, false, Imgui::kHover}}},
        {"press elsewhere, release on it",
         {{300, 400, true, Imgui::kIdle}, {110, 560, true, Imgui::kHover}, {110, 560, false, Imgui::kHover}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        TearDown();
        SetUp();
        int frame = 0;
        for (const MouseStep& m : c.second) {
            int state = -1;
            Step(m.x, m.y, m.down, [&](Imgui& g) { state = g.Button("OK", 3); });
            EXPECT_EQ(state, m.expect) << "frame " << frame;
            ++frame;
        }
    }
}

TEST_F(Interaction, HeldButtonIsDrawnHeldAndAHeldIdDoesNotLeakIntoAnotherWindow) {
    MoveTo(110, 560);
    Press();
    int inOther = -1;
    const Scene s = Frame([&](Imgui& g) {
        g.Begin("w", 100, 600, 400, 300);
        g.Button("OK", 3);
        g.End();
        // The same id (3) under the same mouse position in another window.
        g.Begin("other", 100, 600, 400, 300);
        inOther = g.Button("OK", 3);
        g.End();
    });
    ASSERT_EQ(gui().m_activeWindow.Get(), Window("w"));
    EXPECT_EQ(inOther, Imgui::kHover);
    bool heldDrawn = false;
    for (const Rect& r : s.RectsOf(S.buttonHeld, 1.0f)) heldDrawn |= r.x == 106 && r.top == 569;
    EXPECT_TRUE(heldDrawn);
}

TEST_F(Interaction, CheckBoxDropDownAndSelectFollowClicks) {
    bool check = false, open = true;
    int row = 0;
    const char* rows[] = {"a", "b", "c"};
    auto items = [&](Imgui& g) {
        check = g.CheckBox("check", check);  // box at (106, 569), 18 x 12
        open = g.DropDown("drop", open);     // (106, 553)
        row = g.Select(3, rows, row);        // rows at 537, 521, 505
    };
    auto click = [&](int x, int y) {
        Step(x, y, true, items);
        Step(x, y, false, items);
    };
    click(110, 565);
    EXPECT_TRUE(check);
    click(110, 565);
    EXPECT_FALSE(check);
    click(110, 549);
    EXPECT_FALSE(open);
    click(110, 501);
    EXPECT_EQ(row, 2);
    click(110, 533);
    EXPECT_EQ(row, 0);
    // A click on the label does nothing.
    click(140, 565);
    EXPECT_FALSE(check);
}

// ------------------------------------------------------------------- windows

TEST_F(Interaction, DraggingTheTitleBarMovesTheWindow) {
    auto items = [](Imgui&) {};
    // A press on the title of an inactive window activates it and starts the drag.
    Step(200, 590, true, items);
    GuiWindow* w = Window("w");
    ASSERT_EQ(gui().m_activeWindow.Get(), w);
    EXPECT_EQ(gui().m_activeId, 1);
    EXPECT_EQ(gui().m_grabX, 100);
    EXPECT_EQ(gui().m_grabY, -10);
    Step(250, 560, true, items);
    EXPECT_EQ(w->m_x, 150);
    EXPECT_EQ(w->m_y, 570);
    Step(900, 100, true, items);  // far outside: the window follows
    EXPECT_EQ(w->m_x, 800);
    EXPECT_EQ(w->m_y, 110);
    // Released outside the window: the drag ends where it was.
    Step(1000, 50, false, items);
    EXPECT_EQ(w->m_x, 800);
    EXPECT_EQ(gui().m_activeId, -1);
    Step(950, 80, false, items);
    EXPECT_EQ(w->m_x, 800);
    EXPECT_EQ(w->m_y, 110);
}

TEST_F(Interaction, PressesActivateWindowsUnlessTheyFallInTheActiveOne) {
    auto two = [](Imgui& g) {
        g.Begin("A", 100, 600, 300, 300);
        g.End();
        g.Begin("B", 200, 500, 300, 300);
        g.End();
    };
    auto pressAt = [&](int x, int y) {
        MoveTo(x, y);
        Press();
        Frame(two);
        Release();
        Frame(two);
    };
    pressAt(150, 550);  // A only
    EXPECT_EQ(gui().m_activeWindow.Get(), Window("A"));
    pressAt(250, 450);  // both: the active one stays
    EXPECT_EQ(gui().m_activeWindow.Get(), Window("A"));
    pressAt(450, 250);  // B outside A
    EXPECT_EQ(gui().m_activeWindow.Get(), Window("B"));
    pressAt(250, 450);  // both again: now B stays
    EXPECT_EQ(gui().m_activeWindow.Get(), Window("B"));
    // Active window's title colour and body alpha.
    const Scene s = Frame(two);
    EXPECT_TRUE(SameColour(s.FindRect(200, 500, 300, 24)->c, S.titleActive, 1.0f));
    EXPECT_TRUE(SameColour(s.FindRect(200, 500, 300, 300)->c, S.windowBg, 0.9f));
    EXPECT_TRUE(SameColour(s.FindRect(100, 600, 300, 24)->c, S.titleInactive, 0.7f));
    // Under the mouse but not active: 0.7.
    EXPECT_TRUE(SameColour(s.FindRect(100, 600, 300, 300)->c, S.windowBg, 0.7f));
}

TEST_F(Interaction, MinimiseButtonAndDoubleClickHideTheBody) {
    int printedId = 0;
    auto items = [&](Imgui& g) {
        g.Print("body text");
        printedId = g.Button("b", 3) == Imgui::kIdle ? g.m_idCounter : -1;
    };
    // The "-" button: 12 x 18 at (486, 597).
    Step(490, 590, true, items);
    Scene s = Step(490, 590, false, items);
    GuiWindow* w = Window("w");
    EXPECT_TRUE(w->m_minimised);
    s = InWindow(items);
    EXPECT_FALSE(s.FindRect(100, 600, 400, 300)) << "no body";
    EXPECT_FALSE(s.FindText("body text"));
    EXPECT_TRUE(s.FindText("+"));
    EXPECT_EQ(printedId, 2) << "only the minimise button took an id";
    EXPECT_TRUE(s.FindRect(100, 600, 400, 24)) << "the title bar stays";
    // Expanded again by the "+".
    Step(490, 590, true, items);
    Step(490, 590, false, items);
    EXPECT_FALSE(w->m_minimised);
    s = InWindow(items);
    EXPECT_TRUE(s.FindText("body text"));

    // A double click on the title bar toggles it (presses 0.2 s apart, the
    // mouse still).
    m_frameSeconds = 0.1;
    Step(200, 590, false, items);
    Step(200, 590, true, items);
    Step(200, 590, false, items);
    EXPECT_FALSE(w->m_minimised);
    Step(200, 590, true, items);
    EXPECT_TRUE(w->m_minimised);
}

TEST_F(Interaction, MinimizeActsOnlyInTheWindowsFirstFrame) {
    auto items = [](Imgui& g) { g.Minimize(); };
    InWindow(items);
    GuiWindow* w = Window("w");
    EXPECT_TRUE(w->m_minimised);
    Step(490, 590, true, items);
    Step(490, 590, false, items);
    EXPECT_FALSE(w->m_minimised);
    InWindow(items);
    EXPECT_FALSE(w->m_minimised);
}

TEST_F(Interaction, ResizeHandleDragsTheCornerWithinLimits) {
    auto items = [](Imgui&) {};
    Step(300, 400, true, items);  // activate
    Step(300, 400, false, items);
    // The handle: 12 x 12 below-right of the corner (500, 300).
    Scene s = InWindow(items);
    ASSERT_TRUE(s.FindRect(500, 300, 12, 12));
    EXPECT_TRUE(SameColour(s.FindRect(500, 300, 12, 12)->c, S.knob, 1.0f));
    Step(505, 295, true, items);  // grabbed 5 right of and 5 below the corner
    EXPECT_EQ(gui().m_activeId, kResizeHandleId);
    Step(605, 195, true, items);
    GuiWindow* w = Window("w");
    EXPECT_EQ(w->m_width, 500);
    EXPECT_EQ(w->m_height, 400);
    Step(0, 720, true, items);  // as small as it goes
    EXPECT_EQ(w->m_width, w->m_titleMinWidth + 12);
    EXPECT_EQ(w->m_height, 36);
    Step(0, 720, false, items);
    EXPECT_EQ(gui().m_activeId, -1);
}

TEST_F(Interaction, EndFrameDropsTheActiveStatusAndForgetsWindows) {
    auto items = [](Imgui&) {};
    Step(300, 400, true, items);
    GuiWindow* w = Window("w");
    ASSERT_EQ(gui().m_activeWindow.Get(), w);
    // One frame without the window: inactive after that frame's end.
    Release();
    Frame([](Imgui&) {});
    EXPECT_EQ(gui().m_activeWindow.Get(), w) << "frames since Begin is 1 at this end";
    Frame([](Imgui&) {});
    EXPECT_FALSE(gui().m_activeWindow);
    for (int i = 0; i < 9998; ++i) gui().EndFrame();
    EXPECT_TRUE(Window("w"));
    gui().EndFrame();
    EXPECT_FALSE(Window("w")) << "forgotten after more than 10000 frames";
    // Begun again it takes the caller's geometry anew.
    InWindow([](Imgui&) {}, 200, 100);
    EXPECT_EQ(Window("w")->m_width, 200);
}

TEST_F(Interaction, LockedWindowShowsOnlyItsTitleAndTakesNoInput) {
    int state = -1;
    auto items = [&](Imgui& g) {
        g.Print("text");
        state = g.Button("OK", 3);
    };
    Step(300, 400, true, items);
    ASSERT_EQ(gui().m_activeWindow.Get(), Window("w"));
    gui().Lock("w");
    EXPECT_FALSE(gui().m_activeWindow);
    Step(110, 530, false, items);
    Scene s = Step(110, 530, true, items);
    EXPECT_TRUE(s.FindRect(100, 600, 400, 24));
    EXPECT_FALSE(s.FindRect(100, 600, 400, 300));
    EXPECT_FALSE(s.FindText("text"));
    EXPECT_FALSE(s.FindText("-"));
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(gui().m_activeWindow) << "a press cannot activate it";
    Step(200, 590, false, items);  // nor can its title bar be dragged
    Step(200, 590, true, items);
    Step(250, 500, true, items);
    EXPECT_EQ(Window("w")->m_x, 100);
    gui().Unlock("w");
    Release();
    s = InWindow(items);
    EXPECT_TRUE(s.FindText("text"));
    // Lock and Unlock of a name never seen create the window.
    gui().Lock("new");
    ASSERT_TRUE(Window("new"));
    EXPECT_TRUE(Window("new")->m_locked);
}

TEST_F(Interaction, FocusWidgetAndIsWindowActive) {
    bool active[2] = {true, true};
    InWindow([&](Imgui& g) {
        active[0] = g.IsWindowActive();
        g.FocusWidget(7);
        active[1] = g.IsWindowActive();
    });
    EXPECT_FALSE(active[0]);
    EXPECT_TRUE(active[1]);
    EXPECT_EQ(gui().m_activeId, 7);
    EXPECT_FALSE(gui().IsWindowActive()) << "no current window outside Begin/End";
}

// ----------------------------------------------------------------- scrolling

TEST_F(Interaction, WheelAndScrollbarScrollTheContent) {
    // 30 lines in a 300 x 200 window: the content is 31 + 480 + 2 = 513 high.
    float scroll = -1;
    auto lines = [&](Imgui& g) {
        for (int i = 0; i < 30; ++i) g.Print(("line" + std::to_string(i)).c_str());
        scroll = Window("w")->m_scrollY;
    };
    auto frame = [&] { return InWindow(lines, 300, 200); };
    frame();
    EXPECT_EQ(Window("w")->m_contentHeight, 513);
    // Not active: no scrollbar, though the content does not fit.
    Scene s = frame();
    EXPECT_FALSE(s.FindRect(400, 576, 12, 176));
    EXPECT_EQ(s.RectsOf(S.knob, 1.0f).size(), 0u);
    MoveTo(200, 500);
    Press();
    frame();
    Release();
    s = frame();
    // The track right of the window, the thumb (176 x 176/489 high) at the top.
    ASSERT_TRUE(s.FindRect(400, 576, 12, 176));
    EXPECT_TRUE(SameColour(s.FindRect(400, 576, 12, 176)->c, S.track, 1.0f));
    const int thumb = static_cast<int>(176.0f * (176.0f / 489.0f));
    ASSERT_TRUE(s.FindRect(400, 576, 12, thumb));

    WheelDown();
    s = frame();
    EXPECT_FLOAT_EQ(scroll, 100.0f / 513.0f);
    // The next frame draws the content moved up by (513 - 200) x scroll.
    s = frame();
    const int sy = static_cast<int>((513 - 200) * (100.0f / 513.0f));
    ASSERT_TRUE(s.FindText("line0"));
    EXPECT_EQ(s.FindText("line0")->top, 569 + sy);
    EXPECT_EQ(gui().m_scrollOffsetY, 0) << "reset by End";
    WheelUp();
    frame();
    EXPECT_FLOAT_EQ(scroll, 0.0f);
    WheelUp();
    frame();
    EXPECT_FLOAT_EQ(scroll, 0.0f) << "clamped at the top";

    // Dragging the thumb: grabbed at its top, moved down by half the free track.
    MoveTo(405, 575);
    Press();
    frame();
    EXPECT_EQ(gui().m_activeId, kVScrollbarId);
    MoveTo(405, 575 - (176 - thumb) / 2);
    frame();
    EXPECT_NEAR(scroll, 0.5f, 0.01f);
    MoveTo(405, 0);
    frame();
    EXPECT_FLOAT_EQ(scroll, 1.0f);
    Release();
    frame();
    EXPECT_EQ(gui().m_activeId, -1);

    // SetScrollY clamps; a short content forces the scroll back to 0.
    InWindow([&](Imgui& g) { g.SetScrollY(2.0f); }, 300, 200);
    EXPECT_FLOAT_EQ(Window("w")->m_scrollY, 1.0f);
    InWindow([&](Imgui& g) { g.SetScrollY(-1.0f); }, 300, 200);
    EXPECT_FLOAT_EQ(Window("w")->m_scrollY, 0.0f);
    InWindow([&](Imgui& g) { g.SetScrollY(0.5f); }, 300, 200);
    InWindow([](Imgui&) {}, 300, 200);
    EXPECT_FLOAT_EQ(Window("w")->m_scrollY, 0.0f);
}

TEST_F(Interaction, ScrolledContentIsHitWhereItIsDrawn) {
    // Content 9 x 22 + ... high in a 100-pixel body: scrolled to the bottom.
    int states[10] = {};
    auto buttons = [&](Imgui& g) {
        for (int i = 0; i < 10; ++i) states[i] = g.Button(("b" + std::to_string(i)).c_str(), 3);
    };
    MoveTo(300, 560);
    Press();
    InWindow(buttons, 300, 124);
    Release();
    InWindow(
        [&](Imgui& g) {
            buttons(g);
            g.SetScrollY(1.0f);
        },
        300, 124);
    // Content height 31 + 10 x 22 + 2 = 253; the translation is (253 - 124) = 129.
    const Scene s = InWindow(buttons, 300, 124);
    const Text* last = s.FindText("b9");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->top, 569 - 9 * 22 - 3 + 129);
    // The mouse over the drawn b9 reaches it, not the b3 laid out there.
    MoveTo(110, last->top - 2);
    InWindow(buttons, 300, 124);
    EXPECT_EQ(states[9], Imgui::kHover);
    EXPECT_EQ(states[3], Imgui::kIdle);
    // Content scrolled under the title bar is out of the clip rectangle.
    MoveTo(110, 595);  // b4 lies there in content space
    InWindow(buttons, 300, 124);
    for (int i = 0; i < 10; ++i) EXPECT_NE(states[i], Imgui::kHover) << i;
}

TEST_F(Interaction, HorizontalScrollbarForWideContent) {
    // A 400-wide window at x 400, so content scrolled left stays on screen.
    auto frame = [&] {
        return Frame([](Imgui& g) {
            g.Begin("h", 400, 600, 400, 300);
            g.Print(std::string(100, 'w').c_str());
            g.End();
        });
    };
    MoveTo(500, 500);
    Press();
    frame();
    Release();
    Scene s = frame();
    // 6 + 600 + 6 = 612 wide in a 400 window: a track below the body, the
    // thumb (399 x 399/612) at the left.
    GuiWindow* w = Window("h");
    EXPECT_EQ(w->m_contentWidth, 612);
    ASSERT_TRUE(s.FindRect(401, 300, 399, 12));
    const int thumb = static_cast<int>(399.0f * (399.0f / 612.0f));
    ASSERT_TRUE(s.FindRect(401, 300, thumb, 12));
    // A press on the bare track centres the thumb on the mouse.
    MoveTo(665, 295);
    Press();
    frame();
    EXPECT_EQ(gui().m_activeId, kHScrollbarId);
    EXPECT_EQ(gui().m_grabX, thumb / 2);
    const float expected = (665.0f - static_cast<float>(thumb / 2) - 401.0f) / static_cast<float>(399 - thumb);
    EXPECT_NEAR(w->m_scrollX, expected, 1e-5f);
    Release();
    s = frame();
    // Scrolled right: the content moves left.
    const int sx = static_cast<int>(static_cast<float>(400 - 612) * w->m_scrollX);
    ASSERT_LT(sx, -100);
    bool moved = false;
    for (const Text& t : s.texts) moved |= t.top == 569 && t.x == 406 + sx;
    EXPECT_TRUE(moved) << s.Describe();
}

// ------------------------------------------------------------------- sliders

TEST_F(Interaction, SliderFollowsTheMouseWhileHeld) {
    // Track at (106, 569), 290 wide: the knob's centre runs from 111 to 391.
    float value = 3.0f;
    int ivalue = 7;
    auto items = [&](Imgui& g) {
        value = g.SliderFloat(nullptr, value, 0.0f, 1.0f);
        ivalue = g.SliderInt(nullptr, ivalue, 5, 15);  // track at 553
    };
    Step(300, 400, false, items);
    EXPECT_FLOAT_EQ(value, 3.0f) << "a value outside the range stays until dragged";
    Step(251, 563, true, items);
    EXPECT_FLOAT_EQ(value, 0.5f) << "the press puts it under the mouse";
    Step(600, 300, true, items);
    EXPECT_FLOAT_EQ(value, 1.0f);
    Step(111, 300, true, items);
    EXPECT_FLOAT_EQ(value, 0.0f);
    Step(251, 300, false, items);
    EXPECT_FLOAT_EQ(value, 0.0f) << "the release frame leaves it";
    Step(300, 300, false, items);
    EXPECT_FLOAT_EQ(value, 0.0f);

    const std::pair<int, int> ints[] = {{391, 15}, {111, 5}, {251, 10}};
    for (const auto& p : ints) {
        Step(p.first, 548, true, items);
        EXPECT_EQ(ivalue, p.second) << "mouse at " << p.first;
        Step(p.first, 548, false, items);
    }
    // A slider of an empty range sets min when dragged.
    float flat = 2.0f;
    Step(200, 563, true, [&](Imgui& g) { flat = g.SliderFloat(nullptr, flat, 4.0f, 4.0f); });
    EXPECT_FLOAT_EQ(flat, 4.0f);
}

TEST_F(Interaction, ColourSlidersEditTheirComponents) {
    // The label "c" at 569 with the swatch right of it; red, green and blue
    // tracks at 553, 537 and 521.
    Vec3 rgb{0.2f, 0.4f, 0.6f};
    auto items = [&](Imgui& g) { rgb = g.SliderRGB("c", rgb); };
    Step(391, 532, true, items);
    EXPECT_FLOAT_EQ(rgb.x, 0.2f);
    EXPECT_FLOAT_EQ(rgb.y, 1.0f);
    EXPECT_FLOAT_EQ(rgb.z, 0.6f);
    Step(391, 532, false, items);

    // Without a label the swatch goes where SameLine points after Begin
    // (4 right of the margin, at 575): hue, saturation and value tracks at
    // 559, 543 and 527. Pure red at half value keeps its hue.
    Vec3 colour{1.0f, 0.0f, 0.0f};
    Scene s = Step(300, 400, false, [&](Imgui& g) { colour = g.SliderHSV(nullptr, colour); });
    EXPECT_TRUE(s.FindRect(110, 575, 24, 12));
    EXPECT_NEAR(colour.x, 1.0f, 1e-6f);
    EXPECT_NEAR(colour.y, 0.0f, 1e-6f);
    Step(251, 522, true, [&](Imgui& g) { colour = g.SliderHSV(nullptr, colour); });
    EXPECT_NEAR(colour.x, 0.5f, 1e-6f);
    EXPECT_NEAR(colour.y, 0.0f, 1e-6f);
    EXPECT_NEAR(colour.z, 0.0f, 1e-6f);
}

// ---------------------------------------------------------------- text input

class TextInputs : public Interaction {
protected:
    // The input: label-less, 150 wide (24 characters) at (106, 569).
    int Edit(std::string& text, int width = 150) {
        int result = -1;
        InWindow([&](Imgui& g) { result = g.TextInput(nullptr, text, width); });
        return result;
    }
    Scene EditScene(std::string& text) {
        return InWindow([&](Imgui& g) { g.TextInput(nullptr, text, 150); });
    }
    void Focus(std::string& text) {
        MoveTo(120, 560);
        Press();
        Edit(text);
        Release();
        Edit(text);
    }
    int Caret() const { return velm::g_imgui->m_grabY; }
    int Start() const { return velm::g_imgui->m_grabX; }
};

TEST_F(TextInputs, TypingAndEnter) {
    std::string text = "abc";
    Type('x');
    Edit(text);
    EXPECT_EQ(text, "abc") << "not focused: unchanged";
    Focus(text);
    EXPECT_EQ(Caret(), 3);
    for (char c : std::string("de\tf")) {
        Type(c);
        EXPECT_EQ(Edit(text), 0);
    }
    EXPECT_EQ(text, "abcde\tf") << "control characters other than 8 and 13 go in as they are";
    Type(13);
    Scene s = EditScene(text);
    EXPECT_FALSE(s.FindRect(106, 569, 150, 16)) << "not drawn in the Enter frame";
    Type(13);
    EXPECT_EQ(Edit(text), 1);
    EXPECT_EQ(text, "abcde\tf");
    // Still focused after Enter.
    Type('g');
    Edit(text);
    EXPECT_EQ(text, "abcde\tfg");
    // The box: active outline in the text colour, text at (108, 567).
    s = EditScene(text);
    ASSERT_TRUE(s.FindRect(106, 569, 150, 16));
    EXPECT_TRUE(s.HasOutline(106, 569, 150, 16, S.text, 0.5f));
    ASSERT_TRUE(s.FindText("abcde\tfg"));
    EXPECT_EQ(s.FindText("abcde\tfg")->x, 108);
    EXPECT_EQ(s.FindText("abcde\tfg")->top, 567);
}

TEST_F(TextInputs, ClickShowsTheEndOfALongText) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += static_cast<char>('A' + i % 26);
    Scene s = EditScene(text);
    EXPECT_TRUE(s.FindText(text.substr(0, 24))) << "inactive: the first 24 characters";
    Focus(text);
    EXPECT_EQ(Start(), 7);
    EXPECT_EQ(Caret(), 30);
    s = EditScene(text);
    EXPECT_TRUE(s.FindText(text.substr(7))) << s.Describe();
    // The caret blinks: shown in the first half of each second, 3 below the text's top.
    const Text* caret = s.FindText("_");
    ASSERT_TRUE(caret);
    EXPECT_EQ(caret->x, 108 + 6 * 23);
    EXPECT_EQ(caret->top, 566);
    AdvanceTime(0.6);
    s = EditScene(text);
    EXPECT_FALSE(s.FindText("_"));
}

// Typed one character a frame, a text longer than the box keeps every
// character where it was typed; the view scrolls so the caret stays in the
// box. Box widths around the overflow point, including a text that starts
// exactly one short of filling the box.
TEST_F(TextInputs, TypingPastTheBoxKeepsEveryCharacterInPlace) {
    for (const std::string& start : {std::string(), std::string("abc"), std::string(23, 'z')}) {
        std::string text = start;
        Focus(text);
        std::string typed;
        for (int i = 0; i < 80; ++i) {
            const char c = static_cast<char>('0' + i % 10);
            typed += c;
            Type(c);
            Edit(text);
            ASSERT_EQ(text, start + typed) << "after " << i + 1 << " characters";
            EXPECT_EQ(Caret(), static_cast<int>(text.size()));
            EXPECT_LE(Caret() - Start(), 23) << "the caret stays inside the 24-character box";
        }
    }
}

TEST_F(TextInputs, EditingKeys) {
    std::string text = "abcdef";
    Focus(text);
    struct KeyStep {
        const char* key;
        char typed;
        const char* text;
        int caret;
    };
    const KeyStep steps[] = {
        {"LEFT", 0, "abcdef", 5}, {"LEFT", 0, "abcdef", 4}, {"BACKSPACE", 8, "abcef", 3}, {"DELETE", 0, "abcf", 3},
        {"RIGHT", 0, "abcf", 4},  {"RIGHT", 0, "abcf", 4},  {"HOME", 0, "abcf", 0},       {"BACKSPACE", 8, "abcf", 0},
        {"DELETE", 0, "bcf", 0},  {"END", 0, "bcf", 3},     {"DELETE", 0, "bcf", 3},
    };
    for (const KeyStep& k : steps) {
        SetKey(k.key, true);
        Type(k.typed);
        Edit(text);
        EXPECT_EQ(text, k.text) << k.key;
        EXPECT_EQ(Caret(), k.caret) << k.key;
        SetKey(k.key, false);
        Edit(text);
    }
}

TEST_F(TextInputs, HeldKeyRepeatsAfterADelay) {
    std::string text = "abcdefghij";
    Focus(text);
    ASSERT_EQ(Caret(), 10);
    SetKey("LEFT", true);
    const std::pair<double, int> frames[] = {
        {0.0, 9},                // pressed: at once
        {0.3, 9},                // 0.3 s held
        {0.11, 8},               // past 0.4 s: the first repeat
        {0.02, 8},  {0.025, 7},  // then every 0.04 s
        {0.045, 6},
    };
    for (const auto& f : frames) {
        AdvanceTime(f.first);
        Edit(text);
        EXPECT_EQ(Caret(), f.second) << "after " << f.first;
    }
}

TEST_F(TextInputs, FocusMovesToAnotherWidget) {
    std::string text = "abc";
    Focus(text);
    // A press on a button elsewhere in the window takes the mouse.
    auto items = [&](Imgui& g) {
        g.TextInput(nullptr, text, 150);
        g.Button("other", 3);  // at (106, 549)
    };
    Step(110, 540, true, items);
    Step(110, 540, false, items);
    Type('z');
    InWindow(items);
    EXPECT_EQ(text, "abc");
}

// --------------------------------------------------------------- spline editor

TEST_F(Interaction, SplinePointsAreDraggedWithinTheRange) {
    StrongHandle<CubicSpline2d> spline(new CubicSpline2d());
    spline->AddControlPt({0.0f, 0.0f});
    spline->AddControlPt({0.5f, 0.5f});
    spline->AddControlPt({1.0f, 1.0f});
    // The editor at (106, 669), 300 x 300: point 1 at (256, 519).
    auto items = [&](Imgui& g) { g.CubicSpline2d(*spline, {0, 0}, {1, 1}, 300, 300); };
    auto frame = [&](int x, int y, bool down) {
        MoveTo(x, y);
        if (down)
            Press();
        else
            Release();
        return Frame([&](Imgui& g) {
            g.Begin("w", 100, 700, 500, 500);
            items(g);
            g.End();
        });
    };
    Scene s = frame(600, 100, false);
    EXPECT_TRUE(s.FindRect(106, 669, 300, 300));
    // Grid, curve, border, and the minimise button's outline.
    EXPECT_EQ(s.lines.size(), 22u + 128u + 4u + 4u);
    EXPECT_GT(s.triangles, 0) << "the points";

    s = frame(258, 517, true);
    EXPECT_EQ(gui().m_grabX, 1);
    s = frame(700, 519, true);  // beyond the right edge
    EXPECT_FLOAT_EQ(spline->m_points[1].x, 1.0f);
    EXPECT_NEAR(spline->m_points[1].y, 0.5f, 0.01f);
    s = frame(700, 519, true);
    ASSERT_TRUE(s.FindText("(1.000, 0.500)")) << s.Describe();
    EXPECT_EQ(s.FindText("(1.000, 0.500)")->x, 670);
    EXPECT_EQ(s.FindText("(1.000, 0.500)")->top, 543);
    s = frame(700, 519, false);
    EXPECT_EQ(gui().m_activeId, -1);
    // Hovering the empty area shows the mouse's spline coordinates.
    s = frame(181, 444, false);
    EXPECT_TRUE(s.FindText("(0.250, 0.250)")) << s.Describe();
    EXPECT_TRUE(s.HasOutline(106, 669, 300, 300, S.text, 1.0f)) << "hovered border";
}

}  // namespace
