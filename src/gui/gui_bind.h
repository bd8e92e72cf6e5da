#pragma once
class gmMachine;
namespace velm {
// The script library "Gui": 36 functions over the process-wide Imgui, called
// as Gui.Begin(name) ... Gui.End() from a render thread.
void RegisterGuiLibrary(gmMachine* machine);
}  // namespace velm
