#include "app/script_libraries.h"

#include "audio/microphone_recorder_bind.h"
#include "audio/sound_bind.h"
#include "audio/sound_recorder_bind.h"
#include "game/island_bind.h"
#include "game/scenery_functions_bind.h"
#include "game/scenery_placeholders_bind.h"
#include "game/tree_bind.h"
#include "game/tree_bud_bind.h"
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
#include "script/api.h"
#include "script/lib/standard_libs.h"

namespace velm {

// The machine registered its own core library and "gmState" (type 8) already.
void RegisterScriptLibraries(gmMachine* machine) {
    RegisterDebugGlobal(machine);    // 1 "debug"
    RegisterConsoleLibrary(machine); // 2 "Console"
    RegisterDebugLibrary(machine);   // 3 "Debug"
    // 4-9: system with file, fileFind, fileInfo (types 9-11), math, the int
    // and float methods, array (type 12), the string operators and methods.
    gmRegisterStandardLibraries(machine);
    RegisterInputLibrary(machine);   // 10
    RegisterWindowLibrary(machine);  // 11
    RegisterGfxLibrary(machine);     // 12
    RegisterGuiLibrary(machine);     // 13 "Gui": no type
    RegisterCam2dType(machine);                    // 14, type 13
    RegisterCam3dType(machine);                    // 15, type 14
    // Types whose libraries are not built yet hold their ids here so that every
    // later id stays where scripts expect it; each library replaces its
    // placeholder registration when it lands.
    RegisterPerlin2dType(machine);                 // 16, type 15
    RegisterSoundType(machine);                    // 17, type 16
    RegisterSoundRecorderType(machine);            // 18, type 17
    RegisterMicrophoneRecorderType(machine);       // 19, type 18
    RegisterTextureType(machine);                  // 20, type 19
    RegisterVertexShaderType(machine);             // 21, type 20
    RegisterFragShaderType(machine);               // 22, type 21
    RegisterVboType(machine);                      // 23, type 22
    RegisterFboType(machine);                      // 24, type 23
    RegisterShaderProgramType(machine);            // 25, type 24
    RegisterLineGraphType(machine);                // 26, type 25
    RegisterCubicSpline2dType(machine);            // 27, type 26
    RegisterParticles2dType(machine);              // 28, type 27
    RegisterFontType(machine);                     // 29, type 28
    // 30-39: the game's step. Types not built yet are placeholders whose
    // constructors fail, so every id is where scripts expect it.
    RegisterSceneryFunctions(machine);             // 30 "hermiteCubicSolver", "particlesPushAway"
    RegisterWavesType(machine);                    // 31, type 29 (placeholder)
    RegisterIslandType(machine);                   // 32, type 30
    RegisterTreeType(machine);                     // 33, type 31
    RegisterTreeBudType(machine);                  // 34, type 32
    RegisterAuroraType(machine);                   // 35, type 33 (placeholder)
    RegisterWaterRipplesType(machine);             // 36, type 34 (placeholder)
    RegisterStarsType(machine);                    // 37, type 35 (placeholder)
    RegisterLanternType(machine);                  // 38, type 36 (placeholder)
    RegisterInterestCurveType(machine);            // 39, type 37 (placeholder)
}

}  // namespace velm
