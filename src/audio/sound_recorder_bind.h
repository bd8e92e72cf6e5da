#pragma once
class gmMachine;
namespace velm {
// The script type "SoundRecorder": writes what the engine plays into WAV files.
void RegisterSoundRecorderType(gmMachine* machine);
}  // namespace velm
