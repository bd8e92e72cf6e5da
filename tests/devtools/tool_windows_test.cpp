// The script host's tool windows drawn for real: the console window with its
// command line and history keys, the "GM Settings" window whose sliders set
// the collector, the "GM" analytics section and the sound section. Mouse and
// keys go through the GUI's own input path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sound_system.h"
#include "devtools/console_window.h"
#include "devtools/settings_panel.h"
#include "devtools/sound_analytics.h"
#include "gui/gui_env.h"
#include "host/virtual_machine.h"
#include "platform/window.h"

using namespace velm;
using namespace gui_test;

namespace {

// Draws the console, the collector settings and the analytics sections one frame at a time and
// compares the recorded texts and rectangles, the window state and the machine behind them with
// expected values. Input comes first and a frame second: a helper such as Type, Press or SetKey
// sets the input, and the next frame drawn acts on it. The fixture's machine and panel last from
// frame to frame within a test, so history, graph samples and collector settings build up there.
// Heights grow upwards, so a point inside a box lies below its top value.
const GuiStyle& S = kGuiStyle;

class ToolWindows : public GuiTest {
protected:
    // Standard output is captured before the machine exists, so whatever the machine prints from
    // its construction on stays out of the test log. The step length and the four collector
    // settings are fixed here because later checks compute slider positions and graph ranges from
    // them.
    void SetUp() override {
        GuiTest::SetUp();
        testing::internal::CaptureStdout();
        m_vm = std::make_unique<VirtualMachine>(nullptr, Settings());
        m_vm->m_stepSeconds = 1.0f / 60.0f;
        gmGarbageCollector& gc = m_vm->m_machine->GetGC();
        gc.SetWorkPerIncrement(100);
        gc.SetDestructPerIncrement(50);
        gc.SetDesiredSoft(1000000);
        gc.SetDesiredHard(2000000);
        m_panel = std::make_unique<SettingsPanel>();
    }
    // Takes things down in reverse: the panel, then the machine, then the capture, so output from
    // the machine's destruction is still swallowed. GoogleTest allows one stdout capture at a
    // time, so it must end here or the next SetUp could not start its own.
    void TearDown() override {
        m_panel.reset();
        m_vm.reset();
        testing::internal::GetCapturedStdout();
        GuiTest::TearDown();
    }
    Scene ConsoleFrame() {
        return Frame([&](Imgui&) { DrawConsoleWindow(*m_vm); });
    }
    Scene SettingsFrame() {
        return Frame([&](Imgui&) { m_panel->Draw(*m_vm); });
    }
    // A key held down for one frame of `draw`, then released in the next.
    void TapKey(const char* name, const std::function<Scene()>& draw) {
        SetKey(name, true);
        draw();
        // The release gets a frame of its own so that tapping the same key again counts as a new
        // press; the history steps tap UP four times in a row.
        SetKey(name, false);
        draw();
    }
    gmGarbageCollector& GC() { return m_vm->m_machine->GetGC(); }

