#include "gui/gui_bind.h"

#include <cstring>
#include <string>
#include <vector>

#include "gui/imgui.h"
#include "gui/script_array_state.h"
#include "host/bindings.h"
#include "render/cubic_spline2d.h"
#include "render/line_graph.h"
#include "render/vec.h"
#include "script/api.h"

namespace velm {

namespace {

// Rows a radio list made from a table shows at most.
constexpr int kSelectRows = 128;
constexpr int kSelectCustomRows = 64;

// Without a GUI (a machine run with no window) every call does nothing and
// returns its input, as in a minimised window.
Imgui* Gui() {
    return g_imgui;
}

// An empty label means none: the widget prints no label line.
const char* LabelOrNone(const char* label) {
    return (label && label[0]) ? label : nullptr;
}

int Begin(gmThread* t) {
    const char* name;
    if (!gmCheckString(t, 0, &name)) return GM_EXCEPTION;
    // x, y, width, height when given: ints exact, floats truncated; anything
    // else fails without a message.
    int geometry[4] = {500, 500, -1, -1};
    for (int i = 0; i < 4; ++i) {
        if (gmOptInt(t, i + 1, &geometry[i], geometry[i])) continue;
        float f;
        if (!gmOptFloat(t, i + 1, &f, 0.0f)) return GM_EXCEPTION;
        geometry[i] = gmFloatToIntOrZero(f);
    }
    if (Imgui* gui = Gui()) gui->Begin(name, geometry[0], geometry[1], geometry[2], geometry[3]);
    return GM_OK;
}

// Functions without arguments; extra ones are ignored.
template <void (Imgui::*Op)()>
int NoArgs(gmThread*) {
    if (Imgui* gui = Gui()) (gui->*Op)();
    return GM_OK;
}

// The six buttons: one string, the result true when the button's state is `Want`.
template <int Padding, int Want>
int ButtonKind(gmThread* t) {
    const char* label;
    if (!gmCheckNumParams(t, 1) || !gmCheckString(t, 0, &label)) return GM_EXCEPTION;
    Imgui* gui = Gui();
    const int state = gui ? gui->Button(label, Padding) : Imgui::kIdle;
    t->PushInt(state == Want ? 1 : 0);
    return GM_OK;
}

// CheckBox and DropDown: label and an int flag, the new flag back.
template <bool (Imgui::*Op)(const char*, bool)>
int Toggle(gmThread* t) {
    const char* label;
    int flag;
    if (!gmCheckNumParams(t, 2) || !gmCheckString(t, 0, &label) || !gmCheckInt(t, 1, &flag)) return GM_EXCEPTION;
    bool value = flag != 0;
    if (Imgui* gui = Gui()) value = (gui->*Op)(label, value);
    t->PushInt(value ? 1 : 0);
    return GM_OK;
}

// Rows over the table's values (labels are the string values).
int Select(gmThread* t) {
    gmTableObject* table;
    int position;
    if (!gmCheckNumParams(t, 2) || !gmCheckTable(t, 0, &table) || !gmCheckInt(t, 1, &position)) return GM_EXCEPTION;
    std::vector<const char*> labels;
    int pos = GM_TABLE_ITER_START;
    gmVariable value;
    while (labels.size() < kSelectRows && table->Iterate(pos, nullptr, &value))
        labels.push_back(value.m_type == GM_STRING ? value.GetStringObject()->GetString() : "");
    if (Imgui* gui = Gui()) position = gui->Select(static_cast<int32_t>(labels.size()), labels.data(), position);
    t->PushInt(position);
    return GM_OK;
}

// Rows over the table's keys (labels are the string keys), each standing for
// its entry's value; the result is the value of the marked or clicked row.
int SelectCustom(gmThread* t) {
    gmTableObject* table;
    int given;
    if (!gmCheckNumParams(t, 2) || !gmCheckTable(t, 0, &table) || !gmCheckInt(t, 1, &given)) return GM_EXCEPTION;
    std::vector<const char*> labels;
    std::vector<int> values;
    int pos = GM_TABLE_ITER_START;
    gmVariable key, value;
    while (labels.size() < kSelectCustomRows && table->Iterate(pos, &key, &value)) {
        labels.push_back(key.m_type == GM_STRING ? key.GetStringObject()->GetString() : "");
        values.push_back(value.m_type == GM_INT     ? value.m_int
                         : value.m_type == GM_FLOAT ? gmFloatToIntOrZero(value.m_float)
                                                    : 0);
    }
    // The last row holding the value is marked; with none, no row is.
    int marked = -1;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == given) marked = static_cast<int>(i);
    if (Imgui* gui = Gui()) marked = gui->Select(static_cast<int32_t>(labels.size()), labels.data(), marked);
    t->PushInt(marked >= 0 && marked < static_cast<int>(values.size()) ? values[static_cast<size_t>(marked)] : given);
    return GM_OK;
}

int SliderFloat(gmThread* t) {
    const char* label;
    float value, low, high;
    if (!gmCheckNumParams(t, 4) || !gmCheckString(t, 0, &label) || !gmCheckFloat(t, 1, &value) ||
        !gmCheckFloat(t, 2, &low) || !gmCheckFloat(t, 3, &high))
        return GM_EXCEPTION;
    if (Imgui* gui = Gui()) value = gui->SliderFloat(LabelOrNone(label), value, low, high);
    t->PushFloat(value);
    return GM_OK;
}

int SliderInt(gmThread* t) {
    const char* label;
    int value, low, high;
    if (!gmCheckNumParams(t, 4) || !gmCheckString(t, 0, &label) || !gmCheckInt(t, 1, &value) ||
        !gmCheckInt(t, 2, &low) || !gmCheckInt(t, 3, &high))
        return GM_EXCEPTION;
    if (Imgui* gui = Gui()) value = gui->SliderInt(LabelOrNone(label), value, low, high);
    t->PushInt(value);
    return GM_OK;
}

int SliderV2(gmThread* t) {
    const char* label;
    Vec2 value, low, high;
    if (!gmCheckNumParams(t, 4) || !gmCheckString(t, 0, &label) || !gmCheckV2(t, 1, &value) || !gmCheckV2(t, 2, &low) ||
        !gmCheckV2(t, 3, &high))
        return GM_EXCEPTION;
    if (Imgui* gui = Gui()) value = gui->SliderV2(LabelOrNone(label), value, low, high);
    t->PushV2(value.x, value.y);
    return GM_OK;
}

int SliderV3(gmThread* t) {
    const char* label;
    Vec3 value, low, high;
    if (!gmCheckNumParams(t, 4) || !gmCheckString(t, 0, &label) || !gmCheckV3(t, 1, &value) || !gmCheckV3(t, 2, &low) ||
        !gmCheckV3(t, 3, &high))
        return GM_EXCEPTION;
    if (Imgui* gui = Gui()) value = gui->SliderV3(LabelOrNone(label), value, low, high);
    t->PushV3(value.x, value.y, value.z);
    return GM_OK;
}

// SliderRGB and SliderHSV: label and a v3 colour.
template <Vec3 (Imgui::*Op)(const char*, Vec3)>
int ColourSlider(gmThread* t) {
    const char* label;
    Vec3 colour;
    if (!gmCheckNumParams(t, 2) || !gmCheckString(t, 0, &label) || !gmCheckV3(t, 1, &colour)) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) colour = (gui->*Op)(LabelOrNone(label), colour);
    t->PushV3(colour.x, colour.y, colour.z);
    return GM_OK;
}

