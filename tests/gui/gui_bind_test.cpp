// The "Gui" library as scripts see it: every argument form and message, the
// results the functions hand back, and the views of script data, run through
// script text against a real GUI on a GL context.
#include "gui/gui_bind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "gui/color_convert.h"
#include "gui/imgui.h"
#include "gui_env.h"
#include "host/bindings.h"
#include "render/cubic_spline2d.h"
#include "render/line_graph.h"
#include "render/line_graph_bind.h"
#include "render/vec.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;
using namespace gui_test;

namespace {

const GuiStyle& S = kGuiStyle;

// The spline type's own binding belongs with the renderer's types; these
// tests register a stand-in of the same name whose constructor takes the points.
int NewTestSpline(gmThread* t) {
    // The new spline goes straight to PushEngineObject, so from then on the script object is what
    // stands for it. SplineEditorOnAScriptSpline later reaches it again through that object's
    // m_user.
    CubicSpline2d* spline = new CubicSpline2d();
    Vec2 point;
    for (int i = 0; i < t->GetNumParams(); ++i)
        if (gmOptV2(t, i, &point, Vec2())) spline->AddControlPt(point);
    // The parameter count bounds the loop above, so a call without arguments gives a spline with
    // no points. CubicSpline2d(A) adds one, and CubicSpline2d(v2(0.0, 0.0), v2(1.0, 1.0)) adds two
    // in argument order. The object is pushed in both cases, since scripts use the constructor's
    // result at once as an argument.
    PushEngineObject(t, spline);
    return GM_OK;
}

// The registered name must be exactly CubicSpline2d, because the script texts below call it as a
// constructor. The type must also be registered before typeIds asks for gmTypeId<CubicSpline2d>,
// which fills in the %S messages.
void RegisterTestSplineType(gmMachine* m) {
    const EngineType type = {"CubicSpline2d", NewTestSpline, nullptr, 0};
    RegisterEngineType<CubicSpline2d>(m, type);
}

// Fixture that pairs the GUI of GuiTest with a script machine. Tests hand script text to Run or
// ScriptFrame and read results back through script globals, because a script has no other way here
// to return a value to the C++ side. Globals, and the tables and arrays they hold, last from one
// run to the next within a test. Several tests rely on that to feed a result into the following
// frame.
class GuiLibrary : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Built after the base set-up and given the libraries before any script runs. The line
        // graph and spline types belong here too, since script text constructs both by name.
        m = std::make_unique<gmMachine>();
        gmRegisterStandardLibraries(m.get());
        RegisterGuiLibrary(m.get());
        RegisterLineGraphType(m.get());
        RegisterTestSplineType(m.get());
    }
    void TearDown() override {
        // The machine goes first, while the GUI environment still stands, because its script
        // objects hold line graphs and splines made by the engine. This is the reverse of the
        // order in SetUp.
        m.reset();
        GuiTest::TearDown();
    }

    // Runs script text after a prelude of handy values; returns everything
    // logged and clears the log. A window the script left open is closed.
    std::string Run(const std::string& text) {
        // A is a vec2 and B a vec3, and the argument table leans on that difference to provoke
        // type messages. Both are assigned again on each run, so a script that overwrites them
        // affects only itself.
        const std::string all = "global A = v2(1.0, 2.0); global B = v3(1.0, 2.0, 3.0);\n" + text;
        m->RunText(all.c_str());
        // A call that fails ends the script thread, so a Gui.End written after it is not reached.
        // Closing the window here lets the frame finish normally and the next Begin start with no
        // window open.
        if (gui().m_currentWindow) gui().End();
        // Entries are joined without a separator. ArgumentFormsAndMessages finds the line end
        // "\r\n" right after the message text, so it must be part of what is logged.
        std::string log;
        for (const std::string& e : m->GetLog()) log += e;
        m->ClearLog();
        return log;
    }
    // One frame whose GUI calls are made by script text.
    Scene ScriptFrame(const std::string& text) {
        // The script runs inside the callback, between the start and end of the frame, so its log
        // is carried out by reference and checked once the scene is complete. Any message at all
        // fails the test, so this helper suits only scripts that are meant to succeed.
        std::string log;
        Scene s = Frame([&](Imgui&) { log = Run(text); });
        EXPECT_EQ(log, "") << text;
        return s;
    }
    gmVariable Global(const char* name) { return m->GetGlobal(name); }
    // -999 marks a global that is missing or is not an int. No test expects that number, so a
    // float 1.0 where an int 1 was due shows up as a mismatch instead of passing.
    int GlobalInt(const char* name) { return Global(name).m_type == GM_INT ? Global(name).m_int : -999; }
    std::string GlobalString(const char* name) {
        const gmVariable v = Global(name);
        // The placeholder text keeps a global of another type from being read as a string object,
        // which would be invalid, and it appears in the failure output.
        return v.m_type == GM_STRING ? v.GetStringObject()->GetString() : "<not a string>";
    }

    std::unique_ptr<gmMachine> m;
};

// ---------------------------------------------------------- argument table

// "" runs through; "-" fails without a message of its own; anything else is
// the one message it fails with. %L, %S and %A stand for the type ids of
// LineGraph, CubicSpline2d and array.
struct ArgCase {
    // Script text placed after an open Gui.Begin in a 400 by 300 window. It may hold several
    // statements when all of them should pass, but a failing case holds one failing call, because
    // the thread stops there.
    const char* call;
    // Compared against the start of the log after the type ids are filled in. The two marker
    // values, "" and "-", are told apart from real messages in ArgumentFormsAndMessages.
    const char* expect;
};