    std::unique_ptr<VirtualMachine> m_vm;
    std::unique_ptr<SettingsPanel> m_panel;
};

// ------------------------------------------------------------------- console

TEST_F(ToolWindows, HiddenConsoleDrawsNothing) {
    const Scene s = ConsoleFrame();
    EXPECT_EQ(Window("Console"), nullptr);
    EXPECT_TRUE(s.texts.empty()) << s.Describe();
}

TEST_F(ToolWindows, ConsoleWindowGeometryTextAndPrompt) {
    m_vm->m_console.SetVisible(true);
    const Scene s = ConsoleFrame();
    GuiWindow* w = Window("Console");
    ASSERT_NE(w, nullptr);
    // Both sizes are cut to whole pixels before the window is centred. With a screen 1024 wide,
    // 409.6 becomes 409, and the left edge is 512 - 204 = 308.
    const int width = static_cast<int>(WindowWidth() * 0.4), height = static_cast<int>(WindowHeight() * 0.3);
    EXPECT_EQ(w->m_x, WindowWidth() / 2 - width / 2);
    EXPECT_EQ(w->m_y, WindowHeight() - 20);
    EXPECT_EQ(w->m_width, width);
    EXPECT_EQ(w->m_height, height);
    EXPECT_NE(s.FindText("Hello Professor!"), nullptr) << s.Describe();
    const Text* prompt = s.FindText(">");
    ASSERT_NE(prompt, nullptr) << s.Describe();
    // The command line's box sits right of the prompt, width - 30 pixels wide.
    EXPECT_NE(s.FindRect(prompt->x + 6 + 4, prompt->top, width - 30, 16), nullptr);
    EXPECT_FLOAT_EQ(w->m_scrollY, 1.0f) << "new text scrolls to the end";
    // The scroll request works once: the frame that moves the view to the end also clears the
    // flag.
    EXPECT_FALSE(m_vm->m_console.m_scrollToEnd);
}

TEST_F(ToolWindows, ConsoleTakesTheKeyboardAtOnceRunsCommandsAndWalksHistory) {
    Console& console = m_vm->m_console;
    console.SetVisible(true);
    ConsoleFrame();
    // Focused in its first frame: typing needs no click.
    for (char c : std::string("return 6*7")) {
        Type(c);
        ConsoleFrame();
    }
    EXPECT_EQ(console.m_commandLine, "return 6*7");
    // Remembering the old length lets the check below compare just what the command added,
    // whatever greeting the console already holds.
    const size_t before = console.m_text.size();
    Type('\r');
    const Scene enter = ConsoleFrame();
    EXPECT_EQ(console.m_text.substr(before), "> return 6*7\n42\n");
    EXPECT_TRUE(console.m_commandLine.empty());
    // The Enter frame has to run the command and change the console's state; the drawn output is
    // looked for one frame later, when the new text is certain to be there before drawing starts.
    const Scene after = ConsoleFrame();
    EXPECT_NE(after.FindText("> return 6*7"), nullptr) << after.Describe();
    EXPECT_NE(after.FindText("42"), nullptr) << after.Describe();

    for (const char* command : {"a = 1", "b = 2"}) {
        for (const char* p = command; *p; ++p) {
            Type(*p);
            ConsoleFrame();
        }
        Type('\r');
        ConsoleFrame();
    }
    ASSERT_EQ(console.m_history.size(), 3u);
    struct KeyStep {
        const char* key;
        const char* line;
    };
    // The walk starts past the newest entry and stops at both ends: the fourth UP stays on the
    // oldest command, and the last DOWN stays on the newest one instead of emptying the line.
    const KeyStep steps[] = {{"UP", "b = 2"}, {"UP", "a = 1"}, {"UP", "return 6*7"}, {"UP", "return 6*7"},
                             {"DOWN", "a = 1"}, {"DOWN", "b = 2"}, {"DOWN", "b = 2"}};
    for (const KeyStep& k : steps) {
        SCOPED_TRACE(k.key);
        TapKey(k.key, [&] { return ConsoleFrame(); });
        EXPECT_EQ(console.m_commandLine, k.line);
    }
    // Enter runs the recalled command again.
    Type('\r');
    ConsoleFrame();
    EXPECT_EQ(console.m_history.back(), "b = 2");
    // The recalled command is stored again although it equals the entry before it, so three
    // entries become four: repeats are not merged.
    EXPECT_EQ(console.m_history.size(), 4u);
}

TEST_F(ToolWindows, ArrowsDoNothingWhileAnotherWindowIsActive) {
    Console& console = m_vm->m_console;
    console.SetVisible(true);
    // Puts one entry into the history, so that UP would have something to recall. With an empty
    // history the command line would stay empty even if the key got through.
    console.RunCommand(*m_vm->m_machine, "x = 1");
    auto both = [&] {
        return Frame([&](Imgui& g) {
            DrawConsoleWindow(*m_vm);
            g.Begin("other", 10, 200, 100, 100);
            g.End();
        });
    };
    // Both windows must have been drawn once before the press, so that there is a window under the
    // mouse. The box of "other" runs from 10 to 110 across and from 200 down to 100, which puts
    // the point (50, 150) at its middle.
    both();
    // A press in the other window takes the mouse (and the keyboard) away.
    MoveTo(50, 150);
    Press();
    both();
    Release();
    both();
    ASSERT_EQ(gui().m_activeWindow.Get(), Window("other"));
    TapKey("UP", both);
    EXPECT_EQ(console.m_commandLine, "");
    Type('\r');
    both();
    EXPECT_EQ(console.m_history.size(), 1u) << "Enter reaches only the focused command line";
}

TEST_F(ToolWindows, FailedCommandAndCompileErrorThroughTheWindow) {
    Console& console = m_vm->m_console;
    console.SetVisible(true);
    ConsoleFrame();
    auto typeLine = [&](const std::string& line) {
        for (char c : line) {
            Type(c);
            ConsoleFrame();
        }
        Type('\r');
        ConsoleFrame();
    };
    size_t before = console.m_text.size();
    // This line compiles and fails when run, because null cannot be called, so the console shows
    // the failure at once. The next one, "1+", does not compile: only its echo appears, and the
    // details wait in the machine's log until ReportErrors passes them to the console.
    typeLine("x = null; x()");
    EXPECT_EQ(console.m_text.substr(before), "> x = null; x()\nError: Command Failed\n");
    before = console.m_text.size();
    typeLine("1+");
    EXPECT_EQ(console.m_text.substr(before), "> 1+\n");
    EXPECT_FALSE(m_vm->m_machine->GetLog().empty());
    m_vm->ReportErrors();
    EXPECT_NE(console.m_text.find("[GM Run-time Error]:", before), std::string::npos);
}

// ------------------------------------------------------------------ settings

// The four slider tracks of the settings window, top to bottom.
std::vector<Rect> Tracks(const Scene& s) {
    std::vector<Rect> out;
    // A track is recognised by its size alone, so nothing else in the scene may be 150 by 12. The
    // drawing order gives the index the tests use: 0 work, 1 destructs, 2 soft limit, 3 hard
    // limit.
    for (const Rect& r : s.rects)
        if (r.w == 150 && r.h == 12) out.push_back(r);
    return out;
}

// The knob drawn on a track (10 x 11 at the track's top).
int KnobX(const Scene& s, const Rect& track) {
    // A knob 10 wide on a track 150 wide can start at most 140 from the left, which bounds the
    // search. The result is -1 if no knob lies on the track.
    for (const Rect& r : s.rects)
        if (r.w == 10 && r.h == 11 && r.top == track.top && r.x >= track.x && r.x <= track.x + 140) return r.x;
    return -1;
}

TEST_F(ToolWindows, SettingsWindowShowsGraphsBarsAndCounters) {
    const Scene s = SettingsFrame();
    GuiWindow* w = Window("GM Settings");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_x, 300);
    EXPECT_EQ(w->m_y, WindowHeight() - 20);
    EXPECT_TRUE(w->m_autoSize);
    for (const char* text : {"Update", "Memory", "Mem Usage (Bytes)", "Garbage Collector", "Work Per Increment",
                             "Destructs Per Increment", "Mem Usage Soft", "Mem Usage Hard", "GC Warnings",
                             "GC Full Collects", "GC Inc Collects", "100", "50", "1000000", "2000000"})
        EXPECT_NE(s.FindText(text), nullptr) << text << ": " << s.Describe();
    EXPECT_EQ(Tracks(s).size(), 4u);