int FillBarFloat(gmThread* t) {
    const char* label;
    float value, low, high;
    if (!gmCheckNumParams(t, 4) || !gmCheckString(t, 0, &label) || !gmCheckFloat(t, 1, &value) ||
        !gmCheckFloat(t, 2, &low) || !gmCheckFloat(t, 3, &high))
        return GM_EXCEPTION;
    if (Imgui* gui = Gui()) gui->FillBarFloat(LabelOrNone(label), value, low, high);
    return GM_OK;
}

int FillBarInt(gmThread* t) {
    const char* label;
    int value, low, high;
    if (!gmCheckNumParams(t, 4) || !gmCheckString(t, 0, &label) || !gmCheckInt(t, 1, &value) ||
        !gmCheckInt(t, 2, &low) || !gmCheckInt(t, 3, &high))
        return GM_EXCEPTION;
    if (Imgui* gui = Gui()) gui->FillBarInt(LabelOrNone(label), value, low, high);
    return GM_OK;
}

int FillBarV2(gmThread* t) {
    const char* label;
    Vec2 value, low, high;
    if (!gmCheckNumParams(t, 4) || !gmCheckString(t, 0, &label) || !gmCheckV2(t, 1, &value) || !gmCheckV2(t, 2, &low) ||
        !gmCheckV2(t, 3, &high))
        return GM_EXCEPTION;
    if (Imgui* gui = Gui()) gui->FillBarV2(LabelOrNone(label), value, low, high);
    return GM_OK;
}