// The rows also pin the order of checks: Gui.SelectCustom(1) has both a wrong count and a wrong
// type, and must report the count. Ints and floats are not interchangeable in the checked sliders,
// so 1 fails where 1.0 passes. A count is a minimum, as Gui.CheckBox("", 0, 7) is accepted.
const ArgCase kArgCases[] = {
    {"Gui.Begin()", "expecting param 0 as string"},
    {"Gui.Begin(1)", "expecting param 0 as string"},
    {"Gui.Begin(\"w\", \"s\")", "-"},
    {"Gui.Begin(\"w\", 1, 2.0, 3, A)", "-"},
    {"Gui.Begin(\"w\", 1, 2, null)", "-"},
    {"Gui.Begin(\"w\"); Gui.Begin(\"w\", 1.5, 2, 3, 4.0, \"extra\")", ""},
    {"Gui.Begin(\"w\", 1, 2, 3, \"h\")", "-"},
    {"Gui.Begin(\"w\", v2(1.0, 2.0))", "-"},

    // No checks; extra arguments are ignored.
    {"Gui.End(1, \"x\"); Gui.Tab(1); Gui.Untab(A); Gui.Minimize(1); Gui.Separator(2); Gui.SameLine(3);"
     "Gui.IsWindowActive(4)",
     ""},

    {"Gui.CheckBox()", "expecting 2 param(s)"},
    {"Gui.CheckBox(\"a\")", "expecting 2 param(s)"},
    {"Gui.CheckBox(1, 1)", "expecting param 0 as string"},
    {"Gui.CheckBox(\"a\", 1.0)", "expecting param 1 as int"},
    {"Gui.CheckBox(\"a\", 1); Gui.CheckBox(\"\", 0, 7)", ""},
    {"Gui.DropDown(\"a\")", "expecting 2 param(s)"},
    {"Gui.DropDown(A, 0)", "expecting param 0 as string"},
    {"Gui.DropDown(\"a\", \"1\")", "expecting param 1 as int"},
    {"Gui.DropDown(\"a\", 0)", ""},

    {"Gui.Select({})", "expecting 2 param(s)"},
    {"Gui.Select(\"a\", 1)", "expecting param 0 as table"},
    {"Gui.Select({}, 1.0)", "expecting param 1 as int"},
    {"Gui.Select({\"a\", 2}, 0); Gui.Select({}, 5)", ""},
    {"Gui.Select({}, 0, \"extra\"); Gui.SelectCustom({}, 0, A)", ""},
    {"Gui.SelectCustom(1)", "expecting 2 param(s)"},
    {"Gui.SelectCustom(null, 1)", "expecting param 0 as table"},
    {"Gui.SelectCustom({}, A)", "expecting param 1 as int"},
    {"Gui.SelectCustom({a = 1}, 1)", ""},

    {"Gui.SliderFloat(\"a\", 1.0, 0.0)", "expecting 4 param(s)"},
    {"Gui.SliderFloat(1, 1.0, 0.0, 1.0)", "expecting param 0 as string"},
    {"Gui.SliderFloat(\"a\", 1, 0.0, 1.0)", "expecting param 1 as float"},
    {"Gui.SliderFloat(\"a\", 1.0, 0.0, 1)", "expecting param 3 as float"},
    {"Gui.SliderFloat(\"a\", 1.0, 0, 1.0)", "expecting param 2 as float"},
    {"Gui.SliderFloat(\"a\", 1.0, 0.0, 1.0)", ""},
    {"Gui.SliderInt(\"a\", 1, 0)", "expecting 4 param(s)"},
    {"Gui.SliderInt(\"a\", 1.0, 0, 2)", "expecting param 1 as int"},
    {"Gui.SliderInt(\"a\", 1, 0, 2.0)", "expecting param 3 as int"},
    {"Gui.SliderInt(1, 1, 0, 2)", "expecting param 0 as string"},
    {"Gui.SliderInt(\"a\", 1, 0.0, 2)", "expecting param 2 as int"},
    {"Gui.SliderInt(\"\", 1, 0, 2)", ""},
    {"Gui.SliderV2(\"a\", A, A, B)", "expecting param 3 as vec2"},
    {"Gui.SliderV2(\"a\", A, B, A)", "expecting param 2 as vec2"},
    {"Gui.SliderV2(\"a\", A, A)", "expecting 4 param(s)"},
    {"Gui.SliderV2(A, A, A, A)", "expecting param 0 as string"},
    {"Gui.SliderV2(\"a\", B, A, A)", "expecting param 1 as vec2"},
    {"Gui.SliderV2(\"a\", A, A, A)", ""},
    {"Gui.SliderV3(\"a\", A, B, B)", "expecting param 1 as vec3"},
    {"Gui.SliderV3(\"a\", B, B)", "expecting 4 param(s)"},
    {"Gui.SliderV3(B, B, B, B)", "expecting param 0 as string"},
    {"Gui.SliderV3(\"a\", B, A, B)", "expecting param 2 as vec3"},
    {"Gui.SliderV3(\"a\", B, B, 1.0)", "expecting param 3 as vec3"},
    {"Gui.SliderV3(\"a\", B, B, B)", ""},
    {"Gui.SliderRGB(\"a\")", "expecting 2 param(s)"},
    {"Gui.SliderRGB(1, B)", "expecting param 0 as string"},
    {"Gui.SliderRGB(\"a\", A)", "expecting param 1 as vec3"},
    {"Gui.SliderHSV(\"a\", 1)", "expecting param 1 as vec3"},
    {"Gui.SliderRGB(\"a\", B); Gui.SliderHSV(\"\", B)", ""},

    {"Gui.FillBarFloat(\"a\")", "expecting 4 param(s)"},
    {"Gui.FillBarFloat(\"a\", 1.0, 0, 1.0)", "expecting param 2 as float"},
    {"Gui.FillBarInt(\"a\", 1, 0, 1.0)", "expecting param 3 as int"},
    {"Gui.FillBarV2(\"a\", B, A, A)", "expecting param 1 as vec2"},
    {"Gui.FillBarV3(2, B, B, B)", "expecting param 0 as string"},
    {"Gui.FillBarFloat(1, 1.0, 0.0, 1.0)", "expecting param 0 as string"},
    {"Gui.FillBarFloat(\"a\", 1, 0.0, 1.0)", "expecting param 1 as float"},
    {"Gui.FillBarFloat(\"a\", 1.0, 0.0, 1)", "expecting param 3 as float"},
    {"Gui.FillBarInt(\"a\", 1, 0)", "expecting 4 param(s)"},
    {"Gui.FillBarInt(A, 1, 0, 1)", "expecting param 0 as string"},
    {"Gui.FillBarInt(\"a\", 1.0, 0, 1)", "expecting param 1 as int"},
    {"Gui.FillBarInt(\"a\", 1, 0.0, 1)", "expecting param 2 as int"},
    {"Gui.FillBarV2(\"a\", A, A)", "expecting 4 param(s)"},
    {"Gui.FillBarV2(1, A, A, A)", "expecting param 0 as string"},
    {"Gui.FillBarV2(\"a\", A, 1.0, A)", "expecting param 2 as vec2"},
    {"Gui.FillBarV2(\"a\", A, A, B)", "expecting param 3 as vec2"},
    {"Gui.FillBarV3(\"a\", B)", "expecting 4 param(s)"},
    {"Gui.FillBarV3(\"a\", A, B, B)", "expecting param 1 as vec3"},
    {"Gui.FillBarV3(\"a\", B, A, B)", "expecting param 2 as vec3"},
    {"Gui.FillBarV3(\"a\", B, B, 1)", "expecting param 3 as vec3"},
    {"Gui.FillBarFloat(\"a\", 1.0, 0.0, 1.0); Gui.FillBarInt(\"\", 1, 0, 2); Gui.FillBarV2(\"a\", A, A, A);"
     "Gui.FillBarV3(\"a\", B, B, B)",
     ""},

    // The text input checks no count.
    {"Gui.TextInput()", "expecting param 0 as string"},
    {"Gui.TextInput(\"a\")", "expecting param 1 as string"},
    {"Gui.TextInput(\"a\", 1)", "expecting param 1 as string"},
    {"Gui.TextInput(\"a\", \"t\", 100.0)", "-"},
    {"Gui.TextInput(1, \"t\")", "expecting param 0 as string"},
    {"Gui.TextInput(\"a\", \"t\", 100, \"extra\")", ""},
    {"Gui.TextInput(\"a\", \"t\"); Gui.TextInput(\"\", \"t\", 100)", ""},

    {"Gui.LineGraph()", "expecting param 0 as user type %L"},
    {"Gui.LineGraph(1)", "expecting param 0 as user type %L"},
    {"Gui.LineGraph(CubicSpline2d())", "expecting param 0 as user type %L"},
    {"Gui.LineGraph(LineGraph(0.0, 1.0, v2(50.0, 20.0)))", ""},

    {"Gui.CubicSpline2d()", "expecting param 0 as user type %S"},
    {"Gui.CubicSpline2d(LineGraph(0.0, 1.0, A), A, A)", "expecting param 0 as user type %S"},
    {"Gui.CubicSpline2d(CubicSpline2d(), 1, A)", "expecting param 1 as vec2"},
    {"Gui.CubicSpline2d(CubicSpline2d(), A)", "expecting param 2 as vec2"},
    {"Gui.CubicSpline2d(CubicSpline2d(), A, A, 1.0)", "-"},
    {"Gui.CubicSpline2d(CubicSpline2d(), A, A, 100, \"x\")", "-"},
    {"Gui.CubicSpline2d(CubicSpline2d(), A, A, 100, 50.0)", "-"},
    {"Gui.CubicSpline2d(CubicSpline2d(), A, B)", "expecting param 2 as vec2"},
    {"Gui.CubicSpline2d(CubicSpline2d(), v2(0.0, 0.0), A); Gui.CubicSpline2d(CubicSpline2d(A), v2(0.0, 0.0), A, "
     "50, 40)",
     ""},

    {"Gui.DisplayTable()", "expecting param 0 as table"},
    {"Gui.DisplayTable({})", "expecting param 1 as user type %A"},
    {"Gui.DisplayTable({}, {})", "expecting param 1 as user type %A"},
    {"Gui.DisplayTable({}, array(2), 1.0)", "-"},
    {"Gui.DisplayTable(1, array(2))", "expecting param 0 as table"},
    {"Gui.DisplayTable({a = 1}, array(2)); Gui.DisplayTable({}, array(0), 1)", ""},
};

