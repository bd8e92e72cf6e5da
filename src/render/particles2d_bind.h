#pragma once
class gmMachine;
namespace velm {
// The script type "Particles2d": properties through member access, Update,
// Emit and Draw.
void RegisterParticles2dType(gmMachine* machine);
}  // namespace velm
