#pragma once
class gmMachine;
namespace velm {
struct RandomSource;
// Emissions draw from the machine's generator, so a seeded script repeats
// (the scenery's particles draw from it too).
RandomSource MachineRandomSource(gmMachine* machine);
// The script type "Particles2d": properties through member access, Update,
// Emit and Draw.
void RegisterParticles2dType(gmMachine* machine);
}  // namespace velm
