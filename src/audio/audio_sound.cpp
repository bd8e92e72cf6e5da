/*
 * Holds one sound's PCM data and converts it for the mixer. LoadFile or MakeUser sets the shape
 * (format, channels, rate, frames) and, except for a stream, fills m_data; Upload later splits
 * m_data into mono 16-bit OpenAL buffers. m_dirty ties the two sides together: code that changes
 * the PCM sets it and a successful Upload clears it, so unchanged data is not converted twice.
 * m_system is the link to the owning system, and once Close has cleared it the queries here answer
 * kErrUninitialized.
 */
#include "audio/audio_sound.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#include "audio/audio_al.h"
#include "audio/audio_decoder.h"
#include "audio/audio_system.h"

namespace velm {
namespace audio {

namespace {

// One sample of interleaved PCM in `format` as a float in [-1, 1].
float SampleAt(const uint8_t* p, SoundFormat format) {
    switch (format) {
    // 8-bit data is read as signed, so byte 0x00 is silence and 0x80 gives -128 / 128 = -1.0.
    case kFormatPcm8: return static_cast<float>(static_cast<int8_t>(p[0])) / 128.0f;
    case kFormatPcm16: {
        int16_t v;
        // memcpy, because p steps through a byte buffer and need not be aligned for the sample
        // type.
        std::memcpy(&v, p, 2);
        return static_cast<float>(v) / 32768.0f;
    }
    case kFormatPcm24: {
        // The little-endian bytes go into the top 24 bits so that the shift back down by 8 carries
        // the sign: FF FF FF becomes 0xFFFFFF00 and then -1.
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                               static_cast<uint32_t>(p[2]) << 24) >>
                          8;
        return static_cast<float>(v) / 8388608.0f;
    }
    case kFormatPcm32: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<float>(static_cast<double>(v) / 2147483648.0);
    }
    case kFormatPcmFloat: {
        float v;
        std::memcpy(&v, p, 4);
        // Float PCM is passed on as stored; Upload clamps it before converting.
        return v;
    }
    case kFormatNone: break;
    }
    return 0.0f;
}

}  // namespace

Result Sound::Release() {
    // Must come before the delete: ForgetSound stops the voices and recordings that point at this
    // sound, under the lock the mixer thread uses. After Close the pointer is null and there is
    // nothing left to detach.
    if (m_system) m_system->ForgetSound(this);
    delete this;
    return kOk;
}

Result Sound::GetLength(uint32_t* length, TimeUnit unit) const {
    if (!length) return kErrInvalidParam;
    if (!m_system) return kErrUninitialized;
    // Worked out in 64 bits and capped below, so a very long sound reports the largest uint32_t
    // instead of wrapping round.
    uint64_t v = 0;
    switch (unit) {
    // 44100 frames at 22050 Hz give 2000 ms. A rate of 0 gives 0 rather than a division by zero.
    case kTimeMs: v = m_rate > 0 ? static_cast<uint64_t>(m_frames) * 1000u / static_cast<uint64_t>(m_rate) : 0; break;
    case kTimePcm: v = static_cast<uint64_t>(m_frames); break;
    case kTimePcmBytes: v = static_cast<uint64_t>(m_frames) * BytesPerFrame(); break;
    default: return kErrInvalidParam;
    }
    *length = static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
    return kOk;
}

Result Sound::GetFormat(SoundType* type, SoundFormat* format, int* channels, int* bits) const {
    if (!m_system) return kErrUninitialized;
    if (type) *type = m_type;
    if (format) *format = m_format;
    if (channels) *channels = m_channels;
    if (bits) *bits = FormatBits(m_format);
    return kOk;
}

Result Sound::GetDefaults(float* frequency) const {
    if (!m_system) return kErrUninitialized;
    if (frequency) *frequency = static_cast<float>(m_rate);
    return kOk;
}

Result Sound::GetMode(uint32_t* mode) const {
    if (!mode) return kErrInvalidParam;
    if (!m_system) return kErrUninitialized;
    *mode = m_mode;
    return kOk;
}

