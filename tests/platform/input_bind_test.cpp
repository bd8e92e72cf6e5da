// The "Input" and "Window" libraries as scripts see them: every argument form
// and message, and what the queries hand back over an input fed by the test.
// No window is open: warps and captions then do nothing.
#include "platform/input_bind.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "arg_case.h"
#include "platform/input.h"
#include "platform/window_bind.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;

namespace {

// Gives each test its own machine with the standard, Input and Window libraries registered.
// Scripts reach the input through the global g_input, which is null unless a test sets it.
class PlatformLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        m = std::make_unique<gmMachine>();
        gmRegisterStandardLibraries(m.get());
        RegisterInputLibrary(m.get());
        RegisterWindowLibrary(m.get());
    }
    void TearDown() override {
        // g_input points to an Input that lives on a test's stack and is not owned here. Clearing
        // it also covers a test that returned early from a failed ASSERT, so the next one does not
        // start with a dangling pointer.
        g_input = nullptr;
        m.reset();
    }
    // Runs text; returns what was logged (errors).
    std::string Run(const std::string& text) {
        // The marker is cleared first and set to 1 by a line added after the text. An error that
        // ends the script leaves it null, so Done() can tell a failure even when nothing was
        // logged. The log is emptied before returning, so messages do not carry over into the next
        // call.
        m->SetGlobal("g_done", gmVariable::Null());
        m->RunText((text + ";\nglobal g_done = 1;").c_str());
        std::string log;
        for (const std::string& e : m->GetLog()) log += e;
        m->ClearLog();
        return log;
    }
    bool Done() { return m->GetGlobal("g_done").m_type == GM_INT; }
    // -999 stands for a global that is missing or not an int, which keeps it apart from a real 0
    // or 1.
    int GlobalInt(const char* name) {
        const gmVariable v = m->GetGlobal(name);
        return v.m_type == GM_INT ? v.m_int : -999;
    }

    std::unique_ptr<gmMachine> m;
};

TEST_F(PlatformLibraries, ArgumentFormsAndMessages) {
    // Each row is a call and the message it must log. An empty message means the call succeeds,
    // and "-" means it fails without one. Several rows pass surplus arguments to show that most
    // functions ignore them, while SetMousePos chooses its form by the count and so rejects three.
    const ArgCase cases[] = {
        {"Input.IsMouseDown()", "expecting 1 param(s)"},
        {"Input.IsMouseDown(1.5)", "expecting param 0 as int"},
        {"Input.DidMouseJustGoDown(\"1\")", "expecting param 0 as int"},
        {"Input.DidMouseJustGoUp()", "expecting 1 param(s)"},
        {"Input.IsMouseDown(1); Input.DidMouseJustGoDown(1, \"extra\"); Input.DidMouseJustGoUp(3)", ""},
        {"Input.DidMouseWheelHit()", "expecting 1 param(s)"},
        {"Input.DidMouseWheelHit(0.0)", "expecting param 0 as int"},
        {"Input.DidMouseWheelHit(0); Input.DidMouseWheelHit(7)", ""},
        {"Input.DidMouseDoubleClick()", "expecting 1 param(s)"},
        {"Input.DidMouseDoubleClick(1.0)", "expecting param 0 as int"},
        {"Input.DidMouseDoubleClick(1)", ""},
        {"Input.IsKeyDown()", "expecting 1 param(s)"},
        {"Input.IsKeyDown(65)", "expecting param 0 as string"},
        {"Input.DidKeyJustGoDown(null)", "expecting param 0 as string"},
        {"Input.DidKeyJustGoUp(v2(1.0, 2.0))", "expecting param 0 as string"},
        {"Input.IsKeyDown(\"a\"); Input.DidKeyJustGoDown(\"SPACE\", 1); Input.DidKeyJustGoUp(\"no such key\")", ""},
        {"Input.GetMousePos(1); Input.GetMousePosRel(\"x\")", ""},

        // One v2, or two numbers (either misfit is reported as parameter 0);
        // any other count fails without a message.
        {"Input.SetMousePos()", "-"},
        {"Input.SetMousePos(1, 2, 3)", "-"},
        {"Input.SetMousePos(\"a\")", "expecting param 0 as vec2"},
        {"Input.SetMousePos(1)", "expecting param 0 as vec2"},
        {"Input.SetMousePos(v3(1.0, 2.0, 3.0))", "expecting param 0 as vec2"},
        {"Input.SetMousePos(1, \"b\")", "expecting param 0 as float or int"},
        {"Input.SetMousePos(\"a\", 1)", "expecting param 0 as float or int"},
        {"Input.SetMousePos(v2(1.0, 2.0), 1)", "expecting param 0 as float or int"},
        {"Input.SetMousePos(v2(10.0, 20.0)); Input.SetMousePos(30, 40.5); Input.SetMousePos(1.5, 2)", ""},

        {"Window.SetTitle()", "expecting 1 param(s)"},
        {"Window.SetTitle(5)", "expecting param 0 as string"},
        {"Window.SetTitle(\"velm\", 1)", ""},
        {"Window.GetDimen(1); Window.GetMonitorDimen(); Window.IsMouseFocus(); Window.IsKeyboardFocus(2);"
         "Window.IsAppActive(); Window.IsFullScreen(\"x\")",
         ""},
    };
    // The rows share one machine, which works because Run resets the marker and the log each time.
    for (const ArgCase& c : cases) {
        const std::string log = Run(c.call);
        ExpectArgCase(c, log, Done());
    }
}

