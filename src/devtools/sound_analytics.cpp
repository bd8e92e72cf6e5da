/*
 * Draws figures gathered beforehand as fill bars, each scaled from zero to its limit in
 * SoundAnalytics, and does nothing without a GUI.
 */
#include "devtools/sound_analytics.h"

#include "audio/sound_system.h"
#include "gui/imgui.h"

namespace velm {

void DrawSoundAnalytics(const SoundAnalytics& a) {
    if (!g_imgui) return;
    Imgui& gui = *g_imgui;
    gui.Header("FMOD");
    gui.FillBarInt("Num Sounds", a.numSounds, 0, SoundAnalytics::kMaxSounds);
    gui.FillBarInt("Mem Usage (Bytes)", a.memoryUsed, 0, SoundAnalytics::kMaxMemory);
    gui.FillBarInt("Channels", a.channels, 0, SoundAnalytics::kMaxChannels);
    // The five float bars share one upper limit, so their lengths can be compared directly.
    gui.FillBarFloat("DSP", a.dsp, 0.0f, SoundAnalytics::kMaxCpu);
    gui.FillBarFloat("Stream", a.stream, 0.0f, SoundAnalytics::kMaxCpu);
    gui.FillBarFloat("Geometry", a.geometry, 0.0f, SoundAnalytics::kMaxCpu);
    gui.FillBarFloat("Update", a.update, 0.0f, SoundAnalytics::kMaxCpu);
    gui.FillBarFloat("Total", a.total, 0.0f, SoundAnalytics::kMaxCpu);
}

}  // namespace velm
