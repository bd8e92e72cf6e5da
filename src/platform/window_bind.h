#pragma once
class gmMachine;
namespace velm {
// The "Window" script library: sizes, focus queries and the caption.
void RegisterWindowLibrary(gmMachine* machine);
}  // namespace velm
