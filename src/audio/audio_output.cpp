/*
 * Carries the mixer's float frames to a playback device, to a clock that discards them, or to
 * memory. Each output follows the same cycle: FramesWanted says how much fits, then Write takes
 * the rendered frames. The OpenAL output gathers them into whole blocks, and its buffers circulate
 * between a free list and the source's queue. The loopback output keeps its request, its frames
 * and its running count under one lock, so its owner and a mixer thread can work on it together.
 * The device lists choose a driver by index and hand the opened stream to the caller.
 */
#include "audio/audio_output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "audio/audio_al.h"

namespace velm {
namespace audio {

namespace {

// The names OpenAL lists: a run of zero-terminated strings ending in an empty one.
std::vector<std::string> SplitNameList(const ALCchar* list) {
    // "A\0B\0\0" gives A and B: each step skips a name and its terminator, and the empty string
    // stops the loop. A null list gives no names.
    std::vector<std::string> names;
    while (list && *list) {
        names.emplace_back(list);
        list += std::strlen(list) + 1;
    }
    return names;
}

// Plays the mix on one OpenAL playback device: a direct-channel source fed
// with a queue of blocks, refilled whenever the device has used one up.
class OpenAlOutput : public OutputStream {
public:
    // Also cleans up after an Open that stopped halfway, hence the checks on both handles. The
    // order matters: buffers still attached to a source cannot be deleted, the source and buffers
    // need their context, and the context must go before its device.
    ~OpenAlOutput() override {
        if (m_context) {
            detail::UseContext(m_context);
            alSourceStop(m_source);
            alSourcei(m_source, AL_BUFFER, 0);
            alDeleteSources(1, &m_source);
            alDeleteBuffers(static_cast<ALsizei>(m_buffers.size()), m_buffers.data());
            detail::DestroyContext(m_context);
        }
        if (m_device) alcCloseDevice(m_device);
    }

    Result Open(const std::string& name, const OutputFormat& format) {
        m_format = format;
        m_device = alcOpenDevice(name.c_str());
        if (!m_device) return kErrOutputInit;
        const ALCint attrs[] = {ALC_FREQUENCY, format.rate, 0};
        m_context = alcCreateContext(m_device, attrs);
        if (!m_context) return kErrOutputInit;
        detail::UseContext(m_context);
        // Clears any older error, so that the check after alGenBuffers speaks only for the calls
        // made from here on.
        alGetError();
        if (format.sampleFormat == kFormatPcmFloat) {
            if (!alIsExtensionPresent("AL_EXT_FLOAT32")) return kErrOutputCreateBuffer;
            m_alFormat = format.channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
        } else {
            m_alFormat = format.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        }
        alGenSources(1, &m_source);
        // Enough blocks that a full queue holds the mixer thread's lead.
        const int block = std::max(1, format.blockFrames);
        // At 44100 Hz with blocks of 1024 frames, 0.08 s is 3.45 blocks, rounded up to 4. The
        // extra block makes 5, which wins over a numBlocks of 4.
        const int ahead = static_cast<int>(std::ceil(kMixAheadSeconds * format.rate / block)) + 1;
        m_buffers.resize(static_cast<size_t>(std::max({2, format.numBlocks, ahead})));
        alGenBuffers(static_cast<ALsizei>(m_buffers.size()), m_buffers.data());
        if (alGetError() != AL_NO_ERROR) return kErrOutputCreateBuffer;
        // Nothing is queued yet, so the first FramesWanted asks for the whole queue and playback
        // can begin full.
        m_free = m_buffers;
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        // The mix is already panned: its channels go to the speakers as they are.
        if (alIsExtensionPresent("AL_SOFT_direct_channels")) alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        return kOk;
    }

    // Takes played buffers back before counting, so the answer is current. With 5 free buffers of
    // 1024 frames and 300 frames staged, it returns 5120 - 300 = 4820.
    int FramesWanted() override {
        detail::UseContext(m_context);
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            m_free.push_back(buffer);
        }
        const int block = m_format.blockFrames;
        return static_cast<int>(m_free.size()) * block - m_staged;
    }

