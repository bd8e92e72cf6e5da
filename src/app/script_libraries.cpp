#include "app/script_libraries.h"

#include "audio/microphone_recorder_bind.h"
#include "audio/sound_bind.h"
#include "audio/sound_recorder_bind.h"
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
    // 30-39: the game's functions and types ("Waves" 29 to "InterestCurve" 37)
    // take their steps here as they land.
}

}  // namespace velm