int FillBarV3(gmThread* t) {
    const char* label;
    Vec3 value, low, high;
    if (!gmCheckNumParams(t, 4) || !gmCheckString(t, 0, &label) || !gmCheckV3(t, 1, &value) || !gmCheckV3(t, 2, &low) ||
        !gmCheckV3(t, 3, &high))
        return GM_EXCEPTION;
    if (Imgui* gui = Gui()) gui->FillBarV3(LabelOrNone(label), value, low, high);
    return GM_OK;
}

// The edited text comes back; Enter shows only through it.
int TextInput(gmThread* t) {
    const char* label;
    gmStringObject* given;
    int width;
    if (!gmCheckString(t, 0, &label) || !gmCheckString(t, 1, &given) || !gmOptInt(t, 2, &width, 150))
        return GM_EXCEPTION;
    std::string text(given->GetString(), static_cast<size_t>(given->GetLength()));
    if (Imgui* gui = Gui()) gui->TextInput(label, text, width);
    t->PushNewString(text.c_str(), static_cast<int>(text.size()));
    return GM_OK;
}

int LineGraph(gmThread* t) {
    ::velm::LineGraph* given;
    if (!gmCheckUser(t, 0, &given)) return GM_EXCEPTION;
    // A counted reference for the duration of the call.
    StrongHandle<::velm::LineGraph> graph(given);
    if (!graph) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) gui->LineGraph(*graph);
    return GM_OK;
}

int CubicSpline2d(gmThread* t) {
    ::velm::CubicSpline2d* given;
    Vec2 low, high;
    int width, height;
    if (!gmCheckUser(t, 0, &given) || !gmCheckV2(t, 1, &low) || !gmCheckV2(t, 2, &high) ||
        !gmOptInt(t, 3, &width, 300) || !gmOptInt(t, 4, &height, 300))
        return GM_EXCEPTION;
    StrongHandle<::velm::CubicSpline2d> spline(given);
    if (!spline) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) gui->CubicSpline2d(*spline, low, high, width, height);
    return GM_OK;
}

// Header and Print: one string, passed on as it is.
template <void (Imgui::*Op)(const char*)>
int TextItem(gmThread* t) {
    const char* text;
    if (!gmCheckNumParams(t, 1) || !gmCheckString(t, 0, &text)) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) (gui->*Op)(text);
    return GM_OK;
}

constexpr void (Imgui::*kPrint)(const char*) = &Imgui::Print;

// Lock and Unlock: a window name.
template <void (Imgui::*Op)(const std::string&)>
int WindowOp(gmThread* t) {
    const char* name;
    if (!gmCheckNumParams(t, 1) || !gmCheckString(t, 0, &name)) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) (gui->*Op)(name);
    return GM_OK;
}

int IsWindowActive(gmThread* t) {
    Imgui* gui = Gui();
    t->PushInt(gui && gui->IsWindowActive() ? 1 : 0);
    return GM_OK;
}