// The functions taking one string.
const char* const kTextFunctions[] = {
    "Button", "ButtonDown", "ButtonHover", "ButtonNoPadding", "ButtonDownNoPadding", "ButtonHoverNoPadding",
    "Print",  "Header",     "Lock",        "Unlock"};

// Runs each case on a machine of its own and decides by two signs: what was logged, and whether
// the statement after the call was reached. The functions taking one string get three generated
// cases each, so ten names add thirty cases to the table.
TEST_F(GuiLibrary, ArgumentFormsAndMessages) {
    std::vector<std::pair<std::string, std::string>> cases;
    for (const ArgCase& c : kArgCases) cases.emplace_back(c.call, c.expect);
    for (const char* f : kTextFunctions) {
        const std::string name = std::string("Gui.") + f;
        cases.emplace_back(name + "()", "expecting 1 param(s)");
        cases.emplace_back(name + "(1)", "expecting param 0 as string");
        cases.emplace_back(name + "(\"x\", 5)", "");
    }
    // Type ids are known only once a machine has registered its types, so the table holds
    // placeholders. The lambda looks at m when it is called, which must therefore be after SetUp,
    // so that the ids come from the machine that ran the case.
    auto typeIds = [&](std::string s) {
        const std::pair<const char*, int> ids[] = {{"%L", gmTypeId<LineGraph>(m.get())},
                                                   {"%S", gmTypeId<CubicSpline2d>(m.get())},
                                                   {"%A", m->GetArrayHooks().m_type}};
        // Each placeholder is two characters long, hence the 2 in replace. The digits put in
        // contain no percent sign, so the search cannot find its own output and the loop ends.
        for (const auto& id : ids)
            for (size_t at; (at = s.find(id.first)) != std::string::npos;) s.replace(at, 2, std::to_string(id.second));
        return s;
    };
    for (const auto& c : cases) {
        // A new machine for each case matters because g_done is a global: left over from a case
        // that passed, it would make the next failing call look as if it had run through.
        SetUp();
        std::string log;
        // g_done is set by the statement after the call. A failing call ends the thread first and
        // leaves it unset, so its type tells whether execution went past the call, independently
        // of what was logged.
        Frame(
            [&](Imgui&) { log = Run("Gui.Begin(\"t\", 100, 600, 400, 300);\n" + c.first + ";\nglobal g_done = 1;"); });
        const bool done = Global("g_done").m_type == GM_INT;
        const std::string expect = typeIds(c.second);
        if (expect.empty()) {
            EXPECT_EQ(log, "") << c.first;
            EXPECT_TRUE(done) << c.first;
        } else {
            EXPECT_FALSE(done) << c.first;
            if (expect == "-") {
                EXPECT_NE(log, "") << c.first << ": a failing call ends the thread with an error";
                EXPECT_EQ(log.find("expecting"), std::string::npos) << c.first << ": " << log;
            } else {
                // rfind with start position 0 can match only at the very beginning, so this is a
                // starts-with test. Including "\r\n" makes sure the message ends there: "expecting
                // param 1 as vec2" followed by more text would not match.
                EXPECT_EQ(log.rfind(expect + "\r\n", 0), 0u) << c.first << ": " << log;
                // The expected message itself begins with "expecting" at position 0, so the search
                // from position 1 skips it and finds only a second one.
                EXPECT_EQ(log.find("expecting", 1), std::string::npos) << c.first << ": one message only";
            }
        }
        TearDown();
    }
    // The loop ends with the fixture torn down, while the test framework will call TearDown once
    // more after the body. Setting up again gives that call a live fixture to work on.
    SetUp();
}

