#pragma once
class gmMachine;
namespace velm {
// The "Input" script library: keys by name, mouse buttons, position, wheel, double clicks.
void RegisterInputLibrary(gmMachine* machine);
}  // namespace velm