Result Sound::Lock(uint32_t offset, uint32_t length, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2) {
    // The outputs are cleared right after this test, so the failures further down leave null
    // ranges of length 0.
    if (!ptr1 || !ptr2 || !len1 || !len2) return kErrInvalidParam;
    *ptr1 = *ptr2 = nullptr;
    *len1 = *len2 = 0;
    if (!m_system) return kErrUninitialized;
    if (IsStream()) return kErrNotSupported;
    const size_t size = m_data.size();
    if (offset >= size || length == 0) return kErrInvalidParam;
    // Capping at the buffer size keeps the two ranges from overlapping. With 1000 bytes, offset
    // 900 and length 300, the first range is 100 bytes from 900 and the second 200 bytes from the
    // start.
    length = static_cast<uint32_t>(std::min<size_t>(length, size));
    *ptr1 = m_data.data() + offset;
    *len1 = static_cast<uint32_t>(std::min<size_t>(length, size - offset));
    if (*len1 < length) {
        *ptr2 = m_data.data();
        *len2 = length - *len1;
    }
    ++m_locks;
    return kOk;
}

Result Sound::Unlock(void* ptr1, void*, uint32_t, uint32_t) {
    if (!m_system) return kErrUninitialized;
    // An Unlock without an open Lock is refused, so m_locks cannot drop below zero.
    if (!ptr1 || m_locks == 0) return kErrInvalidParam;
    --m_locks;
    // The pointers and lengths do not narrow the change down: the whole sound counts as modified.
    m_dirty = true;
    return kOk;
}

bool Sound::TakeStreamFailure(std::string* why) {
    // The mixer thread records failures as it refills streams.
    std::unique_lock<std::mutex> hold;
    // Close joins the mixer thread before it clears m_system, so without a system there is no
    // thread to guard against.
    if (m_system) hold = std::unique_lock<std::mutex>(m_system->m_lock);
    if (!m_streamFailed) return false;
    if (why) *why = m_streamFailure;
    m_streamFailed = false;
    m_streamFailure.clear();
    return true;
}

void Sound::StreamFailed(const std::string& why) {
    if (m_streamFailed) return;
    m_streamFailed = true;
    m_streamFailure = why.empty() ? "reading it failed" : why;
}

Result Sound::LoadFile(const std::string& path, uint32_t mode, std::string* why) {
    m_mode = mode;
    m_path = path;
    Decoder decoder;
    const Result opened = decoder.Open(path);
    auto fail = [why](Result r, const std::string& cause) {
        if (why) *why = cause;
        return r;
    };
    if (opened != kOk) return fail(opened, decoder.OpenFailure());
    m_type = decoder.Type();
    // Files end up as 16-bit whatever they contain, because the decoder is read into int16_t
    // samples.
    m_format = kFormatPcm16;
    m_channels = decoder.Channels();
    m_rate = decoder.Rate();
    if (mode & kModeCreateStream) {
        // A stream only learns its shape now; each channel playing it decodes its own blocks.
        m_frames = decoder.Frames();
        if (m_frames <= 0) return fail(kErrFileBad, "it holds no sound (no sample frames)");
        return kOk;
    }
    // Read to the real end: a damaged file's header may promise more than it holds.
    const size_t frameBytes = BytesPerFrame();
    const int64_t chunk = 16384;
    int64_t total = 0;
    try {
        // The promised frame count is just a hint for reserving, capped at 2^28 frames (1 GiB of
        // 16-bit stereo); the loop below grows the buffer by what really arrives.
        if (decoder.Frames() > 0)
            m_data.reserve(static_cast<size_t>(std::min<int64_t>(decoder.Frames(), int64_t(1) << 28)) * frameBytes);
        for (;;) {
            m_data.resize(static_cast<size_t>(total + chunk) * frameBytes);
            const int64_t got = decoder.Read(
                reinterpret_cast<int16_t*>(m_data.data() + static_cast<size_t>(total) * frameBytes), chunk);
            total += got;
            // A short read marks the end: 40000 frames read as 16384, 16384 and 7232 stop after
            // the third pass. The resize after the loop trims the unused part of the last chunk.
            if (got < chunk) break;
        }
    } catch (const std::bad_alloc&) {
        m_data.clear();
        return fail(kErrMemory, "not enough memory to decode it");
    }
    m_data.resize(static_cast<size_t>(total) * frameBytes);
    m_data.shrink_to_fit();
    m_frames = total;
    if (m_frames == 0) return fail(kErrFileBad, "it holds no sound (no sample frames)");
    return kOk;
}