    // Accepts any count up to what FramesWanted returned; frames beyond the last free buffer are
    // not kept. A partial block waits in m_staging for the next call.
    void Write(const float* frames, int count) override {
        detail::UseContext(m_context);
        const int channels = m_format.channels;
        const int block = m_format.blockFrames;
        m_staging.resize(static_cast<size_t>(block * channels));
        while (count > 0 && !m_free.empty()) {
            // With 1000 of 1024 frames staged and 100 arriving, 24 complete the block and the next
            // pass stages the other 76.
            const int take = std::min(count, block - m_staged);
            std::copy(frames, frames + take * channels, m_staging.begin() + m_staged * channels);
            m_staged += take;
            frames += take * channels;
            count -= take;
            if (m_staged == block) QueueStaged();
        }
        ALint state = 0;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        ALint queued = 0;
        alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
        // Starts, and starts again after running dry, once the queue is full:
        // it then has its whole lead before the next block is due.
        if (state != AL_PLAYING && queued > 0) {
            // Clearing m_playing counts each dry spell once, however many Writes it takes to fill
            // the queue again. Before the first start it is false, so the initial filling is not
            // counted.
            if (m_playing) {
                ++m_underruns;
                m_playing = false;
            }
            if (m_free.empty()) {
                m_playing = true;
                alSourcePlay(m_source);
            }
        }
    }

    bool RealTime() const override { return true; }
    uint32_t Underruns() override { return m_underruns; }

private:
    // Needs a full staging block and at least one free buffer, since it sends all of m_staging and
    // takes the last entry of m_free; the loop in Write ensures both.
    void QueueStaged() {
        const ALuint buffer = m_free.back();
        m_free.pop_back();
        const size_t samples = m_staging.size();
        if (m_alFormat == AL_FORMAT_MONO16 || m_alFormat == AL_FORMAT_STEREO16) {
            m_pcm.resize(samples);
            for (size_t i = 0; i < samples; ++i) {
                // Loud mixes can pass 1.0, which would not fit an int16_t: 1.5 is cut to 1.0 and
                // becomes 32767, and -1.0 becomes -32767.
                const float s = std::clamp(m_staging[i], -1.0f, 1.0f);
                m_pcm[i] = static_cast<int16_t>(s * 32767.0f);
            }
            alBufferData(buffer, m_alFormat, m_pcm.data(), static_cast<ALsizei>(samples * sizeof(int16_t)),
                         m_format.rate);
        } else {
            alBufferData(buffer, m_alFormat, m_staging.data(), static_cast<ALsizei>(samples * sizeof(float)),
                         m_format.rate);
        }
        // alBufferData has copied the samples, so m_staging can take the next block at once.
        alSourceQueueBuffers(m_source, 1, &buffer);
        m_staged = 0;
    }

    OutputFormat m_format;
    ALenum m_alFormat = 0;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    ALuint m_source = 0;
    std::vector<ALuint> m_buffers;
    // The part of m_buffers not on the source's queue; when it is empty, the queue is full.
    std::vector<ALuint> m_free;
    std::vector<float> m_staging;
    std::vector<int16_t> m_pcm;
    // Counted in frames, not samples: multiply by the channels to index m_staging.
    int m_staged = 0;
    bool m_playing = false;  // started: a stop now means it ran dry
    uint32_t m_underruns = 0;
};

class OpenAlDevices : public OutputDevices {
public:
    OpenAlDevices() {
        const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
        std::vector<std::string> names =
            SplitNameList(alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER));
        const ALCchar* def =
            alcGetString(nullptr, all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER : ALC_DEFAULT_DEVICE_SPECIFIER);
        if (def && *def) {
            auto it = std::find(names.begin(), names.end(), std::string(def));
            // Moves the default to the front and keeps the others in order: A, B, C with default C
            // becomes C, A, B.
            if (it != names.end()) std::rotate(names.begin(), it, it + 1);
        }
        // OpenAL lists devices it could not open (ALSA's "default" with no card):
        // only those that open count as drivers.
        for (const std::string& name : names) {
            ALCdevice* device = alcOpenDevice(name.c_str());
            if (!device) continue;
            alcCloseDevice(device);
            DriverInfo info;
            info.name = name;
            // Sound servers add their own buffering: such devices want longer mixer buffers.
            for (const char* server : {"PulseAudio", "Pulse", "JACK", "PipeWire"})
                if (name.find(server) != std::string::npos) info.caps |= kCapsHardwareEmulated;
            info.speakerMode = kSpeakerStereo;
            m_drivers.push_back(info);
        }
    }

    int Count() override { return static_cast<int>(m_drivers.size()); }