int DisplayTable(gmThread* t) {
    gmTableObject* table;
    int showFunctions;
    // The array is the runtime's own type, with no native object to read: the
    // state keeps the checked value itself.
    if (!gmCheckTable(t, 0, &table) || !gmCheckParam(t, 1, ScriptArrayState::TypeId(t->GetMachine())) ||
        !gmOptInt(t, 2, &showFunctions, 0))
        return GM_EXCEPTION;
    ScriptArrayState state(t, t->Param(1));
    if (Imgui* gui = Gui()) gui->DisplayTable(t->GetMachine(), table, state, 0, showFunctions > 0);
    return GM_OK;
}

// Every call draws what it kept before the script goes on: the script may
// draw or change GL state itself before its next call into the GUI.
template <int (*Call)(gmThread*)>
int Drawn(gmThread* t) {
    const int result = Call(t);
    if (Imgui* gui = Gui()) gui->FlushDrawing();
    return result;
}

const gmFunctionEntry kGuiLibrary[] = {
    {"Begin", Drawn<Begin>, nullptr},
    {"End", Drawn<NoArgs<&Imgui::End>>, nullptr},
    {"Button", Drawn<ButtonKind<3, Imgui::kClicked>>, nullptr},
    {"ButtonDown", Drawn<ButtonKind<3, Imgui::kHeld>>, nullptr},
    {"ButtonHover", Drawn<ButtonKind<3, Imgui::kHover>>, nullptr},
    {"ButtonNoPadding", Drawn<ButtonKind<0, Imgui::kClicked>>, nullptr},
    {"ButtonDownNoPadding", Drawn<ButtonKind<0, Imgui::kHeld>>, nullptr},
    {"ButtonHoverNoPadding", Drawn<ButtonKind<0, Imgui::kHover>>, nullptr},
    {"CheckBox", Drawn<Toggle<&Imgui::CheckBox>>, nullptr},
    {"DropDown", Drawn<Toggle<&Imgui::DropDown>>, nullptr},
    {"Select", Drawn<Select>, nullptr},
    {"SelectCustom", Drawn<SelectCustom>, nullptr},
    {"SliderFloat", Drawn<SliderFloat>, nullptr},
    {"SliderInt", Drawn<SliderInt>, nullptr},
    {"SliderV2", Drawn<SliderV2>, nullptr},
    {"SliderV3", Drawn<SliderV3>, nullptr},
    {"SliderRGB", Drawn<ColourSlider<&Imgui::SliderRGB>>, nullptr},
    {"SliderHSV", Drawn<ColourSlider<&Imgui::SliderHSV>>, nullptr},
    {"FillBarFloat", Drawn<FillBarFloat>, nullptr},
    {"FillBarInt", Drawn<FillBarInt>, nullptr},
    {"FillBarV2", Drawn<FillBarV2>, nullptr},
    {"FillBarV3", Drawn<FillBarV3>, nullptr},
    {"TextInput", Drawn<TextInput>, nullptr},
    {"LineGraph", Drawn<LineGraph>, nullptr},
    {"CubicSpline2d", Drawn<CubicSpline2d>, nullptr},
    {"Header", Drawn<TextItem<&Imgui::Header>>, nullptr},
    {"Print", Drawn<TextItem<kPrint>>, nullptr},
    {"Tab", Drawn<NoArgs<&Imgui::Tab>>, nullptr},
    {"Untab", Drawn<NoArgs<&Imgui::Untab>>, nullptr},
    {"Minimize", Drawn<NoArgs<&Imgui::Minimize>>, nullptr},
    {"Separator", Drawn<NoArgs<&Imgui::Separator>>, nullptr},
    {"SameLine", Drawn<NoArgs<&Imgui::SameLine>>, nullptr},
    {"Lock", Drawn<WindowOp<&Imgui::Lock>>, nullptr},
    {"Unlock", Drawn<WindowOp<&Imgui::Unlock>>, nullptr},
    {"IsWindowActive", Drawn<IsWindowActive>, nullptr},
    {"DisplayTable", Drawn<DisplayTable>, nullptr},
};
static_assert(gmCountOf(kGuiLibrary) == 36, "Gui has 36 functions");

}  // namespace

void RegisterGuiLibrary(gmMachine* machine) {
    gmAddLibrary(machine, "Gui", kGuiLibrary);
}

}  // namespace velm
