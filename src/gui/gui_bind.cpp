#include "gui/gui_bind.h"

#include <cstring>
#include <string>
#include <vector>

#include "gui/imgui.h"
#include "gui/script_array_state.h"
#include "host/bindings.h"
#include "render/cubic_spline2d.h"
#include "render/line_graph.h"
#include "render/vec_bind.h"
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
const char* OptionalLabel(gmThread* t, int index) {
    const char* label = t->ParamString(index);
    return (label && label[0]) ? label : nullptr;
}

// The shape of the widgets taking a label and `values` parameters of one
// type: the count, the label, then the values; the first misfit reports.
bool CheckLabelAnd(gmThread* t, int values, int type) {
    if (!gmCheckNumParams(t, 1 + values) || !gmCheckParam(t, 0, GM_STRING)) return false;
    for (int i = 1; i <= values; ++i)
        if (!gmCheckParam(t, i, type)) return false;
    return true;
}

// One required string: the buttons, Print, Header, Lock, Unlock.
bool CheckText(gmThread* t) {
    return gmCheckNumParams(t, 1) && gmCheckParam(t, 0, GM_STRING);
}

// Optional int parameter `index`: absent gives the default, another type fails.
bool OptionalInt(gmThread* t, int index, int def, int* out) {
    *out = def;
    if (t->GetNumParams() <= index) return true;
    if (t->ParamType(index) != GM_INT) return false;
    *out = t->ParamInt(index);
    return true;
}

int Begin(gmThread* t) {
    GM_CHECK_PARAM(t, 0, GM_STRING);
    // x, y, width, height: numbers when given, truncated.
    int geometry[4] = {500, 500, -1, -1};
    for (int i = 1; i <= 4 && i < t->GetNumParams(); ++i) {
        const gmVariable& v = t->Param(i);
        if (!gmIsNumber(v)) return GM_EXCEPTION;
        geometry[i - 1] = v.m_type == GM_INT ? v.m_int : gmFloatToIntOrZero(v.m_float);
    }
    if (Imgui* gui = Gui()) gui->Begin(t->ParamString(0), geometry[0], geometry[1], geometry[2], geometry[3]);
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
    if (!CheckText(t)) return GM_EXCEPTION;
    Imgui* gui = Gui();
    const int state = gui ? gui->Button(t->ParamString(0), Padding) : Imgui::kIdle;
    t->PushInt(state == Want ? 1 : 0);
    return GM_OK;
}

// CheckBox and DropDown: label and an int flag, the new flag back.
template <bool (Imgui::*Op)(const char*, bool)>
int Toggle(gmThread* t) {
    GM_CHECK_NUM_PARAMS(t, 2);
    GM_CHECK_PARAM(t, 0, GM_STRING);
    GM_CHECK_PARAM(t, 1, GM_INT);
    bool value = t->ParamInt(1) != 0;
    if (Imgui* gui = Gui()) value = (gui->*Op)(t->ParamString(0), value);
    t->PushInt(value ? 1 : 0);
    return GM_OK;
}

bool CheckTableAndInt(gmThread* t) {
    return gmCheckNumParams(t, 2) && gmCheckParam(t, 0, GM_TABLE) && gmCheckParam(t, 1, GM_INT);
}

// Rows over the table's values (labels are the string values).
int Select(gmThread* t) {
    if (!CheckTableAndInt(t)) return GM_EXCEPTION;
    const gmTableObject* table = t->ParamTable(0);
    int position = t->ParamInt(1);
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
    if (!CheckTableAndInt(t)) return GM_EXCEPTION;
    const gmTableObject* table = t->ParamTable(0);
    const int given = t->ParamInt(1);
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
    if (!CheckLabelAnd(t, 3, GM_FLOAT)) return GM_EXCEPTION;
    float value = t->Param(1).m_float;
    if (Imgui* gui = Gui())
        value = gui->SliderFloat(OptionalLabel(t, 0), value, t->Param(2).m_float, t->Param(3).m_float);
    t->PushFloat(value);
    return GM_OK;
}

int SliderInt(gmThread* t) {
    if (!CheckLabelAnd(t, 3, GM_INT)) return GM_EXCEPTION;
    int value = t->ParamInt(1);
    if (Imgui* gui = Gui()) value = gui->SliderInt(OptionalLabel(t, 0), value, t->ParamInt(2), t->ParamInt(3));
    t->PushInt(value);
    return GM_OK;
}