TEST_F(GuiLibrary, AFailedCheckLeavesTheGuiAsItWas) {
    // Each fails after the window's own ids (title bar, minimise button):
    // no id taken, nothing laid out, nothing drawn.
    const char* const calls[] = {
        "Gui.SliderFloat(\"a\", 1, 0.0, 1.0)",
        "Gui.Button(3)",
        "Gui.CheckBox(\"a\", 1.0)",
        "Gui.TextInput(\"a\", \"t\", 1.0)",
        "Gui.Print()",
        "Gui.CubicSpline2d(CubicSpline2d(), A)",
        "Gui.DisplayTable({a = {}}, 5)",
        "Gui.SelectCustom({a = 1})",
    };
    for (const char* call : calls) {
        int ids = -1, cursorY = -1;
        const Scene s = Frame([&](Imgui& g) {
            g.Begin("t", 100, 600, 400, 300);
            // Uses RunText directly, because Run would close the window left open by the failed
            // call. The id counter and cursor have to be read while the window is still current,
            // and the End below is made from C++.
            m->RunText((std::string("global A = v2(1.0, 2.0);") + call).c_str());
            ids = g.m_idCounter;
            cursorY = g.m_cursorY;
            g.End();
        });
        EXPECT_FALSE(m->GetLog().empty()) << call;
        // All calls share one machine here. Without clearing, the message of an earlier call would
        // satisfy the check that the log is not empty for a later call that failed silently.
        m->ClearLog();
        EXPECT_EQ(ids, 2) << call;
        // 569 is where the first item of a window with its top at 600 is placed, as the other
        // tests with this window show. An unchanged cursor means the call took no line.
        EXPECT_EQ(cursorY, 569) << call;
        EXPECT_EQ(s.texts.size(), 2u) << call << ": only the title and the minimise button's text";
    }
}

// ----------------------------------------------------------------- results

TEST_F(GuiLibrary, BeginDefaultsAndTruncatedGeometry) {
    // One window gets only a name and the other gets mixed ints and floats. The fractions are cut
    // off, not rounded: 10.7 becomes 10 and 100.9 becomes 100.
    EXPECT_EQ(Run("Gui.Begin(\"auto\"); Gui.End(); Gui.Begin(\"fixed\", 10.7, 20, 200, 100.9); Gui.End();"), "");
    GuiWindow* a = Window("auto");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->m_x, 500);
    EXPECT_EQ(a->m_y, 500);
    EXPECT_TRUE(a->m_autoSize);
    GuiWindow* f = Window("fixed");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->m_x, 10);
    EXPECT_EQ(f->m_y, 20);
    EXPECT_EQ(f->m_width, 200);
    EXPECT_EQ(f->m_height, 100);
    EXPECT_FALSE(f->m_autoSize);
    // A failed Begin opens nothing.
    Run("Gui.Begin(\"never\", \"s\");");
    EXPECT_FALSE(Window("never"));
}

TEST_F(GuiLibrary, BeginKeepsIntsExactAndZeroesFloatsBeyondTheIntRange) {
    // 16777217 has no float of its own: read as a float it would become 16777216.
    EXPECT_EQ(Run("Gui.Begin(\"ints\", 16777217, -16777217, 16777219, 300); Gui.End();"
                  "Gui.Begin(\"far\", 3.0e10, -3.0e10, 200.5, -0.5); Gui.End();"),
              "");
    GuiWindow* ints = Window("ints");
    ASSERT_TRUE(ints);
    EXPECT_EQ(ints->m_x, 16777217);
    EXPECT_EQ(ints->m_y, -16777217);
    // 16777219 is odd and above 2^24, so it too has no float of its own. Passing through a float
    // would turn it into 16777220.
    EXPECT_EQ(ints->m_width, 16777219);
    EXPECT_EQ(ints->m_height, 300);
    GuiWindow* far = Window("far");
    ASSERT_TRUE(far);
    // 3.0e10 is far above the largest 32-bit int, 2147483647, and converting such a float directly
    // is undefined in C++. The binding has to test the range before it casts.
    EXPECT_EQ(far->m_x, 0);
    EXPECT_EQ(far->m_y, 0);
    EXPECT_EQ(far->m_width, 200);
    EXPECT_EQ(far->m_height, 0) << "-0.5 truncates to 0";
    // A height that truncates to 0 still counts as a given size, so the window must not fall back
    // to sizing itself.
    EXPECT_FALSE(far->m_autoSize);
}

