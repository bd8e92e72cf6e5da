#pragma once
class gmMachine;
namespace velm {
// The script type "SoundRecorder": writes what the engine plays into WAV
// files. Its id, set at registration.
extern int g_soundRecorderType;
void RegisterSoundRecorderType(gmMachine* machine);
}  // namespace velm
