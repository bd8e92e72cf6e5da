// The one press/hold/release logic of every item, and the frame's input
// snapshot that drives it: frames are fed as GuiInput structs, with no
// device behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/imgui.h"
#include "gui_env.h"

using namespace velm;
using namespace gui_test;

namespace {

// Two items side by side in the window "w" (100, 600, 400, 300).
const GuiRect kA{150, 500, 40, 20};
const GuiRect kB{250, 500, 40, 20};

enum class At { A, B, Outside };  // outside both items, inside the window

struct Step {
    At at;
    bool down;
    // The results as letters: Hovered, Pressed, held (D), Released, Clicked.
    const char* a;
    const char* b;
};

struct Case {
    const char* name;
    uint32_t flags;
    std::vector<Step> steps;
};

std::string Letters(const ItemResult& r) {
    std::string s;
    if (r.hovered) s += 'H';
    if (r.pressed) s += 'P';
    if (r.held) s += 'D';
    if (r.released) s += 'R';
    if (r.clicked) s += 'C';
    return s;
}

class ItemBehaviorTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Everything comes from the snapshots: a read of the devices would crash.
        g_input = nullptr;
    }

    // The mouse at (x, y) with the left button up or down; its edges follow
    // from the previous frame.
    GuiInput Mouse(int x, int y, bool down) {
        GuiInput in;
        in.mouseX = x;
        in.mouseY = y;
        in.mouseDown = down;
        in.mousePressed = down && !m_down;
        in.mouseReleased = !down && m_down;
        m_down = down;
        return in;
    }
    GuiInput MouseAt(At at, bool down) {
        switch (at) {
        case At::A: return Mouse(kA.x + 5, kA.top - 5, down);
        case At::B: return Mouse(kB.x + 5, kB.top - 5, down);
        case At::Outside: break;
        }
        return Mouse(200, 400, down);
    }

    // One GUI frame on the given input.
    void RunFrame(const GuiInput& in, const std::function<void(Imgui&)>& body) {
        gui().BeginFrame(in);
        body(gui());
        gui().EndFrame();
    }
    // The frame of window "w" with items A and B.
    void ItemsFrame(const GuiInput& in, uint32_t flags, ItemResult* a, ItemResult* b) {
        RunFrame(in, [&](Imgui& g) {
            g.Begin("w", 100, 600, 400, 300);
            *a = g.ItemBehavior(g.NextId(), kA, flags);
            *b = g.ItemBehavior(g.NextId(), kB, flags);
            g.End();
        });
    }

    bool m_down = false;
};