TEST_F(GuiLibrary, ButtonsReportTheirKindOfState) {
    const std::string script =
        "Gui.Begin(\"w\", 100, 600, 400, 300);"
        "global c = Gui.Button(\"OK\"); global d = Gui.ButtonDown(\"OK\"); global h = Gui.ButtonHover(\"OK\");"
        "global c0 = Gui.ButtonNoPadding(\"OK\"); global d0 = Gui.ButtonDownNoPadding(\"OK\");"
        "global h0 = Gui.ButtonHoverNoPadding(\"OK\");"
        "Gui.End();";
    // The first three are 18 x 18 at 569, 547, 525; the compact ones 12 x 12
    // at 503, 487, 471. Each row: mouse over button i, button down; then the
    // six results.
    struct Row {
        // Mouse height with y growing upwards, so it lies a little below the button's top. 560
        // falls within the first button, which spans 551 to 569, and 500 within the first compact
        // one, which spans 491 to 503.
        int y;
        bool down;
        int c, d, h, c0, d0, h0;
    };
    // The rows are consecutive frames of one GUI, so their order matters. A click takes a row with
    // the button down followed by one with it up at the same height: {560, true} reports nothing
    // and {560, false} after it gives c = 1. Inserting or moving a row changes what the rows after
    // it should expect.
    const Row rows[] = {
        {560, false, 0, 0, 0, 0, 0, 0},                                  // over "Button": a hover, reported by nobody
        {538, false, 0, 0, 0, 0, 0, 0},                                  // over ButtonDown, not down
        {516, false, 0, 0, 1, 0, 0, 0},                                  // over ButtonHover
        {516, true, 0, 0, 0, 0, 0, 0},                                   // held: ButtonHover is false
        {516, false, 0, 0, 0, 0, 0, 0},                                  // released over it: a click, not a hover
        {538, true, 0, 1, 0, 0, 0, 0},  {538, false, 0, 0, 0, 0, 0, 0},  // its click: not what ButtonDown reports
        {560, true, 0, 0, 0, 0, 0, 0},  {560, false, 1, 0, 0, 0, 0, 0},  // Button's click
        {500, true, 0, 0, 0, 0, 0, 0},  {500, false, 0, 0, 0, 1, 0, 0}, {484, true, 0, 0, 0, 0, 1, 0},
        {484, false, 0, 0, 0, 0, 0, 0}, {468, false, 0, 0, 0, 0, 0, 1},
    };
    int i = 0;
    for (const Row& r : rows) {
        // Mouse state is set before the frame that must see it. Release is also called when the
        // button is already up, as in the first three rows, and these expect no click from it.
        MoveTo(110, r.y);
        if (r.down)
            Press();
        else
            Release();
        ScriptFrame(script);
        EXPECT_EQ(GlobalInt("c"), r.c) << "row " << i;
        EXPECT_EQ(GlobalInt("d"), r.d) << "row " << i;
        EXPECT_EQ(GlobalInt("h"), r.h) << "row " << i;
        EXPECT_EQ(GlobalInt("c0"), r.c0) << "row " << i;
        EXPECT_EQ(GlobalInt("d0"), r.d0) << "row " << i;
        EXPECT_EQ(GlobalInt("h0"), r.h0) << "row " << i;
        ++i;
    }
}

