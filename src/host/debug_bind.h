#pragma once
class gmMachine;
namespace velm {
// The global "debug" (the calling thread stops at its next line) and the
// "Debug" library ("Break": the first running thread stops, as with Pause).
// Without a debugger attached, which only debug mode makes, they do nothing.
void RegisterDebugGlobal(gmMachine* machine);
void RegisterDebugLibrary(gmMachine* machine);
}  // namespace velm