Result Sound::MakeUser(const SoundInfo& info, uint32_t mode) {
    m_mode = mode;
    m_type = kTypeUser;
    m_format = info.format;
    m_channels = info.numChannels;
    m_rate = info.defaultFrequency;
    const size_t frameBytes = BytesPerFrame();
    // The zero test also protects the division below. A length that is not a whole number of
    // frames is rounded down: 10 bytes of 16-bit stereo make 2 frames, or 8 bytes.
    if (frameBytes == 0 || info.length < frameBytes) return kErrInvalidParam;
    m_frames = static_cast<int64_t>(info.length / frameBytes);
    try {
        m_data.assign(static_cast<size_t>(m_frames) * frameBytes, 0);
    } catch (const std::bad_alloc&) {
        return kErrMemory;
    }
    // CreateSound does not upload user sounds, so the buffer stays marked until a later Upload
    // converts it.
    m_dirty = true;
    return kOk;
}

Result Sound::Upload() {
    if (!m_dirty && m_buffers[0]) return kOk;
    if (m_frames <= 0 || m_channels < 1) return kErrFormat;
    // OpenAL keeps an error until it is read, so an older one is dropped here and not blamed on
    // the calls below.
    alGetError();
    // The buffer names are made once and reused when changed data is uploaded again.
    if (!m_buffers[0]) alGenBuffers(m_channels, m_buffers);
    if (alGetError() != AL_NO_ERROR) {
        m_buffers[0] = m_buffers[1] = 0;
        return kErrMemory;
    }
    std::vector<int16_t> mono(static_cast<size_t>(m_frames));
    const size_t frameBytes = BytesPerFrame();
    // One channel's samples lie a whole frame apart. In 24-bit stereo a frame is 6 bytes and a
    // sample 3, so the second channel is read at bytes 3, 9, 15 and so on.
    const size_t sampleBytes = frameBytes / static_cast<size_t>(m_channels);
    for (int c = 0; c < m_channels; ++c) {
        const uint8_t* p = m_data.data() + static_cast<size_t>(c) * sampleBytes;
        if (m_format == kFormatPcm16) {
            for (int64_t f = 0; f < m_frames; ++f, p += frameBytes) std::memcpy(&mono[static_cast<size_t>(f)], p, 2);
        } else {
            for (int64_t f = 0; f < m_frames; ++f, p += frameBytes) {
                // Float PCM may exceed full scale, and converting an out-of-range value to int16_t
                // is undefined. 1.5 is clamped to 1.0 and becomes 32767.
                const float s = std::clamp(SampleAt(p, m_format), -1.0f, 1.0f);
                mono[static_cast<size_t>(f)] = static_cast<int16_t>(s * 32767.0f);
            }
        }
        alBufferData(m_buffers[c], AL_FORMAT_MONO16, mono.data(), static_cast<ALsizei>(mono.size() * sizeof(int16_t)),
                     m_rate);
    }
    // On failure m_dirty stays set, so the next Upload tries again.
    if (alGetError() != AL_NO_ERROR) return kErrInternal;
    m_dirty = false;
    return kOk;
}

void Sound::FreeBuffers() {
    // Needs the mixer's context current, and m_channels unchanged since the names were generated.
    if (m_buffers[0]) alDeleteBuffers(m_channels, m_buffers);
    m_buffers[0] = m_buffers[1] = 0;
    m_dirty = true;
}

void Sound::ReadChannel(int channel, int64_t frame, int count, bool wrap, float* out) const {
    const size_t frameBytes = BytesPerFrame();
    const size_t sampleBytes = m_channels > 0 ? frameBytes / static_cast<size_t>(m_channels) : 0;
    for (int i = 0; i < count; ++i) {
        int64_t f = frame + i;
        // With 100 frames, frame 250 wraps to frame 50.
        if (wrap && m_frames > 0) f %= m_frames;
        // The empty test covers streams, which know their frame count but hold no PCM here; they
        // read as silence.
        if (f < 0 || f >= m_frames || m_data.empty()) {
            out[i] = 0.0f;
            continue;
        }
        out[i] = SampleAt(
            m_data.data() + static_cast<size_t>(f) * frameBytes + static_cast<size_t>(channel) * sampleBytes, m_format);
    }
}

}  // namespace audio
}  // namespace velm