TEST_F(GuiLibrary, SelectAndSelectCustomReturnRowsAndValues) {
    // Rows at 569, 553, 537 in table order.
    const std::string script =
        "Gui.Begin(\"w\", 100, 600, 400, 300);"
        "global s = Gui.Select({\"a\", \"b\", \"c\"}, g_pos);"
        "Gui.End();";
    // g_pos has to exist before the first frame, since Select checks that its second argument is
    // an int. The script does not write it back, so the 2 seen after the click comes from the
    // click alone.
    Run("global g_pos = 0;");
    ScriptFrame(script);
    EXPECT_EQ(GlobalInt("s"), 0);
    // 533 lies just under 537, the top of the third row, so the click lands on "c". The result is
    // its position, 2.
    MoveTo(110, 533);
    Press();
    ScriptFrame(script);
    Release();
    ScriptFrame(script);
    EXPECT_EQ(GlobalInt("s"), 2);

    // Values that are not strings give rows with empty labels.
    Scene s = ScriptFrame("Gui.Begin(\"w\", 100, 600, 400, 300); Gui.Select({1, 2.5, A}, 1); Gui.End();");
    EXPECT_TRUE(s.FindText(" * "));
    EXPECT_EQ(s.FindText(" * ")->top, 553);
    // The prefix is a text of its own, three characters wide whether the row is marked or not.
    // Besides prefixes only the title and the minimise button's text may appear, which shows that
    // the labels of 1, 2.5 and A produced no text.
    for (const Text& t : s.texts) EXPECT_TRUE(t.s == "   " || t.s == " * " || t.s == "w" || t.s == "-") << t.s;

    // A table of names to ints: the marked row is the one with the given
    // value; a click returns the clicked name's value.
    Run("global T = {}; T[\"one\"] = 10; T[\"two\"] = 20.7; T[3] = 30;");
    const std::string custom =
        "Gui.Begin(\"w\", 100, 600, 400, 300);"
        "global v = Gui.SelectCustom(T, g_value);"
        "Gui.End();";
    Run("global g_value = 20;");
    s = ScriptFrame(custom);
    // With no click the given value comes back. It is the 20 passed in, an int, although the table
    // holds 20.7.
    EXPECT_EQ(GlobalInt("v"), 20);
    const Text* mark = s.FindText(" * ");
    ASSERT_TRUE(mark);
    // The marked row's label is "two" (a float value counts truncated).
    bool twoMarked = false;
    // The prefix and the label are separate texts of one row, so they are matched by equal top.
    // The row's position is not assumed, because the order in which the table yields its keys is
    // not fixed by this test.
    for (const Text& t : s.texts) twoMarked |= t.s == "two" && t.top == mark->top;
    EXPECT_TRUE(twoMarked) << s.Describe();
    // Click the row labelled "one".
    const Text* one = s.FindText("one");
    ASSERT_TRUE(one);
    // The row's top is its upper edge and y grows upwards, so 4 less is inside the row.
    MoveTo(110, one->top - 4);
    Press();
    ScriptFrame(custom);
    Release();
    ScriptFrame(custom);
    EXPECT_EQ(GlobalInt("v"), 10);
    // When several rows hold the value, the last of them is marked.
    Run("global D = {}; D[\"p\"] = 5; D[\"q\"] = 5; D[\"r\"] = 6;");
    s = ScriptFrame("Gui.Begin(\"w\", 100, 600, 400, 300); global v = Gui.SelectCustom(D, 5); Gui.End();");
    ASSERT_TRUE(s.FindText(" * "));
    // Lower on screen means a smaller top, so the later of the two matching rows is the one with
    // the minimum. Computing it from the labels keeps the check valid whichever of p and q is
    // listed first.
    const int lowerOfTwo = std::min(s.FindText("p")->top, s.FindText("q")->top);
    EXPECT_EQ(s.FindText(" * ")->top, lowerOfTwo);
    EXPECT_EQ(GlobalInt("v"), 5);
    // A value no row holds: nothing marked, the value comes back.
    MoveTo(600, 100);
    Run("global g_value = 99;");
    s = ScriptFrame(custom);
    EXPECT_EQ(GlobalInt("v"), 99);
    EXPECT_FALSE(s.FindText(" * "));
}

TEST_F(GuiLibrary, TextInputHandsBackTheEditedText) {
    const std::string script =
        "Gui.Begin(\"w\", 100, 600, 400, 300);"
        "global g_text = Gui.TextInput(\"\", g_text);"
        "Gui.End();";
    Run("global g_text = \"abc\";");
    // Not focused: unchanged; the empty label still takes its line.
    Type('x');
    // The typed x must be dropped, not kept for later: after the box gets focus and d is typed,
    // the text is "abcd" with no x in it. The box is 16 high with its top at 553, one 16-unit line
    // below 569, and has the default width of 150.
    Scene s = ScriptFrame(script);
    EXPECT_EQ(GlobalString("g_text"), "abc");
    ASSERT_TRUE(s.FindRect(106, 553, 150, 16));
    // Focus takes a press inside the box, which spans 537 to 553. The script stores the result in
    // g_text and passes it back in, so each frame edits the text the previous one returned.
    MoveTo(120, 545);
    Press();
    ScriptFrame(script);
    Release();
    Type('d');
    ScriptFrame(script);
    EXPECT_EQ(GlobalString("g_text"), "abcd");
    Type(13);
    ScriptFrame(script);
    EXPECT_EQ(GlobalString("g_text"), "abcd") << "Enter shows only through the text";
}

TEST_F(GuiLibrary, LabelRule) {
    const Scene s = ScriptFrame(
        "Gui.Begin(\"w\", 100, 600, 400, 400);"
        "Gui.SliderFloat(\"\", 0.5, 0.0, 1.0);"  // no label line: the track at 569
        "Gui.FillBarInt(\"\", 1, 0, 2);"         // its bar at 553
        "Gui.CheckBox(\"\", 1);"                 // the box at 533, its empty label ends the line
        "Gui.Print(\"after\");"                  // 517
        "global c = Gui.CheckBox(\"x\", 5);"
        "Gui.End();");
    // The tops follow from each item's height plus a gap of 4: 569 - 12 - 4 = 553 for the bar, 553
    // - 16 - 4 = 533 for the check box, and 533 - 12 - 4 = 517 for the text. An empty label that
    // took a line would push everything below it down.
    EXPECT_TRUE(s.FindRect(106, 569, 290, 12));
    EXPECT_TRUE(s.FindRect(106, 553, 150, 16));
    EXPECT_TRUE(s.FindRect(106, 533, 18, 12));
    ASSERT_TRUE(s.FindText("after"));
    EXPECT_EQ(s.FindText("after")->top, 517);
    EXPECT_EQ(GlobalInt("c"), 1) << "any non-zero value is true";
}

TEST_F(GuiLibrary, SlidersAndColoursComeBackAsScriptValues) {
    Run("global g_f = 0.25; global g_i = 3; global g_v = v2(0.5, 0.5); global g_c = v3(1.0, 0.0, 0.0);");
    ScriptFrame(
        "Gui.Begin(\"w\", 100, 600, 400, 400);"
        "global g_f = Gui.SliderFloat(\"\", g_f, 0.0, 1.0);"
        "global g_i = Gui.SliderInt(\"\", g_i, 0, 10);"
        "global g_v = Gui.SliderV2(\"\", g_v, v2(0.0, 0.0), v2(1.0, 1.0));"
        "global g_c = Gui.SliderHSV(\"\", g_c);"
        "global g_active = Gui.IsWindowActive();"
        "Gui.End();");
    // The type is checked as well as the value, because these results go back in as arguments on
    // the next frame. A float returned as an int would fail the slider's own check there.
    EXPECT_EQ(Global("g_f").m_type, GM_FLOAT);
    EXPECT_FLOAT_EQ(Global("g_f").m_float, 0.25f);
    EXPECT_EQ(GlobalInt("g_i"), 3);
    EXPECT_EQ(Global("g_v").m_type, GM_VEC2);
    EXPECT_EQ(Global("g_c").m_type, GM_VEC3);
    // A vector variable keeps x in m_float, and y and z in m_y and m_z, so this reads the first
    // component of g_c.
    EXPECT_FLOAT_EQ(Global("g_c").m_float, 1.0f);
    EXPECT_EQ(GlobalInt("g_active"), 0);
}

