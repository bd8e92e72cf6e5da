#pragma once
// The sound system's section of the analytics window ("FMOD"): the figures
// SoundSystem::Analytics() gathers, as fill bars. The audio layer sits below
// the GUI, so its section is drawn here.
namespace velm {

struct SoundAnalytics;

// Header "FMOD"; int bars "Num Sounds", "Mem Usage (Bytes)", "Channels";
// float bars "DSP", "Stream", "Geometry", "Update", "Total" (CPU per cent).
void DrawSoundAnalytics(const SoundAnalytics& figures);

}  // namespace velm
