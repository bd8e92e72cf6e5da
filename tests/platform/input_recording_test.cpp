// A recording played back gives the Input the same frames and events, in the
// same order, as the run that was recorded; a damaged file says where.
#include "platform/input_recording.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/input.h"

using velm::Input;
using velm::InputEvent;
using velm::InputFrame;
using velm::InputPlayer;
using velm::InputRecorder;

namespace {

// TempDir() ends in a path separator, so the name is simply appended.
std::string TempFile(const char* name) {
    return ::testing::TempDir() + name;
}

// The part of an Input's state that the two runs are compared on. A field added here must also go
// into operator== and, in the same position, into Take, which fills the struct by order.
struct Snapshot {
    bool aDown, aJustDown, spaceDown, button1;
    char typed;
    int32_t x, y;
    bool doubleClicked;
    bool operator==(const Snapshot& o) const {
        return aDown == o.aDown && aJustDown == o.aJustDown && spaceDown == o.spaceDown && button1 == o.button1 &&
               typed == o.typed && x == o.x && y == o.y && doubleClicked == o.doubleClicked;
    }
};

Snapshot Take(const Input& in) {
    return {in.IsKeyDown("A"), in.DidKeyJustGoDown("A"), in.IsKeyDown("SPACE"), in.IsMouseDown(1),
            in.m_typedChar, in.m_mouseX, in.m_mouseY, in.m_doubleClicked};
}

InputEvent Key(InputEvent::Kind kind, int code, char c) {
    InputEvent e;
    e.kind = kind;
    e.code = static_cast<int16_t>(code);
    e.character = c;
    return e;
}

}  // namespace

TEST(InputRecording, ReplayGivesTheRecordedRun) {
    const std::string path = TempFile("velm_input.rec");
    // A scripted person: frame n's devices, and the events before its read.
    int frame = 0;
    // Captures the outer frame by reference, so the loop counter below decides what a read
    // returns.
    auto devices = [&frame](InputFrame& f) {
        f = InputFrame();
        f.x = 10 + frame * 3;
        f.y = 100 - frame;
        f.windowHeight = 200;
        f.frequency = 1000;
        // With 1000 ticks a second, one frame is 16 ms.
        f.counter = frame * 16;
        if (frame >= 2 && frame < 5) f.keys['a'] = 1;
        // The presses at frames 6 and 8 come at ticks 96 and 128, 32 ms apart, and the pointer
        // moves 3 pixels across and 1 up per frame. That is quick and still enough for the second
        // press to be a double click.
        if (frame == 6 || frame == 8) f.mouseButtons = 1;
    };
    std::vector<Snapshot> recorded;
    {
        InputRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.Open(path, &error)) << error;
        Input input(recorder.Recording(devices));
        // Counts with the outer variable on purpose: a frame declared here would leave devices at
        // frame 0 throughout.
        for (frame = 0; frame < 10; ++frame) {
            if (frame == 2) {
                // Recording() wraps the device reads, so an event has to be given to the recorder
                // as well as to the Input, ahead of the Update whose read it precedes.
                recorder.Event(Key(InputEvent::Kind::KeyDown, 'a', 'a'));
                input.QueueEvent(Key(InputEvent::Kind::KeyDown, 'a', 'a'));
            }
            if (frame == 4) {
                // Down and up within one frame: the up waits a frame.
                for (InputEvent e : {Key(InputEvent::Kind::KeyDown, ' ', ' '), Key(InputEvent::Kind::KeyUp, ' ', ' ')}) {
                    recorder.Event(e);
                    input.QueueEvent(e);
                }
            }
            input.Update();
            recorded.push_back(Take(input));
        }
        // Closed before the player loads the same path, and checked, so a failed write shows up
        // here and not as a replay mismatch.
        ASSERT_TRUE(recorder.Close(&error)) << error;
    }

    InputPlayer player;
    std::string error;
    ASSERT_TRUE(player.Load(path, &error)) << error;
    // Building an Input already reads the devices once, in both runs, so the replay has to take
    // its first recorded read here to stay in step.
    Input input([&player](InputFrame& f) { player.Read(f); });
    std::vector<Snapshot> replayed;
    for (int n = 0; n < 10; ++n) {
        // Events go in before the Update, as they did while recording.
        player.QueueEvents(input);
        input.Update();
        replayed.push_back(Take(input));
    }
    EXPECT_TRUE(player.Finished());
    ASSERT_EQ(replayed.size(), recorded.size());
    for (size_t n = 0; n < recorded.size(); ++n) EXPECT_TRUE(replayed[n] == recorded[n]) << "frame " << n;
    // What the run saw happened: a typed 'a', the space seen down, a double click.
    bool typed = false, space = false, doubleClick = false;
    // Two runs in which nothing happened would also compare equal, so the recorded one must show
    // its key, space and double click.
    for (const Snapshot& s : recorded) {
        typed |= s.typed == 'a';
        space |= s.spaceDown;
        doubleClick |= s.doubleClicked;
    }
    EXPECT_TRUE(typed && space && doubleClick);

    // Past the end: the last position with everything up.
    InputFrame after;
    // Frame 9 was the last one read, so x stays at 10 + 27 = 37.
    player.Read(after);
    EXPECT_EQ(after.x, 10 + 9 * 3);
    EXPECT_EQ(after.mouseButtons, 0);
    EXPECT_EQ(after.keys['a'], 0);
    std::remove(path.c_str());
}

TEST(InputRecording, DamagedRecordingsNameTheirFault) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "not an input recording (its first line is not \"velm input recording 1\")"},
        {"velm input recording 2\n", "not an input recording (its first line is not \"velm input recording 1\")"},
        {"velm input recording 1\nF 1 2 3\n", "line 2 is not a frame or an event"},
        {"velm input recording 1\nF 1 2 3 0 0 1\nE 7 1 0\n", "line 3 is not a frame or an event"},
        {"velm input recording 1\nF 1 2 3 0 0 1 99999\n", "line 2 is not a frame or an event"},
        {"velm input recording 1\n\nE 0 97 97 x\n", "line 3 is not a frame or an event"},
        {"velm input recording 1\nQ\n", "line 2 is not a frame or an event"},
    };
    const std::string path = TempFile("velm_bad.rec");
    for (const Case& c : cases) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load opens it.
        std::ofstream(path) << c.text;
        InputPlayer player;
        std::string error;
        EXPECT_FALSE(player.Load(path, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // With the file gone, the same path now gives the system's own error text.
    std::remove(path.c_str());
    InputPlayer player;
    std::string error;
    EXPECT_FALSE(player.Load(path, &error));
    EXPECT_EQ(error, "No such file or directory");
}

TEST(InputRecording, AnUnwritableRecordingIsRefused) {
    InputRecorder recorder;
    std::string error;
    // The missing folder is reported by Open itself, before any frame is recorded.
    EXPECT_FALSE(recorder.Open("/nonexistent-folder/x.rec", &error));
    EXPECT_EQ(error, "No such file or directory");
}
