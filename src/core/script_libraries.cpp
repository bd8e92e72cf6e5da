#include "core/script_libraries.h"

#include "platform/input_bind.h"
#include "platform/window_bind.h"
#include "script/machine.h"
#include "script/standard_libs.h"

namespace velm {

// The machine registered its own core library and "gmState" (type 8) already.
void RegisterScriptLibraries(gmMachine* machine) {
    // 1 "debug" (the debugger), 2 "Console", 3 "Debug": not built yet.
    // 4-9: system with file, fileFind, fileInfo (types 9-11), math, the int
    // and float methods, array (type 12), the string operators and methods.
    gmRegisterStandardLibraries(machine);
    RegisterInputLibrary(machine);   // 10
    RegisterWindowLibrary(machine);  // 11
    // 12 "Gfx", 13 "Gui", then the types from "Cam2d" (13) to "InterestCurve"
    // (37) and the game's functions take their steps here as they land.
}

}  // namespace velm
