/*
 * Holds the script registration as a static table and runs it against a machine. The constexpr
 * builders fill the shared value field as each kind of name needs it, the table lists the steps
 * with what they add, and RegisterScriptLibraries calls the steps' functions from first to last.
 * Those functions receive the machine alone, so the numbers, names and ids in the rows describe
 * the outcome and do not cause it. Type ids follow from the order of the calls, which makes the
 * row order part of what scripts can see.
 */
#include "app/script_libraries.h"

#include "audio/microphone_recorder_bind.h"
#include "audio/sound_bind.h"
#include "audio/sound_recorder_bind.h"
#include "game/aurora_bind.h"
#include "game/interest_curve_bind.h"
#include "game/island_bind.h"
#include "game/lantern_bind.h"
#include "game/scenery_functions_bind.h"
#include "game/stars_bind.h"
#include "game/tree_bind.h"
#include "game/tree_bud_bind.h"
#include "game/water_ripples_bind.h"
#include "game/waves_bind.h"
#include "gui/gui_bind.h"
#include "host/console_bind.h"
#include "host/debug_bind.h"
#include "platform/input_bind.h"
#include "platform/window_bind.h"
#include "render/camera_bind.h"
#include "render/cubic_spline2d_bind.h"
#include "render/fbo_bind.h"
#include "render/font_bind.h"
#include "render/gfx_bind.h"
#include "render/line_graph_bind.h"
#include "render/particles2d_bind.h"
#include "render/perlin2d_bind.h"
#include "render/shader_bind.h"
#include "render/texture_bind.h"
#include "render/vbo_bind.h"
#include "script/lib/array_lib.h"
#include "script/lib/math_lib.h"
#include "script/lib/string_lib.h"
#include "script/lib/system_lib.h"
#include "script/value.h"

