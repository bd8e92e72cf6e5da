#pragma once
class gmMachine;
namespace velm {
// The game's global functions "hermiteCubicSolver" and "particlesPushAway".
void RegisterSceneryFunctions(gmMachine* machine);
}  // namespace velm
