#pragma once
// A sound of the audio layer: a file decoded whole into memory (a sample), a
// file decoded while it plays (a stream), or an empty PCM buffer the caller
// fills or records into (a user sound). Sounds are created by System and
// released by their owner; a sound outliving its system's Close only answers
// kErrUninitialized.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_types.h"

namespace velm {
namespace audio {

class System;

class Sound {
public:
    // Stops the sound's channels and recordings and frees it.
    Result Release();

    Result GetLength(uint32_t* length, TimeUnit unit) const;
    // The container, the PCM format the sound is kept in (16-bit for files),
    // its channel count (at most 2) and bits per sample. Null pointers are skipped.
    Result GetFormat(SoundType* type, SoundFormat* format, int* channels, int* bits) const;
    Result GetDefaults(float* frequency) const;
    Result GetMode(uint32_t* mode) const;

    // Access to the PCM bytes of a sample or user sound from byte `offset`
    // on: the first range runs to the end of the buffer at most, the second
    // (null when not needed) continues from its start. Streams have no such
    // buffer (kErrNotSupported).
    Result Lock(uint32_t offset, uint32_t length, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2);
    // Ends a Lock; the data is uploaded again before the sound next plays.
    Result Unlock(void* ptr1, void* ptr2, uint32_t len1, uint32_t len2);

    // Streams: true once a channel could not read the file on (it was
    // written over while it played, or became unreadable), with the cause in
    // `why`. The first failure is kept; taking it clears it.
    bool TakeStreamFailure(std::string* why);

private:
    friend class Channel;
    friend class System;
    friend struct Voice;
    Sound() = default;
    ~Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // On failure `why` (when given) says in words what was wrong with the
    // file. Touches no OpenAL state: a sample is uploaded afterwards.
    Result LoadFile(const std::string& path, uint32_t mode, std::string* why);
    Result MakeUser(const SoundInfo& info, uint32_t mode);
    // Creates or refreshes one mono OpenAL buffer per channel from m_data.
    // The mixer's context must be current.
    Result Upload();
    void FreeBuffers();
    // `count` samples of `channel` as floats from `frame` on; past the end
    // they are 0, or the sound's start again when `wrap`.
    void ReadChannel(int channel, int64_t frame, int count, bool wrap, float* out) const;
    // Keeps the first cause until it is taken. Called with the system's lock
    // held (the mixer thread refills streams).
    void StreamFailed(const std::string& why);
    size_t BytesPerFrame() const { return static_cast<size_t>(m_channels * FormatBits(m_format) / 8); }
    bool IsStream() const { return (m_mode & kModeCreateStream) != 0 && m_type != kTypeUser; }
    bool Loops() const { return (m_mode & kModeLoopNormal) != 0; }

    System* m_system = nullptr;
    uint32_t m_mode = 0;
    std::string m_path;
    SoundType m_type = kTypeUnknown;
    SoundFormat m_format = kFormatNone;
    int m_channels = 0;
    int m_rate = 0;
    int64_t m_frames = 0;
    std::vector<uint8_t> m_data;  // interleaved PCM in m_format (samples and user sounds)
    uint32_t m_buffers[2] = {0, 0};
    bool m_dirty = true;  // m_data changed since the last upload
    int m_locks = 0;
    bool m_streamFailed = false;
    std::string m_streamFailure;
};

}  // namespace audio
}  // namespace velm
