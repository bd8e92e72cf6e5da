#pragma once
class gmMachine;
namespace velm {
// The script type "Sound": a sound file shared through the sound system's
// cache, played, paused, panned and sampled for its spectrum. Its id, set at registration.
extern int g_soundType;
void RegisterSoundType(gmMachine* machine);
}  // namespace velm
