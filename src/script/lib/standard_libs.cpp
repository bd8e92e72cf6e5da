#include "script/lib/standard_libs.h"

#include "script/api.h"
#include "script/lib/array_lib.h"
#include "script/lib/math_lib.h"
#include "script/lib/string_lib.h"
#include "script/lib/system_lib.h"

void gmRegisterStandardLibraries(gmMachine* a_machine) {
  // The engine's order fixes the user type ids scripts see: system with
  // "file", "fileFind", "fileInfo" (9, 10, 11), math, the int and float
  // methods, "array" (12), then the string operators and methods.
  gmRegisterSystemLibrary(a_machine);
  gmRegisterMathLibrary(a_machine);
  gmRegisterNumberConversionMethods(a_machine, GM_INT);
  gmRegisterNumberConversionMethods(a_machine, GM_FLOAT);
  gmRegisterArrayLibrary(a_machine);
  gmRegisterStringLibrary(a_machine);
}
