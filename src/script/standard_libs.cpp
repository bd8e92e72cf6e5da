#include "script/standard_libs.h"

#include "script/machine.h"

void gmRegisterStandardLibraries(gmMachine*) {
  // The system, math, array and string libraries register here, in that order.
}
