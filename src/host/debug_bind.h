#pragma once
class gmMachine;
namespace velm {
// The global "debug" and the "Debug" library ("Break"). Both ask the
// debugger to stop the calling thread; with debug mode off, as the host
// keeps it, and no debugger attached, they do nothing.
void RegisterDebugGlobal(gmMachine* machine);
void RegisterDebugLibrary(gmMachine* machine);
}  // namespace velm