int SliderV2(gmThread* t) {
    if (!CheckLabelAnd(t, 3, GM_VEC2)) return GM_EXCEPTION;
    Vec2 value = V2Param(t, 1);
    if (Imgui* gui = Gui()) value = gui->SliderV2(OptionalLabel(t, 0), value, V2Param(t, 2), V2Param(t, 3));
    t->PushV2(value.x, value.y);
    return GM_OK;
}

int SliderV3(gmThread* t) {
    if (!CheckLabelAnd(t, 3, GM_VEC3)) return GM_EXCEPTION;
    Vec3 value = V3Param(t, 1);
    if (Imgui* gui = Gui()) value = gui->SliderV3(OptionalLabel(t, 0), value, V3Param(t, 2), V3Param(t, 3));
    t->PushV3(value.x, value.y, value.z);
    return GM_OK;
}

// SliderRGB and SliderHSV: label and a v3 colour.
template <Vec3 (Imgui::*Op)(const char*, Vec3)>
int ColourSlider(gmThread* t) {
    if (!CheckLabelAnd(t, 1, GM_VEC3)) return GM_EXCEPTION;
    Vec3 colour = V3Param(t, 1);
    if (Imgui* gui = Gui()) colour = (gui->*Op)(OptionalLabel(t, 0), colour);
    t->PushV3(colour.x, colour.y, colour.z);
    return GM_OK;
}

int FillBarFloat(gmThread* t) {
    if (!CheckLabelAnd(t, 3, GM_FLOAT)) return GM_EXCEPTION;
    if (Imgui* gui = Gui())
        gui->FillBarFloat(OptionalLabel(t, 0), t->Param(1).m_float, t->Param(2).m_float, t->Param(3).m_float);
    return GM_OK;
}

int FillBarInt(gmThread* t) {
    if (!CheckLabelAnd(t, 3, GM_INT)) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) gui->FillBarInt(OptionalLabel(t, 0), t->ParamInt(1), t->ParamInt(2), t->ParamInt(3));
    return GM_OK;
}

int FillBarV2(gmThread* t) {
    if (!CheckLabelAnd(t, 3, GM_VEC2)) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) gui->FillBarV2(OptionalLabel(t, 0), V2Param(t, 1), V2Param(t, 2), V2Param(t, 3));
    return GM_OK;
}

int FillBarV3(gmThread* t) {
    if (!CheckLabelAnd(t, 3, GM_VEC3)) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) gui->FillBarV3(OptionalLabel(t, 0), V3Param(t, 1), V3Param(t, 2), V3Param(t, 3));
    return GM_OK;
}

// The edited text comes back; Enter shows only through it.
int TextInput(gmThread* t) {
    GM_CHECK_PARAM(t, 0, GM_STRING);
    GM_CHECK_PARAM(t, 1, GM_STRING);
    int width;
    if (!OptionalInt(t, 2, 150, &width)) return GM_EXCEPTION;
    const gmStringObject* given = t->Param(1).GetStringObject();
    std::string text(given->GetString(), static_cast<size_t>(given->GetLength()));
    if (Imgui* gui = Gui()) gui->TextInput(t->ParamString(0), text, width);
    t->PushNewString(text.c_str(), static_cast<int>(text.size()));
    return GM_OK;
}

int LineGraph(gmThread* t) {
    if (!CheckUserParam<::velm::LineGraph>(t, 0)) return GM_EXCEPTION;
    // A counted reference for the duration of the call.
    StrongHandle<::velm::LineGraph> graph(UserParam<::velm::LineGraph>(t, 0));
    if (!graph) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) gui->LineGraph(*graph);
    return GM_OK;
}

int CubicSpline2d(gmThread* t) {
    if (!CheckUserParam<::velm::CubicSpline2d>(t, 0)) return GM_EXCEPTION;
    GM_CHECK_PARAM(t, 1, GM_VEC2);
    GM_CHECK_PARAM(t, 2, GM_VEC2);
    int width, height;
    if (!OptionalInt(t, 3, 300, &width) || !OptionalInt(t, 4, 300, &height)) return GM_EXCEPTION;
    StrongHandle<::velm::CubicSpline2d> spline(UserParam<::velm::CubicSpline2d>(t, 0));
    if (!spline) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) gui->CubicSpline2d(*spline, V2Param(t, 1), V2Param(t, 2), width, height);
    return GM_OK;
}