// Feeds three updates to an Input and asks about the result from a script. "Just" queries depend
// on the difference between the last two updates, the "down" queries on the latest one alone.
TEST_F(PlatformLibraries, QueriesReadTheInput) {
    InputFrame frame;
    frame.windowHeight = 600;
    frame.keys[97] = 1;        // "a" held
    frame.mouseButtons = 0x4;  // the right button (3) held
    // The source copies frame at each update and holds it by reference, so changing frame between
    // updates changes what the next one sees.
    Input input([&](InputFrame& f) { f = frame; });
    input.Update();
    // The second update with the same frame turns "a" from newly pressed into held, which is why
    // ajust is expected to be 0.
    input.Update();
    frame.keys[32] = 1;        // SPACE goes down
    // Button n is bit n - 1: 0x4 is button 3 and 0x1 is button 1. Going from 0x4 to 0x1 releases
    // the right button and presses the left in the same update, giving rightUp = 1 and leftJust =
    // 1.
    frame.mouseButtons = 0x1;  // left goes down, right up
    input.Update();
    // The wheel and double clicks come from events; set them as those would.
    input.m_wheelUp = true;
    input.m_doubleClicked = true;
    g_input = &input;

    ASSERT_EQ(Run("global a = Input.IsKeyDown(\"a\"); global ajust = Input.DidKeyJustGoDown(\"A\");"
                  "global space = Input.DidKeyJustGoDown(\"SPACE\"); global spaceUp = Input.DidKeyJustGoUp(\"SPACE\");"
                  "global left = Input.IsMouseDown(1); global leftJust = Input.DidMouseJustGoDown(1);"
                  "global rightUp = Input.DidMouseJustGoUp(3); global rightDown = Input.IsMouseDown(3);"
                  "global up = Input.DidMouseWheelHit(0); global down = Input.DidMouseWheelHit(1);"
                  "global other = Input.DidMouseWheelHit(2); global dbl = Input.DidMouseDoubleClick(1)"),
              "");
    // The wheel argument selects a direction, 0 for up and 1 for down, and another number such as
    // 2 gives 0. The answers are ints, as GlobalInt would turn a null into -999.
    const std::pair<const char*, int> expected[] = {
        {"a", 1},       {"ajust", 0},     {"space", 1}, {"spaceUp", 0}, {"left", 1},  {"leftJust", 1},
        {"rightUp", 1}, {"rightDown", 0}, {"up", 1},    {"down", 0},    {"other", 0}, {"dbl", 1},
    };
    for (const auto& e : expected) EXPECT_EQ(GlobalInt(e.first), e.second) << e.first;

    // Without an input every query is false.
    g_input = nullptr;
    // These globals held 1 after the first script, so the zeros below must come from the new
    // calls.
    ASSERT_EQ(Run("global a = Input.IsKeyDown(\"a\"); global left = Input.IsMouseDown(1);"
                  "global up = Input.DidMouseWheelHit(0); global dbl = Input.DidMouseDoubleClick(1)"),
              "");
    EXPECT_EQ(GlobalInt("a"), 0);
    EXPECT_EQ(GlobalInt("left"), 0);
    EXPECT_EQ(GlobalInt("up"), 0);
    EXPECT_EQ(GlobalInt("dbl"), 0);
}

}  // namespace
