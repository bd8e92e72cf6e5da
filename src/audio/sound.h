#pragma once
// A sound file as scripts and the scenery use it: loaded once per path
// through the sound system's cache, played on a new channel at each Play,
// with the newest channel kept for stopping, pausing, panning, seeking and
// the spectrum. Earlier channels play on by themselves.
#include <cstddef>
#include <string>

#include "audio/audio_channel.h"
#include "audio/audio_sound.h"
#include "core/handle.h"

namespace velm {

class SoundSystem;

class Sound : public HandledObj<Sound> {
public:
    // Creates the audio sound from path (streamed or decoded whole, looping
    // or not). A missing or unreadable file gives one console line naming it
    // and the cause; the sound is then empty, plays nothing and reports 0.
    // Normally reached through SoundSystem::GetSound, which also lists it in
    // the cache.
    Sound(SoundSystem* system, const std::string& path, bool stream, bool loop);
    // Leaves the cache and releases the audio sound.
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // A new channel at the stored volume; it becomes the channel the other calls act on.
    void Play();
    void Stop();
    // Stored for later Plays and applied to the current channel.
    void SetVolume(float volume);
    void SetPaused(bool paused);
    // The current channel only: the next Play starts in the middle again.
    void SetPan(float pan);
    int GetTotalLenMillisec();
    int GetCurrPosMillisec();
    void SetPosMillisec(int ms);
    // Band 0 to 63 of the current channel's spectrum (Blackman window) while
    // it plays unpaused and before its end; 0 otherwise and for other bands.
    float GetSpectrumValue(int band);
    // True while the current channel exists and is not paused.
    bool IsPlaying();
    // Loads the file again with the same mode; the current channel ends.
    void Reload();
    // Says once (until the next Reload) that a stream could not read its
    // file on, as when it is written over while it plays. Called every frame
    // by the sound system.
    void CheckStream();

    // The decoded PCM a sample keeps, twice (the audio layer's copy and the
    // output's buffers); a stream decodes as it plays and counts nothing.
    // Scripts' collector counts it.
    size_t NativeBytes() const;

    static constexpr int kSpectrumBands = 64;

    float m_volume = 1.0f;
    std::string m_path;
    uint32_t m_mode = 0;
    audio::Sound* m_sound = nullptr;
    audio::Channel m_channel;
    SoundSystem* m_owner = nullptr;  // cleared when the sound system goes first

private:
    audio::System* AudioSystem() const;
    void Create();

    bool m_streamReported = false;
};

}  // namespace velm