    SettingsFrame();
    EXPECT_EQ(m_panel->m_updateGraph->m_values.size(), 2u) << "one sample per frame";
    // Drawing replaces the graph's initial upper bound with the step length in milliseconds, 1000
    // / 60 or about 16.67, and the memory graph's with the hard limit.
    EXPECT_FLOAT_EQ(m_panel->m_updateGraph->m_maxVal, 1000.0f / 60.0f);
    EXPECT_FLOAT_EQ(m_panel->m_memoryGraph->m_maxVal, 2000000.0f);
    ASSERT_EQ(m_panel->m_memoryGraph->m_values.size(), 2u);
    EXPECT_FLOAT_EQ(m_panel->m_memoryGraph->m_values.back(), float(m_vm->m_machine->GetMemoryUsage()));
    // Nothing dragged: the collector keeps its settings.
    EXPECT_EQ(GC().GetWorkPerIncrement(), 100);
    EXPECT_EQ(GC().GetDestructPerIncrement(), 50);
    EXPECT_EQ(GC().GetDesiredSoft(), 1000000);
    EXPECT_EQ(GC().GetDesiredHard(), 2000000);
}

TEST_F(ToolWindows, SlidersSetTheCollectorAndTheHardRangeFollowsTheSoftValue) {
    std::vector<Rect> tracks = Tracks(SettingsFrame());  // the window takes its size
    // Positions are taken from the second frame, because the first is laid out before the
    // auto-sized window knows its size and its tracks may lie elsewhere.
    tracks = Tracks(SettingsFrame());
    ASSERT_EQ(tracks.size(), 4u);
    // Presses halfway down the 12-pixel track and returns the scene of the press frame, not of the
    // release, so a caller can see how the other sliders reacted within that same frame. The
    // release frame ends the drag before the next one begins.
    auto pressOn = [&](const Rect& track, int dx) {
        MoveTo(track.x + dx, track.top - 6);
        Press();
        Scene s = SettingsFrame();
        Release();
        SettingsFrame();
        return s;
    };
    // The knob's centre runs from x + 5 to x + 145: dx 75 is the middle.
    pressOn(tracks[0], 75);
    // The slider covers 1 to 600. The middle is (75 - 5) / 140 = 0.5 of the way, and half of 599
    // is cut to 299, giving 300.
    EXPECT_EQ(GC().GetWorkPerIncrement(), 1 + 599 / 2);
    pressOn(tracks[1], 5);
    EXPECT_EQ(GC().GetDestructPerIncrement(), 1);

    // Hard 2000000 over 1000500 .. 1200000: its knob at the right end.
    const Scene before = SettingsFrame();
    EXPECT_EQ(KnobX(before, tracks[3]), tracks[3].x + 140);
    // Soft to the right end (= the hard limit); in the same frame the hard
    // slider ranges over 2000500 .. 2200000, so 2000000 puts its knob left.
    const Scene moved = pressOn(tracks[2], 145);
    EXPECT_EQ(GC().GetDesiredSoft(), 2000000);
    EXPECT_EQ(KnobX(moved, tracks[3]), tracks[3].x);
    EXPECT_EQ(GC().GetDesiredHard(), 2000000) << "an undragged slider keeps its value";
    pressOn(tracks[3], 75);
    // The hard slider runs from soft + 500 to soft + 200000, a span of 199500. With soft now at
    // 2000000, the middle gives 2000500 + 99750 = 2100250.
    EXPECT_EQ(GC().GetDesiredHard(), 2000500 + 199500 / 2);
}

