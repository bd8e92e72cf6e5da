#pragma once
class gmMachine;
namespace velm {
// The "Gfx" script library: immediate-mode drawing, GL state setters and the
// ready-made primitives, checked the way every native function is.
void RegisterGfxLibrary(gmMachine* machine);
}  // namespace velm