// Header and Print: one string, passed on as it is.
template <void (Imgui::*Op)(const char*)>
int TextItem(gmThread* t) {
    if (!CheckText(t)) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) (gui->*Op)(t->ParamString(0));
    return GM_OK;
}

constexpr void (Imgui::*kPrint)(const char*) = &Imgui::Print;

// Lock and Unlock: a window name.
template <void (Imgui::*Op)(const std::string&)>
int WindowOp(gmThread* t) {
    if (!CheckText(t)) return GM_EXCEPTION;
    if (Imgui* gui = Gui()) (gui->*Op)(t->ParamString(0));
    return GM_OK;
}

int IsWindowActive(gmThread* t) {
    Imgui* gui = Gui();
    t->PushInt(gui && gui->IsWindowActive() ? 1 : 0);
    return GM_OK;
}

int DisplayTable(gmThread* t) {
    GM_CHECK_PARAM(t, 0, GM_TABLE);
    GM_CHECK_PARAM(t, 1, ScriptArrayState::TypeId(t->GetMachine()));
    int showFunctions;
    if (!OptionalInt(t, 2, 0, &showFunctions)) return GM_EXCEPTION;
    ScriptArrayState state(t, t->Param(1));
    if (Imgui* gui = Gui()) gui->DisplayTable(t->GetMachine(), t->ParamTable(0), state, 0, showFunctions > 0);
    return GM_OK;
}

const gmFunctionEntry kGuiLibrary[] = {
    {"Begin", Begin, nullptr},
    {"End", NoArgs<&Imgui::End>, nullptr},
    {"Button", ButtonKind<3, Imgui::kClicked>, nullptr},
    {"ButtonDown", ButtonKind<3, Imgui::kHeld>, nullptr},
    {"ButtonHover", ButtonKind<3, Imgui::kHover>, nullptr},
    {"ButtonNoPadding", ButtonKind<0, Imgui::kClicked>, nullptr},
    {"ButtonDownNoPadding", ButtonKind<0, Imgui::kHeld>, nullptr},
    {"ButtonHoverNoPadding", ButtonKind<0, Imgui::kHover>, nullptr},
    {"CheckBox", Toggle<&Imgui::CheckBox>, nullptr},
    {"DropDown", Toggle<&Imgui::DropDown>, nullptr},
    {"Select", Select, nullptr},
    {"SelectCustom", SelectCustom, nullptr},
    {"SliderFloat", SliderFloat, nullptr},
    {"SliderInt", SliderInt, nullptr},
    {"SliderV2", SliderV2, nullptr},
    {"SliderV3", SliderV3, nullptr},
    {"SliderRGB", ColourSlider<&Imgui::SliderRGB>, nullptr},
    {"SliderHSV", ColourSlider<&Imgui::SliderHSV>, nullptr},
    {"FillBarFloat", FillBarFloat, nullptr},
    {"FillBarInt", FillBarInt, nullptr},
    {"FillBarV2", FillBarV2, nullptr},
    {"FillBarV3", FillBarV3, nullptr},
    {"TextInput", TextInput, nullptr},
    {"LineGraph", LineGraph, nullptr},
    {"CubicSpline2d", CubicSpline2d, nullptr},
    {"Header", TextItem<&Imgui::Header>, nullptr},
    {"Print", TextItem<kPrint>, nullptr},
    {"Tab", NoArgs<&Imgui::Tab>, nullptr},
    {"Untab", NoArgs<&Imgui::Untab>, nullptr},
    {"Minimize", NoArgs<&Imgui::Minimize>, nullptr},
    {"Separator", NoArgs<&Imgui::Separator>, nullptr},
    {"SameLine", NoArgs<&Imgui::SameLine>, nullptr},
    {"Lock", WindowOp<&Imgui::Lock>, nullptr},
    {"Unlock", WindowOp<&Imgui::Unlock>, nullptr},
    {"IsWindowActive", IsWindowActive, nullptr},
    {"DisplayTable", DisplayTable, nullptr},
};
static_assert(gmCountOf(kGuiLibrary) == 36, "Gui has 36 functions");

}  // namespace

void RegisterGuiLibrary(gmMachine* machine) {
    gmAddLibrary(machine, "Gui", kGuiLibrary);
}

}  // namespace velm