TEST_F(GuiLibrary, HsvSliderConvertsAsTheMathLibraryDoes) {
    // The grey has equal components and black has a maximum of zero. Those are the inputs where
    // the usual hue and saturation formulas would divide by zero and need a branch of their own.
    // Yellow has two equal maxima, which tests which component wins.
    const Vec3 colours[] = {{1, 0, 0},          {0, 0, 1},          {0.2f, 0.7f, 0.4f}, {0.9f, 0.9f, 0.1f},
                            {0.5f, 0.5f, 0.5f}, {0.3f, 0.1f, 0.8f}, {0, 0, 0}};
    for (const Vec3& c : colours) {
        char script[256];
        // Nine significant digits are enough to identify any float, so the script starts from the
        // same colour as the C++ side. That is why the results below are compared exactly and not
        // within a tolerance.
        std::snprintf(script, sizeof script, "global h = RGBtoHSV(v3(%.9g, %.9g, %.9g)); global r = HSVtoRGB(h);",
                      double(c.x), double(c.y), double(c.z));
        ASSERT_EQ(Run(script), "");
        const gmVariable h = Global("h"), r = Global("r");
        // The way back starts from the converted value on both sides, so a difference in the first
        // conversion would also show up in the second.
        const Vec3 ours = RgbToHsv(c), back = HsvToRgb(ours);
        EXPECT_EQ(ours.x, h.m_float);
        EXPECT_EQ(ours.y, h.m_y);
        EXPECT_EQ(ours.z, h.m_z);
        EXPECT_EQ(back.x, r.m_float);
        EXPECT_EQ(back.y, r.m_y);
        EXPECT_EQ(back.z, r.m_z);
    }
}

// -------------------------------------------------------------------- views

TEST_F(GuiLibrary, LineGraphViewTakesItsPanelsPlace) {
    Run("global G = LineGraph(0.0, 1.0, v2(200.0, 100.0), 4); G.PushVal(0.0); G.PushVal(1.0);");
    const Scene s =
        ScriptFrame("Gui.Begin(\"w\", 100, 600, 400, 400); Gui.LineGraph(G); Gui.Print(\"below\"); Gui.End();");
    const Rect* panel = s.FindRect(106, 569, 200, 100);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(SameColour(panel->c, GuiColor{0.2f, 0.2f, 0.2f}, 0.8f));
    // The graph holds 4 samples over 200 units, so neighbouring points are 50 apart: 106 to 156.
    // Value 0 sits on the panel's lower edge, 569 - 100 = 469, and value 1 on its upper edge, 569.
    EXPECT_TRUE(s.HasLine(106, 469, 156, 569)) << "the curve from 0 to 1 over a quarter of the panel";
    ASSERT_TRUE(s.FindText("below"));
    // The panel's height of 100 plus the gap of 4 between items.
    EXPECT_EQ(s.FindText("below")->top, 569 - 104);
}

TEST_F(GuiLibrary, SplineEditorOnAScriptSpline) {
    Run("global P = CubicSpline2d(v2(0.0, 0.0), v2(1.0, 1.0));");
    // 100 x 100 at (106, 569) over 0..2: the second point at (156, 519).
    const std::string script =
        "Gui.Begin(\"w\", 100, 600, 400, 400); Gui.CubicSpline2d(P, v2(0.0, 0.0), v2(2.0, 2.0), 100, 100);"
        "Gui.Print(\"below\"); Gui.End();";
    Scene s = ScriptFrame(script);
    EXPECT_TRUE(s.FindRect(106, 569, 100, 100));
    EXPECT_EQ(s.FindText("below")->top, 569 - 104);
    // One unit off the point in each direction, so grabbing it does not need an exact hit.
    MoveTo(157, 518);
    Press();
    ScriptFrame(script);
    // At 50 units of screen per unit of the spline, (131 - 106) / 50 and (494 - 469) / 50 both
    // give 0.5. The point goes to the mouse itself: adding the distance moved since the press
    // would give 0.48 and 0.52.
    MoveTo(131, 494);
    ScriptFrame(script);
    Release();
    ScriptFrame(script);
    // The pointer is borrowed from the script object held by the global P, and is valid only as
    // long as the machine keeps that object.
    const CubicSpline2d* spline = static_cast<CubicSpline2d*>(Global("P").GetUserObject()->m_user);
    EXPECT_FLOAT_EQ(spline->m_points[1].x, 0.5f);
    EXPECT_FLOAT_EQ(spline->m_points[1].y, 0.5f);
}

