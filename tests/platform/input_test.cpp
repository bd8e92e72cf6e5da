/*
 * Drives an Input with fake devices and SDL events and checks what one frame shows of keys, mouse,
 * characters, wheel and double clicks. Devices holds the InputFrame that the Input's reader
 * copies, so a test changes that frame or queues events, calls Update() and then looks at the
 * Input. Building the Input reads the devices too, so start-up state has to be set before Make().
 * The later tests queue several events ahead of one Update() and expect them to be spread over the
 * following frames in order.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <cstring>

using velm::Input;
using velm::InputFrame;

namespace {

constexpr int64_t kFreq = 1000000;  // counter ticks per second in these tests

// Fake devices: each Update() reads the current `frame`.
struct Devices {
    InputFrame frame;
    // The height is what turns the devices' top-down y into a bottom-up one, and the frequency is
    // what turns counter ticks into seconds.
    Devices() {
        frame.windowHeight = 600;
        frame.frequency = kFreq;
    }
    // The reader keeps a pointer to this object, so the Devices must outlive the Input and stay
    // where it is.
    Input Make() {
        return Input([this](InputFrame& f) { f = frame; });
    }
    void Key(int value, bool down) { frame.keys[value] = down ? 1 : 0; }
    // Time reaches the Input through the counter, so tests set the clock and never wait. At(1.3)
    // gives 1300000 ticks.
    void At(double seconds) { frame.counter = static_cast<int64_t>(seconds * kFreq); }
};

TEST(Input, HeldKeyGoesDownOnceAndUpOnce) {
    Devices d;
    Input in = d.Make();
    d.Key(32, true);
    // The state expected after one Update. The press and release edges each last a single frame,
    // and the release edge falls in the first frame that reads the key as up.
    struct Frame {
        bool down, justDown, justUp;
    };
    // Three frames held, then released for two frames.
    Frame expected[] = {{true, true, false}, {true, false, false}, {true, false, false},
                        {false, false, true}, {false, false, false}};
    for (int i = 0; i < 5; ++i) {
        if (i == 3) d.Key(32, false);
        in.Update();
        EXPECT_EQ(in.IsKeyDown("SPACE"), expected[i].down) << "frame " << i;
        EXPECT_EQ(in.DidKeyJustGoDown("SPACE"), expected[i].justDown) << "frame " << i;
        EXPECT_EQ(in.DidKeyJustGoUp("SPACE"), expected[i].justUp) << "frame " << i;
    }
}

TEST(Input, KeyHeldAtStartupIsNotAPress) {
    Devices d;
    // Set before Make(), so the read at construction already has the key down and the first Update
    // finds no change to report.
    d.Key(27, true);
    Input in = d.Make();
    in.Update();
    EXPECT_TRUE(in.IsKeyDown("ESCAPE"));
    EXPECT_FALSE(in.DidKeyJustGoDown("ESCAPE"));
}

TEST(Input, LetterCasesNameTheSameKey) {
    Devices d;
    Input in = d.Make();
    // 97 is 'a'. Both letter cases are names of this one value, while 65 is not used for the
    // capital.
    d.Key(97, true);
    in.Update();
    EXPECT_TRUE(in.IsKeyDown("a"));
    EXPECT_TRUE(in.IsKeyDown("A"));
    EXPECT_TRUE(in.DidKeyJustGoDown("A"));
}

TEST(Input, NamesMatchExactlyAndUnknownNamesReadUp) {
    Devices d;
    Input in = d.Make();
    d.Key(32, true);
    in.Update();
    // Only letters have a second spelling in the table: "SPACE" is held here, yet "space" finds
    // nothing and reads as up.
    EXPECT_FALSE(in.IsKeyDown("space"));
    EXPECT_FALSE(in.IsKeyDown("NOSUCHKEY"));
    EXPECT_FALSE(in.DidKeyJustGoDown(""));
}

TEST(Input, KeyNameTable) {
    Devices d;
    Input in = d.Make();
    struct {
        const char* name;
        int value;
    } cases[] = {{"FIRST", 0},     {"BACKSPACE", 8},   {"ESCAPE", 27},  {"0", 48},          {"9", 57},
                 {"BACKQUOTE", 96}, {"Z", 122},        {"DELETE", 127}, {"WORLD_0", 160},   {"WORLD_95", 255},
                 {"KP0", 256},     {"KP_EQUALS", 272}, {"UP", 273},     {"PAGEDOWN", 281},  {"F1", 282},
                 {"F5", 286},      {"F15", 296},       {"NUMLOCK", 300}, {"SCROLLOCK", 302}, {"UNDO", 322}};
    for (auto c : cases) {
        auto it = in.m_keyNames.find(c.name);
        // Stops the test on a missing name, as the next line would otherwise dereference the end
        // iterator.
        ASSERT_NE(it, in.m_keyNames.end()) << c.name;
        EXPECT_EQ(it->second, c.value) << c.name;
    }
    // 36 named symbols up to DELETE, 10 digits, 52 letters, 96 world keys,
    // 17 keypad keys, 9 navigation keys, 15 function keys, 23 modifiers and others.
    EXPECT_EQ(in.m_keyNames.size(), 36u + 10 + 52 + 96 + 17 + 9 + 15 + 23);
}

TEST(Input, MouseIsBottomUpWithMotion) {
    Devices d;
    d.frame.x = 100;
    d.frame.y = 100;
    Input in = d.Make();
    // The position is there before any Update because construction reads the devices: y is 600 -
    // 100 = 500.
    EXPECT_EQ(in.m_mouseX, 100);
    EXPECT_EQ(in.m_mouseY, 500);
    d.frame.x = 0;
    d.frame.y = 0;  // top-left pixel
    in.Update();
    // The flip is height minus y, so rows 0 to 599 become 600 down to 1 and not 599 down to 0. The
    // motion follows the flipped value: moving up from 500 to 600 gives +100.
    EXPECT_EQ(in.m_mouseY, 600);
    EXPECT_EQ(in.m_mouseDX, -100);
    EXPECT_EQ(in.m_mouseDY, 100);
    d.frame.y = 599;  // bottom row
    in.Update();
    EXPECT_EQ(in.m_mouseY, 1);
}

TEST(Input, MouseButtonsAndOutOfRangeNumbers) {
    Devices d;
    Input in = d.Make();
    // Button n is bit n - 1, so 0x1 is button 1 and 0x4 is button 3.
    d.frame.mouseButtons = 0x1 | 0x4;  // left and right
    in.Update();
    EXPECT_TRUE(in.IsMouseDown(1));
    EXPECT_FALSE(in.IsMouseDown(2));
    EXPECT_TRUE(in.DidMouseJustGoDown(3));
    // Numbers outside the buttons are accepted and simply pick a bit: 0 and 32 both land on bit
    // 31, 9 on bit 8, all clear here. 33 wraps round to bit 0, the left button.
    EXPECT_FALSE(in.IsMouseDown(0));
    EXPECT_FALSE(in.IsMouseDown(9));
    EXPECT_FALSE(in.IsMouseDown(32));
    EXPECT_TRUE(in.IsMouseDown(33));  // a shift count modulo 32
    // Left goes up while right stays held, so button 3 is still down but no longer just pressed.
    d.frame.mouseButtons = 0x4;
    in.Update();
    EXPECT_TRUE(in.DidMouseJustGoUp(1));
    EXPECT_FALSE(in.DidMouseJustGoDown(3));
}

TEST(Input, UpdateClearsPerFrameCharactersAndWheel) {
    Devices d;
    Input in = d.Make();
    // Written straight into the fields with no event queued, so it is Update itself that has to
    // clear them.
    in.m_typedChar = 'x';
    in.m_releasedChar = 'y';
    in.m_wheelUp = in.m_wheelDown = true;
    in.Update();
    EXPECT_EQ(in.m_typedChar, 0);
    EXPECT_EQ(in.m_releasedChar, 0);
    EXPECT_FALSE(in.m_wheelUp);
    EXPECT_FALSE(in.m_wheelDown);
}

// Presses the left button at `seconds` (one frame down, then one frame up)
// and reports whether the press frame was a double click.
bool Click(Devices& d, Input& in, double seconds, int moveX = 0) {
    d.At(seconds);
    // Moved in the same read as the press, so the press frame's own motion is moveX. The pointer
    // then stays there and the release frame sees none.
    d.frame.x += moveX;
    d.frame.mouseButtons = 1;
    in.Update();
    bool dbl = in.m_doubleClicked;
    // The button has to be read as up before the next call, or the following press would not be a
    // change.
    d.At(seconds + 0.05);
    d.frame.mouseButtons = 0;
    in.Update();
    EXPECT_FALSE(in.m_doubleClicked);  // only the press frame reports it
    return dbl;
}

// Puts the limit between the two cases: 0.3 s still counts as a double click and 0.4 s does not.
TEST(Input, DoubleClickTiming) {
    struct Case {
        const char* name;
        double first, second;
        bool expected;
    } cases[] = {
        {"0.3 s apart", 1.0, 1.3, true},
        {"0.4 s apart", 1.0, 1.4, false},
    };
    for (auto c : cases) {
        Devices d;
        // Starts the clock a full second before the first press, so that press is far from the
        // start-up time as well.
        d.At(0.0);
        Input in = d.Make();
        EXPECT_FALSE(Click(d, in, c.first)) << c.name;
        EXPECT_EQ(Click(d, in, c.second), c.expected) << c.name;
    }
}

TEST(Input, EveryQualifyingPressRestartsTheTimer) {
    Devices d;
    d.At(0.0);
    Input in = d.Make();
    EXPECT_FALSE(Click(d, in, 1.0));
    // This press is a double click and also the new starting point. The one at 1.6 is measured
    // from 1.3 and so passes, though it is 0.6 s after the first.
    EXPECT_TRUE(Click(d, in, 1.3));
    EXPECT_TRUE(Click(d, in, 1.6));   // third quick press is a double click again
    EXPECT_FALSE(Click(d, in, 2.0));  // 0.4 s after the last one
}

TEST(Input, PressThatMovesFivePixelsNeitherCountsNorRestarts) {
    Devices d;
    d.At(0.0);
    Input in = d.Make();
    EXPECT_FALSE(Click(d, in, 1.0));
    EXPECT_FALSE(Click(d, in, 1.2, 5));  // moved 5 pixels in its frame
    // The moved press did not restart the timer: 0.3 s after it is 0.5 s after
    // the last qualifying press.
    EXPECT_FALSE(Click(d, in, 1.5));
    // 4 pixels is short enough.
    EXPECT_TRUE(Click(d, in, 1.7, 4));
}

}  // namespace

#include <SDL.h>

namespace {

// One Input runs through all the rows, one event and one Update each, so a character or wheel step
// left over from a row would show up in the next.
TEST(InputEvents, CharactersAndWheelFromTheFramesEvent) {
    Devices d;
    Input in = d.Make();
    struct Case {
        const char* name;
        Uint8 type;
        Uint16 unicode;
        Uint8 button;
        char typed, released;
        bool wheelUp, wheelDown;
    } cases[] = {
        {"key down types its character", SDL_KEYDOWN, 'q', 0, 'q', 0, false, false},
        {"key up releases its character", SDL_KEYUP, 'Q', 0, 0, 'Q', false, false},
        {"non-ASCII character reads as 0", SDL_KEYDOWN, 0xE9, 0, 0, 0, false, false},
        {"wheel up is button 4", SDL_MOUSEBUTTONDOWN, 0, 4, 0, 0, true, false},
        {"wheel down is button 5", SDL_MOUSEBUTTONDOWN, 0, 5, 0, 0, false, true},
        {"left press is no wheel", SDL_MOUSEBUTTONDOWN, 0, 1, 0, 0, false, false},
        {"button release of 4 is no wheel", SDL_MOUSEBUTTONUP, 0, 4, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SDL_Event e;
        // SDL_Event is a union, so the fields not set below have to be cleared first.
        std::memset(&e, 0, sizeof e);
        e.type = c.type;
        // The key and button members share storage. Filling both would let one overwrite the
        // other, so the type chooses which is written.
        if (c.type == SDL_KEYDOWN || c.type == SDL_KEYUP)
            e.key.keysym.unicode = c.unicode;
        else
            e.button.button = c.button;
        in.QueueEvent(e);
        in.Update();
        EXPECT_EQ(in.m_typedChar, c.typed) << c.name;
        EXPECT_EQ(in.m_releasedChar, c.released) << c.name;
        EXPECT_EQ(in.m_wheelUp, c.wheelUp) << c.name;
        EXPECT_EQ(in.m_wheelDown, c.wheelDown) << c.name;
    }
}

}  // namespace

// Several events in one frame: the main loop queues every pending event, then
// updates once. The fake devices show the state after all of them, as SDL's
// key and mouse state do once its events are read.
namespace {

// The sym says which key changed and the unicode which character it carries. The default of 0
// makes an event that moves the key without a character.
SDL_Event Key(Uint8 type, int sym, Uint16 unicode = 0) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.key.keysym.sym = static_cast<SDLKey>(sym);
    e.key.keysym.unicode = unicode;
    return e;
}

// Also used for the wheel, whose steps arrive as presses and releases of buttons 4 and 5.
SDL_Event Button(Uint8 type, int button) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.button.button = static_cast<Uint8>(button);
    return e;
}

SDL_Event Motion(int x, int y) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Uint16>(x);
    e.motion.y = static_cast<Uint16>(y);
    return e;
}

// What scripts and the GUI see of one frame: the state of two keys (by
// name) and of the left button, the characters and the wheel.
struct Seen {
    const char* a;  // "down", "just down", "just up" or "up"
    const char* b;
    const char* left;
    char typed, released;
    bool wheelUp, wheelDown;
};

// The edges are asked first because a key that just went down is also down, and one that just went
// up is also up. Testing IsKeyDown first would hide both.
const char* KeyState(const Input& in, const char* name) {
    if (in.DidKeyJustGoDown(name)) return "just down";
    if (in.DidKeyJustGoUp(name)) return "just up";
    return in.IsKeyDown(name) ? "down" : "up";
}

const char* LeftState(const Input& in) {
    if (in.DidMouseJustGoDown(1)) return "just down";
    if (in.DidMouseJustGoUp(1)) return "just up";
    return in.IsMouseDown(1) ? "down" : "up";
}

// Updates once per expected frame and compares.
void ExpectFrames(Input& in, const std::vector<Seen>& frames, const char* name) {
    for (size_t i = 0; i < frames.size(); ++i) {
        in.Update();
        const Seen& f = frames[i];
        // Compares the text, as the states are plain C strings and not necessarily the same
        // pointers.
        EXPECT_STREQ(KeyState(in, "a"), f.a) << name << ", frame " << i;
        EXPECT_STREQ(KeyState(in, "b"), f.b) << name << ", frame " << i;
        EXPECT_STREQ(LeftState(in), f.left) << name << ", frame " << i;
        EXPECT_EQ(in.m_typedChar, f.typed) << name << ", frame " << i;
        EXPECT_EQ(in.m_releasedChar, f.released) << name << ", frame " << i;
        EXPECT_EQ(in.m_wheelUp, f.wheelUp) << name << ", frame " << i;
        EXPECT_EQ(in.m_wheelDown, f.wheelDown) << name << ", frame " << i;
    }
    // Nothing may still be waiting after the last row, or the table stopped before the burst was
    // played out.
    EXPECT_EQ(in.QueuedEvents(), 0u) << name;
}

constexpr int kA = 97, kB = 98;

// The rows add up to one rule. A frame takes events in order until one would change the same key
// or button again, type a second character or step the wheel the same way twice. That event and
// those behind it wait for the next frame.
TEST(InputBurst, EveryEventOfAFrameIsSeenInOrder) {
    struct Case {
        const char* name;
        uint8_t keysBefore[2];  // a and b at start-up
        std::vector<SDL_Event> events;
        // SDL's state is already past the whole burst when the first frame is read. A key tapped
        // within the frame is up here, and the Input still has to show it going down first.
        uint8_t keysAfter[2];  // a and b as the devices show them after the events
        uint8_t buttonsAfter;
        // One row per Update, the last being a quiet frame that shows no edge or character is
        // left. For two typed letters: 'a' goes down, then 'a' goes up together with 'b' going
        // down, then 'b' goes up, then nothing.
        std::vector<Seen> frames;
    } cases[] = {
        {"a key pressed and released within one frame is down for a frame",
         {0, 0},
         {Key(SDL_KEYDOWN, kA, 'a'), Key(SDL_KEYUP, kA)},
         {0, 0},
         0,
         {{"just down", "up", "up", 'a', 0, false, false},
          {"just up", "up", "up", 0, 0, false, false},
          {"up", "up", "up", 0, 0, false, false}}},
        {"a left click within one frame is down for a frame",
         {0, 0},
         {Button(SDL_MOUSEBUTTONDOWN, 1), Button(SDL_MOUSEBUTTONUP, 1)},
         {0, 0},
         0,
         {{"up", "up", "just down", 0, 0, false, false},
          {"up", "up", "just up", 0, 0, false, false},
          {"up", "up", "up", 0, 0, false, false}}},
        {"two characters typed in one frame each get a frame",
         {0, 0},
         {Key(SDL_KEYDOWN, kA, 'a'), Key(SDL_KEYUP, kA, 'a'), Key(SDL_KEYDOWN, kB, 'b'), Key(SDL_KEYUP, kB, 'b')},
         {0, 0},
         0,
         {{"just down", "up", "up", 'a', 0, false, false},
          {"just up", "just down", "up", 'b', 'a', false, false},
          {"up", "just up", "up", 0, 'b', false, false},
          {"up", "up", "up", 0, 0, false, false}}},
        {"a key pressed behind a waiting event waits too, though the devices show it down",
         {0, 0},
         {Key(SDL_KEYDOWN, kA, 'a'), Key(SDL_KEYUP, kA), Key(SDL_KEYDOWN, kB, 'b')},
         {0, 1},
         0,
         {{"just down", "up", "up", 'a', 0, false, false},
          {"just up", "just down", "up", 'b', 0, false, false},
          {"up", "down", "up", 0, 0, false, false}}},
        {"two held keys pressed in one frame: the second character waits",
         {0, 0},
         {Key(SDL_KEYDOWN, kA, 'a'), Key(SDL_KEYDOWN, kB, 'b')},
         {1, 1},
         0,
         {{"just down", "up", "up", 'a', 0, false, false},
          {"down", "just down", "up", 'b', 0, false, false},
          {"down", "down", "up", 0, 0, false, false}}},
        {"a key tapped twice in one frame is pressed twice",
         {0, 0},
         {Key(SDL_KEYDOWN, kA), Key(SDL_KEYUP, kA), Key(SDL_KEYDOWN, kA), Key(SDL_KEYUP, kA)},
         {0, 0},
         0,
         {{"just down", "up", "up", 0, 0, false, false},
          {"just up", "up", "up", 0, 0, false, false},
          {"just down", "up", "up", 0, 0, false, false},
          {"just up", "up", "up", 0, 0, false, false},
          {"up", "up", "up", 0, 0, false, false}}},
        {"wheel steps one frame each, up and down apart",
         {0, 0},
         {Button(SDL_MOUSEBUTTONDOWN, 4), Button(SDL_MOUSEBUTTONUP, 4), Button(SDL_MOUSEBUTTONDOWN, 4),
          Button(SDL_MOUSEBUTTONUP, 4), Button(SDL_MOUSEBUTTONDOWN, 5), Button(SDL_MOUSEBUTTONUP, 5),
          Button(SDL_MOUSEBUTTONDOWN, 4), Button(SDL_MOUSEBUTTONUP, 4)},
         {0, 0},
         0,
         {{"up", "up", "up", 0, 0, true, false},
          {"up", "up", "up", 0, 0, true, true},
          {"up", "up", "up", 0, 0, true, false},
          {"up", "up", "up", 0, 0, false, false}}},
        {"a key released and pressed again in one frame goes up for a frame",
         {1, 0},
         {Key(SDL_KEYUP, kA), Key(SDL_KEYDOWN, kA)},
         {1, 0},
         0,
         {{"just up", "up", "up", 0, 0, false, false},
          {"just down", "up", "up", 0, 0, false, false},
          {"down", "up", "up", 0, 0, false, false}}},
    };
    for (Case& c : cases) {
        Devices d;
        // The order matters: keysBefore is read by Make() as the start-up state, without edges,
        // and keysAfter is what the first Update reads.
        d.Key(kA, c.keysBefore[0]);
        d.Key(kB, c.keysBefore[1]);
        Input in = d.Make();
        d.Key(kA, c.keysAfter[0]);
        d.Key(kB, c.keysAfter[1]);
        d.frame.mouseButtons = c.buttonsAfter;
        // The whole burst is queued before any Update, as one pass of a main loop would do.
        for (const SDL_Event& e : c.events) in.QueueEvent(e);
        ExpectFrames(in, c.frames, c.name);
    }
}

TEST(InputBurst, MotionFloodThenAKeyIsSeenInTheSameFrame) {
    Devices d;
    Input in = d.Make();
    // If these were kept, the key behind them could be held up by 300 entries that change nothing.
    for (int i = 0; i < 300; ++i) in.QueueEvent(Motion(i, 2 * i % 600));
    in.QueueEvent(Key(SDL_KEYDOWN, kA, 'a'));
    // Motion means nothing here: the pointer is read from the devices.
    EXPECT_EQ(in.QueuedEvents(), 1u);
    d.frame.x = 299;
    d.frame.y = 100;
    d.Key(kA, true);
    in.Update();
    EXPECT_TRUE(in.DidKeyJustGoDown("a"));
    EXPECT_EQ(in.m_typedChar, 'a');
    EXPECT_EQ(in.m_mouseX, 299);
    EXPECT_EQ(in.m_mouseY, 500);
    EXPECT_EQ(in.QueuedEvents(), 0u);
}

TEST(InputBurst, KeysWithoutEventsFollowTheDevices) {
    // SDL changes its key state without events when the window gains focus.
    Devices d;
    Input in = d.Make();
    in.QueueEvent(Key(SDL_KEYDOWN, kA, 'a'));
    in.QueueEvent(Key(SDL_KEYUP, kA));
    // The release of 'a' is still waiting after the first Update. That must not hold back 'b',
    // which has no queued event and so follows the devices at once.
    d.Key(kB, true);  // no event of its own
    in.Update();
    EXPECT_TRUE(in.DidKeyJustGoDown("a"));
    EXPECT_TRUE(in.DidKeyJustGoDown("b"));
    in.Update();
    EXPECT_TRUE(in.DidKeyJustGoUp("a"));
    EXPECT_TRUE(in.IsKeyDown("b"));
}

TEST(InputBurst, ClicksWithinFramesMakeADoubleClick) {
    // Two clicks in one frame: the second press gets a frame of its own and,
    // two frames later, is a double click.
    Devices d;
    d.At(0.0);
    Input in = d.Make();
    // Down, up, down, up: each is a second change of the same button, so they take four frames,
    // with the presses in frames 0 and 2.
    for (int i = 0; i < 2; ++i) {
        in.QueueEvent(Button(SDL_MOUSEBUTTONDOWN, 1));
        in.QueueEvent(Button(SDL_MOUSEBUTTONUP, 1));
    }
    bool doubleClicked[4];
    for (int frame = 0; frame < 4; ++frame) {
        // Moves the clock 1/60 s per frame. The second press is read 2/60 s, about 0.033 s, after
        // the first, although both were queued together.
        d.At(1.0 + frame / 60.0);
        in.Update();
        doubleClicked[frame] = in.m_doubleClicked;
    }
    EXPECT_FALSE(doubleClicked[0]);
    EXPECT_FALSE(doubleClicked[1]);
    EXPECT_TRUE(doubleClicked[2]);
    EXPECT_FALSE(doubleClicked[3]);
}

}  // namespace
