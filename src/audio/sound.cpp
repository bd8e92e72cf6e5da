/*
 * Plays one sound file: Create opens it on the owner's audio system, Play starts it on a channel,
 * and the remaining calls act on that channel or on the loaded sound. Loading and playing reach
 * the audio system through the owner pointer, so both do nothing once that pointer is null.
 */
#include "audio/sound.h"

#include "audio/sound_system.h"
#include "host/virtual_machine.h"

namespace velm {

// The flags are folded into one mode and kept, so Reload opens the file the same way. With stream
// true and loop false it is kModeCreateStream, kMode2d and kModeSoftware.
Sound::Sound(SoundSystem* system, const std::string& path, bool stream, bool loop)
    : m_path(path),
      m_mode((stream ? audio::kModeCreateStream : audio::kModeCreateSample) | (loop ? audio::kModeLoopNormal : 0u) |
             audio::kMode2d | audio::kModeSoftware),
      m_owner(system) {
    Create();
}

Sound::~Sound() {
    // The cache holds plain pointers, so the entry has to go before this object does. Passing
    // `this` keeps an uncached sound from removing another one listed under the same path.
    if (m_owner) m_owner->Remove(m_path, this);
    if (m_sound) m_sound->Release();
}

audio::System* Sound::AudioSystem() const {
    return m_owner ? m_owner->m_system : nullptr;
}

void Sound::Create() {
    // A sound that does not load stays empty; it says why once. A system that
    // never initialised has already said so in its own box.
    audio::System* system = AudioSystem();
    if (!system) return;
    std::string why;
    const audio::Result result = system->CreateSound(m_path.c_str(), m_mode, nullptr, &m_sound, &why);
    if (result != audio::kOk && result != audio::kErrUninitialized)
        ConsoleNotice("Sound: cannot load '%s': %s", m_path.c_str(), why.c_str());
}

void Sound::CheckStream() {
    std::string why;
    if (!m_sound || !m_sound->TakeStreamFailure(&why) || m_streamReported) return;
    m_streamReported = true;
    ConsoleNotice("Sound: streaming '%s' stopped: %s", m_path.c_str(), why.c_str());
}

void Sound::Play() {
    audio::System* system = AudioSystem();
    if (!system) return;
    system->PlaySound(m_sound, false, &m_channel);
    // Volume belongs to the channel, so the stored value has to be applied again after each start.
    m_channel.SetVolume(m_volume);
}

void Sound::Stop() {
    m_channel.Stop();
}

void Sound::SetVolume(float volume) {
    m_volume = volume;
    m_channel.SetVolume(volume);
}

void Sound::SetPaused(bool paused) {
    m_channel.SetPaused(paused);
}

void Sound::SetPan(float pan) {
    m_channel.SetPan(pan);
}

int Sound::GetTotalLenMillisec() {
    uint32_t ms = 0;
    if (!m_sound || m_sound->GetLength(&ms, audio::kTimeMs) != audio::kOk) return 0;
    return static_cast<int>(ms);
}

size_t Sound::NativeBytes() const {
    uint32_t bytes = 0;
    if (!m_sound || (m_mode & audio::kModeCreateStream) ||
        m_sound->GetLength(&bytes, audio::kTimePcmBytes) != audio::kOk)
        return 0;
    // Widened before doubling, so a 64-bit build does not wrap on large sounds. One second of
    // 16-bit stereo at 44100 Hz is 176400 bytes and counts as 352800.
    return static_cast<size_t>(bytes) * 2;
}

int Sound::GetCurrPosMillisec() {
    uint32_t ms = 0;
    if (m_channel.GetPosition(&ms, audio::kTimeMs) != audio::kOk) return 0;
    return static_cast<int>(ms);
}

void Sound::SetPosMillisec(int ms) {
    // A negative position is past any sound's end: the channel refuses it.
    m_channel.SetPosition(static_cast<uint32_t>(ms), audio::kTimeMs);
}

// Fetches all the bands on every call and returns one of them, so reading the full spectrum
// repeats the fetch for each band.
float Sound::GetSpectrumValue(int band) {
    float values[kSpectrumBands] = {0};
    bool paused = true;
    uint32_t position = 0, length = 0;
    if (m_sound && m_channel.GetPaused(&paused) == audio::kOk && !paused &&
        m_channel.GetPosition(&position, audio::kTimeMs) == audio::kOk &&
        m_sound->GetLength(&length, audio::kTimeMs) == audio::kOk && position < length) {
        // A failed fetch may have written part of the array, so it is zeroed again.
        if (m_channel.GetSpectrum(values, kSpectrumBands, 0, audio::kWindowBlackman) != audio::kOk)
            for (float& v : values) v = 0.0f;
    }
    return band >= 0 && band < kSpectrumBands ? values[band] : 0.0f;
}

bool Sound::IsPlaying() {
    bool paused = true;
    return m_channel.GetPaused(&paused) == audio::kOk && !paused;
}

void Sound::Reload() {
    m_streamReported = false;
    if (m_sound) {
        m_sound->Release();
        // Cleared before Create, so a failed load leaves an empty sound and not a pointer to the
        // released one.
        m_sound = nullptr;
    }
    Create();
}

}  // namespace velm
