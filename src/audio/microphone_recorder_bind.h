#pragma once
class gmMachine;
namespace velm {
// The script type "MicrophoneRecorder": writes the sound card's input into a WAV file.
void RegisterMicrophoneRecorderType(gmMachine* machine);
}  // namespace velm