namespace velm {

namespace {

using Kind = ScriptName::Kind;

constexpr ScriptName Function(const char* name) {
    return {Kind::kFunction, name, 0};
}
// The count describes the contents of one global table: Library("Console", 3) adds one global
// name, not three.
constexpr ScriptName Library(const char* name, int32_t functions) {
    return {Kind::kLibrary, name, functions};
}
// The id is the one the machine is expected to hand out at this step, one more than that of the
// type listed before it: "fileInfo" is 11, so the "array" type is 12.
constexpr ScriptName Type(const char* name, int32_t id) {
    return {Kind::kType, name, id};
}
// The type comes first in the call but lands in value, the last field. It is a built-in type that
// gains a method, so no new id is used up.
constexpr ScriptName Method(int32_t type, const char* name) {
    return {Kind::kMethod, name, type};
}
// Laid out like Method but kept as a kind of its own, because an operator is not an entry in the
// type's member table and a check of the row has to look for it elsewhere.
constexpr ScriptName Operator(int32_t type, const char* name) {
    return {Kind::kOperator, name, type};
}

// A step holds a bare function pointer that takes only the machine, so the type argument of the
// shared registrar is fixed in a wrapper for each type.
void RegisterIntMethods(gmMachine* machine) {
    gmRegisterNumberConversionMethods(machine, GM_INT);
}
void RegisterFloatMethods(gmMachine* machine) {
    gmRegisterNumberConversionMethods(machine, GM_FLOAT);
}

}  // namespace

// The table is built on the first call and kept until the program ends, so the reference stays
// valid and later calls return the same rows. C++ guards the initialisation of a local static, so
// two threads asking at once still build it once.
const std::vector<RegistrationStep>& ScriptRegistrationSteps() {
    // A new type belongs after the last one. Put between Cam2d (13) and Cam3d (14), it would take
    // 14 itself and push Cam3d to 15 and InterestCurve from 37 to 38. A row without a type shifts
    // no id: step 30 adds two functions, so Font at step 29 has 28 and Waves at step 31 has 29.
    // Step numbers and type ids therefore drift apart, and one cannot be worked out from the
    // other.
    static const std::vector<RegistrationStep> steps = {
        {1, RegisterDebugGlobal, {Function("debug")}},
        {2, RegisterConsoleLibrary, {Library("Console", 3)}},
        {3, RegisterDebugLibrary, {Library("Debug", 1)}},
        {4,
         gmRegisterSystemLibrary,
         {Library("system", 12), Type("file", 9), Type("fileFind", 10), Type("fileInfo", 11)}},
        {5,
         gmRegisterMathLibrary,
         {Function("abs"),       Function("sqrt"),       Function("pow"),      Function("floor"),
          Function("ceil"),      Function("round"),      Function("degtorad"), Function("radtodeg"),
          Function("cos"),       Function("sin"),        Function("tan"),      Function("acos"),
          Function("asin"),      Function("atan"),       Function("atan2"),    Function("log"),
          Function("min"),       Function("max"),        Function("fmod"),     Function("lerp"),
          Function("clamp"),     Function("cubicPulse"), Function("randint"),  Function("randfloat"),
          Function("randseed"),  Function("select"),     Function("wrap"),     Function("smoothstep"),
          Function("dot"),       Function("distance"),   Function("length"),   Function("lengthSqr"),
          Function("normalize"), Function("saturate"),   Function("cross"),    Function("hermite"),
          Function("gaussian"),  Function("sign"),       Function("HSVtoRGB"), Function("RGBtoHSV"),
          Function("v2"),        Function("v3")}},
        {6, RegisterIntMethods, {Method(GM_INT, "String"), Method(GM_INT, "Float"), Method(GM_INT, "Int")}},
        {7, RegisterFloatMethods, {Method(GM_FLOAT, "String"), Method(GM_FLOAT, "Float"), Method(GM_FLOAT, "Int")}},
        {8, gmRegisterArrayLibrary, {Function("array"), Type("array", 12)}},
        {9,
         gmRegisterStringLibrary,
         {Operator(GM_STRING, "getind"),
          Operator(GM_STRING, "bitxor"),
          Method(GM_STRING, "IsEmpty"),
          Method(GM_STRING, "Length"),
          Method(GM_STRING, "Left"),
          Method(GM_STRING, "Right"),
          Method(GM_STRING, "RightAt"),
          Method(GM_STRING, "Mid"),
          Method(GM_STRING, "Compare"),
          Method(GM_STRING, "CompareNoCase"),
          Method(GM_STRING, "Int"),
          Method(GM_STRING, "Float"),
          Method(GM_STRING, "String"),
          Method(GM_STRING, "Upper"),
          Method(GM_STRING, "Lower"),
          Method(GM_STRING, "SpanIncluding"),
          Method(GM_STRING, "SpanExcluding"),
          Method(GM_STRING, "AppendPath"),
          Method(GM_STRING, "ReplaceCharsInSet"),
          Method(GM_STRING, "Find"),
          Method(GM_STRING, "Reverse"),
          Method(GM_STRING, "ReverseFind"),
          Method(GM_STRING, "GetAt"),
          Method(GM_STRING, "SetAt"),
          Method(GM_STRING, "TrimLeft"),
          Method(GM_STRING, "TrimRight"),
          Method(GM_STRING, "GetFilenameNoExt"),
          Method(GM_STRING, "GetFilename"),
          Method(GM_STRING, "GetExtension"),
          Method(GM_STRING, "SetExtension"),
          Method(GM_STRING, "GetPath")}},
        {10, RegisterInputLibrary, {Library("Input", 11)}},
        {11, RegisterWindowLibrary, {Library("Window", 7)}},
        {12, RegisterGfxLibrary, {Library("Gfx", 43)}},
        {13, RegisterGuiLibrary, {Library("Gui", 36)}},
        {14, RegisterCam2dType, {Function("Cam2d"), Type("Cam2d", 13)}},
        {15, RegisterCam3dType, {Function("Cam3d"), Type("Cam3d", 14)}},
        {16, RegisterPerlin2dType, {Function("Perlin2d"), Type("Perlin2d", 15)}},
        {17, RegisterSoundType, {Function("Sound"), Type("Sound", 16)}},
        {18, RegisterSoundRecorderType, {Function("SoundRecorder"), Type("SoundRecorder", 17)}},
        {19, RegisterMicrophoneRecorderType, {Function("MicrophoneRecorder"), Type("MicrophoneRecorder", 18)}},
        {20, RegisterTextureType, {Function("Texture"), Type("Texture", 19)}},
        {21, RegisterVertexShaderType, {Function("VertexShader"), Type("VertexShader", 20)}},
        {22, RegisterFragShaderType, {Function("FragShader"), Type("FragShader", 21)}},
        {23, RegisterVboType, {Type("Vbo", 22)}},  // made by Gfx.LoadObjVbo, no constructor
        {24, RegisterFboType, {Function("Fbo"), Type("Fbo", 23)}},
        {25, RegisterShaderProgramType, {Function("ShaderProgram"), Type("ShaderProgram", 24)}},
        {26, RegisterLineGraphType, {Function("LineGraph"), Type("LineGraph", 25)}},
        {27, RegisterCubicSpline2dType, {Function("CubicSpline2d"), Type("CubicSpline2d", 26)}},
        {28, RegisterParticles2dType, {Function("Particles2d"), Type("Particles2d", 27)}},
        {29, RegisterFontType, {Function("Font"), Type("Font", 28)}},
        // The game's step.
        {30, RegisterSceneryFunctions, {Function("hermiteCubicSolver"), Function("particlesPushAway")}},
        {31, RegisterWavesType, {Function("Waves"), Type("Waves", 29)}},
        {32, RegisterIslandType, {Function("Island"), Type("Island", 30)}},
        {33, RegisterTreeType, {Function("Tree"), Type("Tree", 31)}},
        {34, RegisterTreeBudType, {Function("TreeBud"), Type("TreeBud", 32)}},
        {35, RegisterAuroraType, {Function("Aurora"), Type("Aurora", 33)}},
        {36, RegisterWaterRipplesType, {Function("WaterRipples"), Type("WaterRipples", 34)}},
        {37, RegisterStarsType, {Function("Stars"), Type("Stars", 35)}},
        {38, RegisterLanternType, {Function("Lantern"), Type("Lantern", 36)}},
        {39, RegisterInterestCurveType, {Function("InterestCurve"), Type("InterestCurve", 37)}},
    };
    return steps;
}

// The first type registered here gets 9 because "gmState" already holds 8. A machine with a
// further type registered beforehand would number the types differently from the table.
void RegisterScriptLibraries(gmMachine* machine) {
    // A step with a null function is passed over without using up an id, so a type registered
    // after it would get the id that the skipped row lists.
    for (const RegistrationStep& step : ScriptRegistrationSteps())
        if (step.registerFunction) step.registerFunction(machine);
}

}  // namespace velm
