// standard_libs.h - every library that needs no window, registered in the
// engine's order: the core library comes with the machine itself, then
// system and file, math, the int and float methods, array, and strings.
#pragma once

class gmMachine;

void gmRegisterStandardLibraries(gmMachine* a_machine);