    bool Info(int index, DriverInfo* out) override {
        if (index < 0 || index >= Count()) return false;
        *out = m_drivers[static_cast<size_t>(index)];
        return true;
    }

    // Sets `out` only on success. A stream that fails to open is destroyed on return, which
    // releases whatever it had acquired.
    Result Open(int index, const OutputFormat& format, std::unique_ptr<OutputStream>* out) override {
        if (index < 0 || index >= Count()) return kErrInvalidParam;
        if (format.channels < 1 || format.channels > 2) return kErrOutputCreateBuffer;
        auto stream = std::make_unique<OpenAlOutput>();
        const Result r = stream->Open(m_drivers[static_cast<size_t>(index)].name, format);
        if (r != kOk) return r;
        *out = std::move(stream);
        return kOk;
    }

private:
    std::vector<DriverInfo> m_drivers;
};

// Turns elapsed time into a frame count, so sounds advance and end at their normal pace without a
// device.
class NoSoundOutput : public OutputStream {
public:
    explicit NoSoundOutput(int rate) : m_rate(rate) {}

    int FramesWanted() override {
        const auto now = std::chrono::steady_clock::now();
        // The first call has no earlier moment to measure from; it only sets the starting point.
        if (!m_started) {
            m_started = true;
            m_last = now;
            return 0;
        }
        const double seconds = std::chrono::duration<double>(now - m_last).count();
        int frames = static_cast<int>(seconds * m_rate);
        // A long stall (a breakpoint, a slow load) does not make the mixer race to catch up.
        frames = std::min(frames, m_rate / 4);
        // The clock mark stays put while less than one frame is due, so very frequent calls still
        // add up. At 44100 Hz, 10 microseconds is 0.44 of a frame and gives 0; 20 ms gives 882.
        if (frames > 0) m_last = now;
        return frames;
    }

    void Write(const float*, int) override {}

private:
    int m_rate;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_last;
};

}  // namespace

std::unique_ptr<OutputDevices> NewOpenAlOutputDevices() {
    return std::make_unique<OpenAlDevices>();
}

std::unique_ptr<OutputStream> NewNoSoundOutput(int rate) {
    return std::make_unique<NoSoundOutput>(rate);
}

void LoopbackOutput::Request(int frames) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_wanted += frames;
}

int LoopbackOutput::FramesWanted() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_wanted;
}

void LoopbackOutput::Write(const float* frames, int count) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_frames.insert(m_frames.end(), frames, frames + static_cast<size_t>(count) * m_format.channels);
        // Frames requested but not yet written stay wanted; writing more than was asked leaves 0,
        // not a debt against the next Request.
        m_wanted = std::max(0, m_wanted - count);
        m_written += static_cast<size_t>(count);
    }
    // Notifies after the lock is released, so a woken waiter need not block on it again.
    m_wrote.notify_all();
}

// `frames` is a total since the stream was made, which Discard does not lower. To wait for 500
// more, pass FramesWritten() + 500 taken before the request. Returns at once if the total is
// already reached.
bool LoopbackOutput::WaitWritten(size_t frames, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_wrote.wait_for(hold, timeout, [&] { return m_written >= frames; });
}

size_t LoopbackOutput::FramesWritten() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_written;
}

void LoopbackOutput::Discard() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_frames.clear();
}

// Returns a copy made under the lock, because a later Write may move the stored frames.
std::vector<float> LoopbackOutput::Written() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_frames;
}

LoopbackDevices::LoopbackDevices() : m_drivers{DriverInfo{"Loopback", kCapsNone, kSpeakerStereo}} {}

bool LoopbackDevices::Info(int index, DriverInfo* out) {
    if (index < 0 || index >= Count()) return false;
    *out = m_drivers[static_cast<size_t>(index)];
    return true;
}

Result LoopbackDevices::Open(int index, const OutputFormat& format, std::unique_ptr<OutputStream>* out) {
    // Recorded before the index check, so refused requests show up in m_opened too.
    m_opened.push_back(format);
    if (index < 0 || index >= Count()) return kErrInvalidParam;
    auto stream = std::make_unique<LoopbackOutput>(format, m_realTime);
    // Taken before the move: ownership passes to the caller, and this plain pointer goes on naming
    // the same object without keeping it alive.
    m_output = stream.get();
    *out = std::move(stream);
    return kOk;
}

}  // namespace audio
}  // namespace velm
