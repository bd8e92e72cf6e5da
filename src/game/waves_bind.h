#pragma once
class gmMachine;
namespace velm {
// The script type "Waves": a small animated sea surface.
void RegisterWavesType(gmMachine* machine);
}  // namespace velm
