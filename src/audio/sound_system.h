#pragma once
// The engine's sound service: the one audio system, set up at start-up,
// updated once per frame and closed at shutdown, and the cache that shares
// sounds loaded from files by their exact path.
#include <cstdint>
#include <map>
#include <string>

#include "audio/audio_system.h"
#include "core/handle.h"

namespace velm {

class Sound;

// The sound section of the analytics window, as plain figures. Each bar runs
// from 0 to the maximum named beside it.
struct SoundAnalytics {
    static constexpr int kMaxSounds = 128;
    static constexpr int kMaxMemory = 64000000;
    static constexpr int kMaxChannels = 64;
    static constexpr float kMaxCpu = 16.0f;

    int numSounds = 0;   // "Num Sounds": cached sounds
    int memoryUsed = 0;  // "Mem Usage (Bytes)"
    int channels = 0;    // "Channels": playing
    float dsp = 0.0f;    // "DSP", "Stream", "Geometry", "Update", "Total": per cent of the frame
    float stream = 0.0f;
    float geometry = 0.0f;
    float update = 0.0f;
    float total = 0.0f;
};

class SoundSystem {
public:
    // The start-up sequence: creates the audio system, reads the version and
    // the drivers, prints them, sets driver 0 up (or the no-sound output when
    // there is none) and initialises 100 channels, in stereo again if the
    // device refuses its own speaker layout. Failures show the error box and
    // the sequence goes on. `backends` replaces the machine's devices (tests).
    explicit SoundSystem(audio::Backends backends = {});
    // Empties the cache (sounds still held stay alive, unlisted) and closes the system.
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Once per frame: the audio system's update, then a line for any stream
    // that could no longer read its file.
    void Update();

    // The cached sound for path, created on first use. Paths compare byte for
    // byte, and a cached sound keeps the stream and loop flags it was made with.
    StrongHandle<Sound> GetSound(const std::string& path, bool stream, bool loop);
    // Called by a dying sound; removes the entry only if it is that sound.
    void Remove(const std::string& path, const Sound* sound);

    SoundAnalytics Analytics();

    std::map<std::string, Sound*> m_soundCache;
    audio::System* m_system = nullptr;
    // False when Init failed: that was reported once, and Update then has nothing to do.
    bool m_initialised = false;
};

extern SoundSystem* g_soundSystem;
// Creates the sound system unless it exists.
SoundSystem* CreateSoundSystem(audio::Backends backends = {});
void DestroySoundSystem();

// A checked audio call: a failure shows the "FMOD Error" box with
// "Error 0x%X, %s" and `call`. Returns whether the call succeeded.
bool CheckAudio(audio::Result result, const char* call);


}  // namespace velm
