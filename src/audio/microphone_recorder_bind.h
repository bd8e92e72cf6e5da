#pragma once
class gmMachine;
namespace velm {
// The script type "MicrophoneRecorder": writes the sound card's input into
// a WAV file. Its id, set at registration.
extern int g_microphoneRecorderType;
void RegisterMicrophoneRecorderType(gmMachine* machine);
}  // namespace velm