// Fixture for the table view. Rows turns the drawn texts into one string per row, and ClickMarker
// opens or closes an entry. View and ClickMarker draw the globals T and S, so a test has to assign
// both before it uses them.
class TableView : public GuiLibrary {
protected:
    // One frame of the view; the lines it printed, top to bottom, each the
    // texts of one row joined.
    std::vector<std::string> Rows(const std::string& show) {
        const Scene s = ScriptFrame("Gui.Begin(\"w\", 0, 700, 1200, 690);" + show + "Gui.End();");
        std::vector<std::pair<int, std::string>> rows;
        for (const Text& t : s.texts) {
            if (t.top >= 675) continue;  // the title bar
            // Starts a new row when the top differs from that of the text before it. This relies
            // on the texts of a row being drawn one after another, since only the last row is
            // compared.
            if (rows.empty() || rows.back().first != t.top) rows.emplace_back(t.top, "");
            rows.back().second += (rows.back().second.empty() ? "" : "|") + t.s;
        }
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.second);
        return out;
    }
    static std::string Dots(size_t n) { return std::string(n, '.'); }
    Scene View() { return ScriptFrame(kView); }
    // A click on the marker button of the entry whose key text is `key`.
    void ClickMarker(const char* key) {
        const Scene s = View();
        const Text* label = s.FindText(key);
        ASSERT_TRUE(label) << key;
        // The key text begins 22 to the right of its marker button, which is 18 wide with a gap of
        // 4. Going back 22 reaches the button's left edge, and 4 more lands inside it.
        MoveTo(label->x - 22 + 4, label->top - 4);
        Press();
        // The press and the release need a frame each, because the view reports a click only on
        // the frame after the button goes up. The second frame is also the one that updates S.
        View();
        Release();
        View();
    }
    const std::string kView = "Gui.Begin(\"w\", 0, 700, 1200, 690); Gui.DisplayTable(T, S); Gui.End();";
};

TEST_F(TableView, KeysSortedByTypeThenValue) {
    Run("global T = {}; T[\"b\"] = 1; T[\"a\"] = 2.5; T[3] = \"three\"; T[-1] = null; T[\"ab\"] = v2(1.0, 2.0);"
        "global S = array(1);");
    // Dots pad the key to 64 characters: one character leaves 63 dots and "ab" leaves 62. T[-1] is
    // assigned null and so has no row.
    const std::vector<std::string> rows = Rows("Gui.DisplayTable(T, S);");
    // ints before strings; strings byte by byte, a prefix first. A null value
    // removes its key.
    const std::vector<std::string> expected = {
        " - |3|" + Dots(63) + "|three",
        " - |a|" + Dots(63) + "|2.5",
        " - |ab|" + Dots(62) + "|v2(1.000000, 2.000000)",
        " - |b|" + Dots(63) + "|1",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(TableView, OpenPathLivesInTheArray) {
    Run("global T = { x = { p = 1, q = { deep = 5 } }, y = { r = 2 }, z = 3 };"
        "global S = array(4);");
    // A fresh array names entry 0 at every level: x is open, and in it p is
    // not a table, so q stays closed.
    std::vector<std::string> rows = Rows("Gui.DisplayTable(T, S);");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].substr(0, 6), " V |x|");
    // A table shows its number of entries in place of a value, here p and q.
    EXPECT_NE(rows[0].find("|(2)"), std::string::npos);
    // 64 less the one character of the key and less two for the tab gives 61.
    EXPECT_EQ(rows[1], " - |p|" + Dots(61) + "|1") << "one tab in, two dots fewer";
    EXPECT_EQ(rows[2].substr(0, 6), " > |q|");
    EXPECT_EQ(rows[3].substr(0, 6), " > |y|");
    EXPECT_EQ(rows[4], " - |z|" + Dots(63) + "|3");
    // The second level's rows are indented by one tab.
    EXPECT_EQ(View().FindText(" - ")->x, 6 + 12) << "p, one tab in";
    // Click y's marker: y opens, x closes, deeper levels are set to -1.
    ClickMarker("y");
    rows = Rows("Gui.DisplayTable(T, S);");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].substr(0, 6), " > |x|");
    EXPECT_EQ(rows[1].substr(0, 6), " V |y|");
    EXPECT_EQ(rows[2], " - |r|" + Dots(61) + "|2");
    // The array is the script's own, so the new path is read back through script globals. S[0] is
    // 1 because y is second in sorted order. The -1 in deeper levels matches no entry, so nothing
    // inside y opens by itself.
    ASSERT_EQ(Run("global s0 = S[0]; global s1 = S[1]; global s3 = S[3];"), "");
    EXPECT_EQ(GlobalInt("s0"), 1);
    EXPECT_EQ(GlobalInt("s1"), -1);
    EXPECT_EQ(GlobalInt("s3"), -1);
    // Closing it again leaves no level open.
    ClickMarker("y");
    rows = Rows("Gui.DisplayTable(T, S);");
    EXPECT_EQ(rows.size(), 3u);
    ASSERT_EQ(Run("global s0 = S[0];"), "");
    EXPECT_EQ(GlobalInt("s0"), -1);
}

TEST_F(TableView, FunctionsAreSkippedButCountAndDepthIsBounded) {
    // Sorted: a (function), b (table). With functions hidden b still has
    // position 1, so an array naming 1 opens it.
    Run("global T = { a = function() {}, b = { c = 1 } }; global S = array(2); S[0] = 1;"
        "global E = array(0);");
    std::vector<std::string> rows = Rows("Gui.DisplayTable(T, S);");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 6), " V |b|");
    rows = Rows("Gui.DisplayTable(T, S, 1);");
    // The third argument shows functions too, which adds the row for a without moving b: S[0] = 1
    // opens the same entry in both views.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].substr(0, 6), " - |a|");
    // An array of length 0 shows nothing; of length 1 only the top level.
    EXPECT_TRUE(Rows("Gui.DisplayTable(T, E);").empty());
    Run("global S = array(1); S[0] = 1;");
    // S[0] = 1 names b, but its entry c would need a second level and the array has only one.
    EXPECT_EQ(Rows("Gui.DisplayTable(T, S);").size(), 1u);
    // A key text of 64 characters or more gets no dots.
    Run("global L = {}; L[\"" + std::string(64, 'k') + "\"] = 1;");
    rows = Rows("Gui.DisplayTable(L, S);");
    ASSERT_EQ(rows.size(), 1u);
    // No dots text is drawn at all. Even an empty one would show up in the joined row as two bars
    // in succession.
    EXPECT_EQ(rows[0], " - |" + std::string(64, 'k') + "|1");
}

}  // namespace
