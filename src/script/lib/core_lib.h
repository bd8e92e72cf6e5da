// core_lib.h - the machine's own 45 global functions: types and operators,
// the collector, run-time compiling, threads, signals, states, tables,
// print and format. Registered by every new or reset machine.
#pragma once

class gmMachine;
class gmThread;

void gmRegisterCoreLibrary(gmMachine* a_machine);

// Argument checks shared by every library: each writes its message to the
// machine's log and yields false.
bool gmCheckNumParams(gmThread* a_thread, int a_count);
bool gmCheckParamType(gmThread* a_thread, int a_index, int a_type);
// "expecting param %d as float or int" unless parameter a_index is a number.
bool gmCheckFloatOrIntParam(gmThread* a_thread, int a_index);
