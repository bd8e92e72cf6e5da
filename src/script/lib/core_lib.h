// core_lib.h - the machine's own 45 global functions: types and operators,
// the collector, run-time compiling, threads, signals, states, tables,
// print and format. Registered by every new or reset machine.
#pragma once

class gmMachine;

void gmRegisterCoreLibrary(gmMachine* a_machine);
