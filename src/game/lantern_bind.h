#pragma once
class gmMachine;
namespace velm {
// The script type "Lantern": the textured box of a lantern.
void RegisterLanternType(gmMachine* machine);
}  // namespace velm
