#pragma once
class gmMachine;
namespace velm {
// The script type "Sound": a sound file shared through the sound system's
// cache, played, paused, panned, seeked and sampled for its spectrum.
void RegisterSoundType(gmMachine* machine);
}  // namespace velm