TEST_F(ItemBehaviorTest, PressHoldAndReleaseOfTwoItems) {
    const std::vector<Case> cases = {
        {"press and release inside: a click",
         kItemDefault,
         {{At::A, false, "H", ""},
          {At::A, true, "HPD", ""},  // the press activates the window and takes the item at once
          {At::A, true, "HD", ""},
          {At::A, false, "HRC", ""},
          {At::A, false, "H", ""}}},
        {"press inside, release outside: no click",
         kItemDefault,
         {{At::A, true, "HPD", ""}, {At::Outside, true, "D", ""}, {At::Outside, false, "R", ""}, {At::A, false, "H", ""}}},
        {"press outside, then move in",
         kItemDefault,
         {{At::Outside, true, "", ""}, {At::A, true, "H", ""}, {At::A, false, "H", ""}, {At::A, false, "H", ""}}},
        {"held across frames, off the item and back",
         kItemDefault,
         {{At::A, true, "HPD", ""},
          {At::Outside, true, "D", ""},
          {At::B, true, "D", "H"},
          {At::A, true, "HD", ""},
          {At::A, false, "HRC", ""}}},
        {"another item holds the mouse",
         kItemDefault,
         {{At::A, true, "HPD", ""}, {At::B, true, "D", "H"}, {At::B, false, "R", "H"}, {At::B, false, "", "H"}}},
        {"a press on the other item moves the hold",
         kItemDefault,
         {{At::A, true, "HPD", ""}, {At::A, false, "HRC", ""}, {At::B, true, "", "HPD"}, {At::B, false, "", "HRC"}}},
        {"staying active: the release keeps the hold, the next item's press takes it",
         kItemStaysActive,
         {{At::A, true, "HPD", ""},
          {At::A, false, "HD", ""},
          {At::Outside, false, "D", ""},
          {At::Outside, true, "D", ""},  // a press on no item leaves it
          {At::Outside, false, "D", ""},
          // A, drawn before B's press, still holds in this frame.
          {At::B, true, "D", "HPD"},
          {At::B, false, "", "HD"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_down = false;
        int frame = 0;
        for (const Step& s : c.steps) {
            ItemResult a, b;
            ItemsFrame(MouseAt(s.at, s.down), c.flags, &a, &b);
            EXPECT_EQ(Letters(a), s.a) << "item A, frame " << frame;
            EXPECT_EQ(Letters(b), s.b) << "item B, frame " << frame;
            // Ids: the title bar 1, its minimise button 2, A 3, B 4; B's
            // result comes last.
            EXPECT_EQ(gui().m_activeId, b.held ? 4 : a.held ? 3 : -1) << "frame " << frame;
            ++frame;
        }
    }
}

TEST_F(ItemBehaviorTest, ActiveWindowRuleAndAnotherWindowTakingTheMouse) {
    // "top" is begun after "w" at the same place: the first press activates
    // "w", and while "w" is active and begun its presses stay in "w".
    auto frame = [&](const GuiInput& in, uint32_t flags, ItemResult* inW, ItemResult* inTop) {
        RunFrame(in, [&](Imgui& g) {
            g.Begin("w", 100, 600, 400, 300);
            *inW = g.ItemBehavior(g.NextId(), kA, kItemDefault);
            g.End();
            g.Begin("top", 100, 600, 400, 300);
            *inTop = g.ItemBehavior(g.NextId(), kA, flags);
            g.End();
        });
    };
    ItemResult w, top;
    frame(MouseAt(At::A, true), kItemDefault, &w, &top);
    EXPECT_EQ(Letters(w), "HPD");
    EXPECT_EQ(Letters(top), "H") << "a window that is not active takes no press";
    frame(MouseAt(At::A, false), kItemDefault, &w, &top);
    EXPECT_EQ(Letters(w), "HRC");

    // kItemAnyWindow: the press counts without the window; the hold is the
    // active window's id, not this window's.
    frame(MouseAt(At::A, true), kItemAnyWindow, &w, &top);
    EXPECT_EQ(Letters(w), "HPD");
    EXPECT_EQ(Letters(top), "HP");
    frame(MouseAt(At::A, false), kItemAnyWindow, &w, &top);

    // A window taken by a press drops the hold of the one before.
    ItemResult a, b;
    ItemsFrame(MouseAt(At::A, true), kItemStaysActive, &a, &b);
    ASSERT_EQ(Letters(a), "HPD");
    ItemsFrame(MouseAt(At::A, false), kItemStaysActive, &a, &b);
    ASSERT_EQ(Letters(a), "HD");
    RunFrame(Mouse(700, 300, true), [](Imgui& g) {
        g.Begin("far", 600, 400, 200, 200);
        g.End();
    });
    RunFrame(Mouse(700, 300, false), [](Imgui&) {});
    ItemsFrame(MouseAt(At::Outside, false), kItemStaysActive, &a, &b);
    EXPECT_EQ(Letters(a), "");
    EXPECT_EQ(gui().m_activeId, -1);
}

TEST_F(ItemBehaviorTest, WidgetsReadTheSnapshotGivenForTheFrame) {
    // A button clicked through two snapshots.
    int state = -1;
    auto buttonFrame = [&](const GuiInput& in) {
        RunFrame(in, [&](Imgui& g) {
            g.Begin("w", 100, 600, 400, 300);
            state = g.Button("OK", 3);  // 18 x 18 at (106, 569)
            g.End();
        });
    };
    buttonFrame(Mouse(110, 560, true));
    EXPECT_EQ(state, Imgui::kHeld);
    buttonFrame(Mouse(110, 560, false));
    EXPECT_EQ(state, Imgui::kClicked);

    // A text input: a press focuses it, then typed characters and keys edit.
    std::string text = "ab";
    auto textFrame = [&](const GuiInput& in) {
        int32_t entered = 0;
        RunFrame(in, [&](Imgui& g) {
            g.Begin("w", 100, 600, 400, 300);
            entered = g.TextInput(nullptr, text, 200);  // 200 x 16 at (106, 569)
            g.End();
        });
        return entered;
    };
    textFrame(Mouse(120, 560, true));
    textFrame(Mouse(120, 560, false));
    GuiInput typed = Mouse(300, 300, false);
    typed.typedChar = 'c';
    textFrame(typed);
    EXPECT_EQ(text, "abc");
    GuiInput left = Mouse(300, 300, false);
    left.keyDown[static_cast<int>(GuiKey::Left)] = left.keyPressed[static_cast<int>(GuiKey::Left)] = true;
    textFrame(left);
    GuiInput backspace = Mouse(300, 300, false);
    backspace.keyDown[static_cast<int>(GuiKey::Backspace)] = backspace.keyPressed[static_cast<int>(GuiKey::Backspace)] =
        true;
    textFrame(backspace);
    EXPECT_EQ(text, "ac");
    GuiInput enter = Mouse(300, 300, false);
    enter.typedChar = 13;
    EXPECT_EQ(textFrame(enter), 1);

    // The wheel scrolls the active window whose content overflows.
    RunFrame(Mouse(300, 400, false), [](Imgui& g) {
        g.Begin("w", 100, 600, 400, 300);
        for (int i = 0; i < 60; ++i) g.Print("line");
        g.End();
    });
    GuiInput wheel = Mouse(300, 400, false);
    wheel.wheelDown = true;
    RunFrame(wheel, [](Imgui& g) {
        g.Begin("w", 100, 600, 400, 300);
        for (int i = 0; i < 60; ++i) g.Print("line");
        g.End();
    });
    EXPECT_GT(Window("w")->m_scrollY, 0.0f);
}

}  // namespace

namespace {

class GuiInputFromDevices : public GuiTest {};

TEST_F(GuiInputFromDevices, ReadGuiInputMirrorsTheDevicesForOneFrame) {
    const GuiInput none = ReadGuiInput(nullptr);
    EXPECT_FALSE(none.mouseDown || none.mousePressed || none.mouseReleased || none.doubleClicked);
    EXPECT_EQ(none.typedChar, 0);

    MoveTo(123, 456);
    Press();
    SetKey("LEFT", true);
    SetKey("END", true);
    Type('x');
    WheelUp();
    GuiInput in;
    Frame([&](Imgui&) { in = ReadGuiInput(g_input); });
    EXPECT_EQ(in.mouseX, 123);
    EXPECT_EQ(in.mouseY, 456);
    EXPECT_TRUE(in.mouseDown);
    EXPECT_TRUE(in.mousePressed);
    EXPECT_FALSE(in.mouseReleased);
    EXPECT_EQ(in.typedChar, 'x');
    EXPECT_TRUE(in.wheelUp);
    EXPECT_FALSE(in.wheelDown);
    const struct {
        GuiKey key;
        bool down;
    } keys[] = {{GuiKey::Left, true},       {GuiKey::Right, false}, {GuiKey::Delete, false},
                {GuiKey::Backspace, false}, {GuiKey::Home, false},  {GuiKey::End, true}};
    for (const auto& k : keys) {
        EXPECT_EQ(in.KeyDown(k.key), k.down) << static_cast<int>(k.key);
        EXPECT_EQ(in.KeyPressed(k.key), k.down) << static_cast<int>(k.key);
    }

    Release();
    Frame([&](Imgui&) { in = ReadGuiInput(g_input); });
    EXPECT_FALSE(in.mouseDown);
    EXPECT_FALSE(in.mousePressed);
    EXPECT_TRUE(in.mouseReleased);
    EXPECT_TRUE(in.KeyDown(GuiKey::Left));
    EXPECT_FALSE(in.KeyPressed(GuiKey::Left)) << "held, not pressed again";
    EXPECT_EQ(in.typedChar, 0);
}

TEST_F(GuiInputFromDevices, TheFramesFirstBeginTakesTheSnapshotForTheWholeFrame) {
    // A press read by the first window; the devices then change within the
    // frame, which the second window does not see.
    MoveTo(110, 560);
    Press();
    int first = -1, second = -1;
    Frame([&](Imgui& g) {
        g.Begin("w", 100, 600, 400, 300);
        first = g.Button("OK", 3);
        g.End();
        EXPECT_TRUE(g.FrameInput().mousePressed);
        // Devices updated in the middle of a frame (the engine never does).
        Release();
        m_input->Update();
        g.Begin("w2", 100, 600, 400, 300);
        second = g.Button("OK", 3);
        g.End();
        EXPECT_TRUE(g.FrameInput().mousePressed);
        EXPECT_FALSE(g.FrameInput().mouseReleased);
    });
    EXPECT_EQ(first, Imgui::kHeld);
    EXPECT_EQ(second, Imgui::kHover) << "w2 is not the active window";
}

}  // namespace