TEST_F(ToolWindows, SoftSliderNearTheIntLimitDoesNotOverflowTheHardRange) {
    // Soft + 200000 would be 2147680000, above the largest 32-bit int, 2147483647. The upper end
    // of the hard range must therefore be limited, and the stored hard value must survive the
    // frame unchanged.
    GC().SetDesiredHard(2147483000);
    GC().SetDesiredSoft(2147480000);
    const Scene s = SettingsFrame();
    EXPECT_NE(s.FindText("2147483000"), nullptr) << s.Describe();
    EXPECT_EQ(GC().GetDesiredHard(), 2147483000);
}

// ------------------------------------------------------- analytics sections

TEST_F(ToolWindows, HostAnalyticsSectionAndItsShowSettingsBox) {
    // The figures are written straight into the machine's fields, so the expected texts do not
    // depend on running scripts or on timing.
    m_vm->m_threadCount = 7;
    m_vm->m_updateMs = 4.0f;
    bool showSettings = false;
    auto frame = [&] {
        return Frame([&](Imgui& g) {
            g.Begin("Analytics", 5, WindowHeight() - 5, -1, -1);
            SettingsPanel::DrawAnalytics(*m_vm, &showSettings);
            g.End();
        });
    };
    frame();
    const Scene s = frame();
    for (const char* text : {"GM", "Update", "4.000000", "Mem Usage (Bytes)", "Num Threads", "7", "Show Settings"})
        EXPECT_NE(s.FindText(text), nullptr) << text << ": " << s.Describe();
    // "Update" from 0 to 16: 4 ms fills a quarter of the bar.
    const Text* update = s.FindText("4.000000");
    ASSERT_NE(update, nullptr);
    // A full bar is 150 pixels wide, so 4 / 16 of it is 37.5, cut to 37.
    EXPECT_NE(s.FindRect(update->x - 2, update->top + 2, 37, 16), nullptr);
    const Text* label = s.FindText("Show Settings");
    ASSERT_NE(label, nullptr);
    // The check box sits left of its label.
    MoveTo(label->x - 10, label->top - 6);
    Press();
    frame();
    Release();
    frame();
    // Checked after both the press and the release frame, so the click must flip the flag exactly
    // once; a second flip on release would turn it off again.
    EXPECT_TRUE(showSettings);
}

TEST_F(ToolWindows, SoundSectionShowsTheFigures) {
    SoundAnalytics a;
    a.numSounds = 3;
    a.memoryUsed = 32000000;
    a.channels = 16;
    a.dsp = 8.0f;
    a.total = 4.0f;
    auto frame = [&] {
        return Frame([&](Imgui& g) {
            g.Begin("Analytics", 5, WindowHeight() - 5, -1, -1);
            DrawSoundAnalytics(a);
            g.End();
        });
    };
    frame();
    const Scene s = frame();
    for (const char* text : {"FMOD", "Num Sounds", "Mem Usage (Bytes)", "Channels", "DSP", "Stream", "Geometry",
                             "Update", "Total", "3", "32000000", "16", "8.000000", "4.000000"})
        EXPECT_NE(s.FindText(text), nullptr) << text << ": " << s.Describe();
    // Fill widths: 3 of 128, half of 64000000, a quarter of 64 channels, half of 16 %.
    struct Bar {
        const char* text;
        int fill;
    };
    // Each width is the value's share of 150 pixels, cut to a whole number: 3 / 128 gives 3.5 and
    // so 3, 16 / 64 gives 37.5 and so 37, and the two halves give 75.
    for (const Bar& b : {Bar{"3", 3}, Bar{"32000000", 75}, Bar{"16", 37}, Bar{"8.000000", 75}}) {
        const Text* t = s.FindText(b.text);
        ASSERT_NE(t, nullptr);
        const Rect* fill = s.FindRect(t->x - 2, t->top + 2, b.fill, 16);
        ASSERT_NE(fill, nullptr) << b.text;
        // Position and size alone could match another rectangle, so the colour confirms that this
        // one is the bar's filled part.
        EXPECT_TRUE(SameColour(fill->c, S.fill, 1.0f)) << b.text;
    }
}

}  // namespace
