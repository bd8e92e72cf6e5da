/*
 * Runs the mixer: an OpenAL loopback device renders the voices into a float buffer, and Mix copies
 * that into the wave ring and writes it to an output stream. Init builds the output, device,
 * context and voices, and Close takes them down again. Mixing happens inside Update or, when the
 * output runs in real time and contexts can be set per thread, in MixerLoop on a thread of its
 * own. m_lock keeps that thread apart from the caller's work on voices, wave data and output, and
 * UseMixer makes the context current before OpenAL calls. Channel handles carry a serial, a voice
 * index and a generation, so a stale one resolves to nothing.
 */
#include "audio/audio_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/audio_al.h"
#include "audio/audio_decoder.h"

namespace velm {
namespace audio {

namespace detail {

const LoopbackApi& Loopback() {
    // A function-local static is initialised once even when threads race for it, so the mixer
    // thread and the caller may both ask.
    static const LoopbackApi api = [] {
        LoopbackApi a;
        // Without the extension the pointers are not looked up; Init tests Available() before it
        // uses them.
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return a;
        a.openDevice =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        a.isRenderFormatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        a.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return a;
    }();
    return api;
}

namespace {

struct ThreadContextApi {
    PFNALCSETTHREADCONTEXTPROC set = nullptr;
    PFNALCGETTHREADCONTEXTPROC get = nullptr;
};

const ThreadContextApi& ThreadContextCalls() {
    static const ThreadContextApi api = [] {
        ThreadContextApi a;
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") != ALC_TRUE) return a;
        a.set = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
        a.get = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
        // UseContext needs both calls, reading with one before setting with the other. Dropping
        // both when one is missing lets other code test `set` alone.
        if (!a.set || !a.get) a = ThreadContextApi{};
        return a;
    }();
    return api;
}

}  // namespace

bool ThreadContexts() {
    return ThreadContextCalls().set != nullptr;
}

void UseContext(ALCcontext* context) {
    const ThreadContextApi& api = ThreadContextCalls();
    if (api.set) {
        // The thread's own context is switched, which leaves the process-wide one as it was. The
        // comparison skips needless switches, since this runs before many OpenAL calls.
        if (api.get() != context) api.set(context);
        return;
    }
    // Without per-thread contexts there is one current context for the whole process, which is why
    // Init then starts no mixer thread.
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
}

void DestroyContext(ALCcontext* context) {
    if (!context) return;
    const ThreadContextApi& api = ThreadContextCalls();
    // A context should not be destroyed while it is current, so it is taken out of both the
    // thread's slot and the process-wide one first.
    if (api.set && api.get() == context) api.set(nullptr);
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}

}  // namespace detail

namespace {

constexpr int kMaxVoices = 1024;
// The mixer renders at most this many frames between stream refills, so a
// stream's queue (many blocks of 1024 frames) never runs dry inside one. The
// mixer thread also lets go of the lock between chunks.
constexpr int kMixChunk = 1024;
// With the mixer thread the wave data must survive the frames mixed between
// an Update and the reads that follow it, a slow frame included.
constexpr size_t kThreadWaveRing = 4 * System::kWaveDataFrames;

// Live systems by serial number: a channel handle names its system by serial,
// so a handle that outlives its system finds nothing instead of a freed object.
std::vector<std::pair<uint32_t, System*>>& Registry() {
    static std::vector<std::pair<uint32_t, System*>> systems;
    return systems;
}

// Starts at 1 because FromSerial treats 0 as no system.
uint32_t g_nextSerial = 1;

int SpeakerChannels(SpeakerMode mode) {
    switch (mode) {
    case kSpeakerMono: return 1;
    case kSpeakerStereo: return 2;
    case kSpeakerQuad: return 4;
    case kSpeakerSurround: return 5;
    case kSpeaker5Point1: return 6;
    case kSpeaker7Point1: return 8;
    case kSpeakerRaw: break;
    }
    // Raw has no layout of its own, so Init refuses it unless SetSoftwareFormat has given a
    // channel count.
    return 0;
}

void CopyName(const std::string& text, char* name, int nameLength) {
    if (!name || nameLength <= 0) return;
    // One byte is kept for the terminator: \"Speakers\" into a 5-byte buffer gives \"Spea\".
    const size_t n = std::min(text.size(), static_cast<size_t>(nameLength - 1));
    std::memcpy(name, text.data(), n);
    name[n] = '\0';
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

System::System() = default;
System::~System() = default;

Result System::Create(System** out, Backends backends) {
    if (!out) return kErrInvalidParam;
    System* s = new System();
    s->m_serial = g_nextSerial++;
    // Either back end can be passed in by itself; the one left out becomes the OpenAL
    // implementation.
    s->m_outputDevices = backends.output ? std::move(backends.output) : NewOpenAlOutputDevices();
    s->m_captureDevices = backends.capture ? std::move(backends.capture) : NewOpenAlCaptureDevices();
    Registry().emplace_back(s->m_serial, s);
    *out = s;
    return kOk;
}

Result System::Release() {
    // Has to come first: it joins the mixer thread, which runs on this object. Sounds are cut
    // loose there but not deleted, as their owners still release them.
    Close();
    auto& systems = Registry();
    systems.erase(std::remove_if(systems.begin(), systems.end(), [this](const auto& e) { return e.second == this; }),
                  systems.end());
    delete this;
    return kOk;
}

System* System::FromSerial(uint32_t serial) {
    if (serial == 0) return nullptr;
    for (const auto& e : Registry())
        if (e.first == serial) return e.second;
    return nullptr;
}

void System::UseMixer() {
    detail::UseContext(m_context);
}

// ------------------------------------------------------------------ set-up

Result System::GetVersion(uint32_t* version) {
    if (!version) return kErrInvalidParam;
    *version = kVersion;
    return kOk;
}

Result System::GetHardwareChannels(int* channels) {
    // Voices are mixed in software by the loopback device, so the hardware count is 0.
    if (!channels) return kErrInvalidParam;
    *channels = 0;
    return kOk;
}

Result System::GetNumDrivers(int* count) {
    if (!count) return kErrInvalidParam;
    *count = m_outputDevices->Count();
    return kOk;
}

Result System::GetDriverInfo(int driver, char* name, int nameLength) {
    DriverInfo info;
    if (!m_outputDevices->Info(driver, &info)) return kErrInvalidParam;
    CopyName(info.name, name, nameLength);
    return kOk;
}

Result System::GetDriverCaps(int driver, uint32_t* caps, SpeakerMode* speakerMode) {
    DriverInfo info;
    if (!m_outputDevices->Info(driver, &info)) return kErrInvalidParam;
    if (caps) *caps = info.caps;
    if (speakerMode) *speakerMode = info.speakerMode;
    return kOk;
}

Result System::SetOutput(OutputType output) {
    // Init reads this setting once, so a later change is refused rather than silently ignored; the
    // other setters do the same.
    if (m_initialised) return kErrInitialized;
    if (output != kOutputAutoDetect && output != kOutputNoSound) return kErrInvalidParam;
    m_outputType = output;
    return kOk;
}

Result System::GetOutput(OutputType* output) {
    if (!output) return kErrInvalidParam;
    *output = m_outputType;
    return kOk;
}

Result System::SetSpeakerMode(SpeakerMode mode) {
    if (m_initialised) return kErrInitialized;
    if (mode < kSpeakerRaw || mode > kSpeaker7Point1) return kErrInvalidParam;
    m_speakerMode = mode;
    return kOk;
}

Result System::GetSpeakerMode(SpeakerMode* mode) {
    if (!mode) return kErrInvalidParam;
    *mode = m_speakerMode;
    return kOk;
}

Result System::SetDSPBufferSize(uint32_t length, int numBuffers) {
    if (m_initialised) return kErrInitialized;
    if (length < 64 || length > 65536 || numBuffers < 2 || numBuffers > 64) return kErrInvalidParam;
    // Besides shaping the output's queue, the block length sets how often the mixer thread wakes.
    m_dspLength = length;
    m_dspBuffers = numBuffers;
    return kOk;
}

Result System::GetDSPBufferSize(uint32_t* length, int* numBuffers) {
    if (length) *length = m_dspLength;
    if (numBuffers) *numBuffers = m_dspBuffers;
    return kOk;
}

Result System::SetSoftwareFormat(int rate, SoundFormat format, int numOutputChannels, int maxInputChannels,
                                 Resampler resampler) {
    if (m_initialised) return kErrInitialized;
    // Zero has a meaning in both counts: no output channels means take the number from the speaker
    // mode, and no input channels means CreateSound sets no limit.
    if (rate < 8000 || rate > 192000 || numOutputChannels < 0 || numOutputChannels > 8 || maxInputChannels < 0 ||
        resampler < kResamplerNoInterp || resampler > kResamplerCubic)
        return kErrInvalidParam;
    if (format != kFormatPcm16 && format != kFormatPcmFloat) return kErrFormat;
    m_rate = rate;
    m_deviceFormat = format;
    m_outputChannels = numOutputChannels;
    m_maxInputChannels = maxInputChannels;
    m_resampler = resampler;
    return kOk;
}

Result System::GetSoftwareFormat(int* rate, SoundFormat* format, int* numOutputChannels, int* maxInputChannels,
                                 Resampler* resampler, int* bits) {
    if (rate) *rate = m_rate;
    if (format) *format = m_deviceFormat;
    // Before Init this is the count Init would try to use, afterwards the one actually mixed.
    if (numOutputChannels)
        *numOutputChannels =
            m_initialised ? m_mixChannels : (m_outputChannels ? m_outputChannels : SpeakerChannels(m_speakerMode));
    if (maxInputChannels) *maxInputChannels = m_maxInputChannels;
    if (resampler) *resampler = m_resampler;
    if (bits) *bits = FormatBits(m_deviceFormat);
    return kOk;
}

// ------------------------------------------------------------ init, close

Result System::Init(int maxChannels, uint32_t flags) {
    if (m_initialised) return kErrInitialized;
    if (maxChannels < 1 || maxChannels > kMaxVoices) return kErrInvalidParam;
    const int channels = m_outputChannels ? m_outputChannels : SpeakerChannels(m_speakerMode);
    // The mixer lays sounds out for one or two speakers only.
    if (channels != 1 && channels != 2) return kErrOutputCreateBuffer;
    const detail::LoopbackApi& loopback = detail::Loopback();
    if (!loopback.Available()) return kErrOutputInit;

    OutputFormat format;
    format.rate = m_rate;
    format.channels = channels;
    format.sampleFormat = m_deviceFormat;
    format.speakerMode = m_speakerMode;
    format.blockFrames = static_cast<int>(m_dspLength);
    format.numBlocks = m_dspBuffers;
    std::unique_ptr<OutputStream> output;
    // Both branches end in an OutputStream, so the mixing below is the same with or without a real
    // device.
    if (m_outputType == kOutputNoSound) {
        output = NewNoSoundOutput(m_rate);
    } else {
        if (m_outputDevices->Count() == 0) return kErrOutputInit;
        // Driver 0 is the one opened. The output comes before the loopback device, so these early
        // returns leave nothing to close by hand.
        const Result opened = m_outputDevices->Open(0, format, &output);
        if (opened != kOk) return opened;
        if (!output) return kErrOutputInit;
    }

    // A loopback device plays nothing itself; it renders frames into memory when Mix asks for
    // them.
    ALCdevice* device = loopback.openDevice(nullptr);
    if (!device) return kErrOutputInit;
    const ALCint layout = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    if (!loopback.isRenderFormatSupported(device, m_rate, layout, ALC_FLOAT_SOFT)) {
        // The device is a raw handle, so a failing exit from here on has to close it explicitly.
        alcCloseDevice(device);
        return kErrFormat;
    }
    // No HRTF and no limiter: the mix is the plain sum of the voices' gains,
    // which is what the wave data, the recorder and the tests read.
    // clang-format off
    const ALCint attrs[] = {
        ALC_FORMAT_CHANNELS_SOFT, layout,
        ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        ALC_FREQUENCY, m_rate,
        ALC_HRTF_SOFT, ALC_FALSE,
        ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
        ALC_MONO_SOURCES, 2 * maxChannels,
        0};
    // clang-format on
    ALCcontext* context = alcCreateContext(device, attrs);
    if (!context) {
        alcCloseDevice(device);
        return kErrOutputInit;
    }
    m_device = device;
    m_context = context;
    // Reads m_context, so the members above have to be set first.
    UseMixer();
    alGetError();
    // With distance attenuation off, the source positions set below steer sound left or right
    // without changing its loudness.
    alDistanceModel(AL_NONE);

    ALint resamplerIndex = -1;
    if (alIsExtensionPresent("AL_SOFT_source_resampler")) {
        auto getStringi = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
        const char* wanted = m_resampler == kResamplerNoInterp ? "Nearest"
                             : m_resampler == kResamplerCubic  ? "Cubic"
                                                               : "Linear";
        const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
        // Matched by substring, since the library's names can be longer than the word looked for.
        // The last match wins; with none the index stays -1 and the sources keep the default
        // resampler.
        for (ALint i = 0; getStringi && i < count; ++i) {
            const ALchar* name = getStringi(AL_RESAMPLER_NAME_SOFT, i);
            if (name && std::strstr(name, wanted)) resamplerIndex = i;
        }
    }

    m_voices.resize(static_cast<size_t>(maxChannels));
    for (Voice& v : m_voices) {
        // A voice owns two mono sources, one per channel of a stereo sound, hence the 2 *
        // maxChannels sources asked of the context.
        alGenSources(2, v.sources);
        // One call fills the whole two-dimensional array from its first element; Close deletes it
        // the same way.
        alGenBuffers(Voice::kStreamBlocks * 2, &v.streamBuffers[0][0]);
        for (int c = 0; c < 2; ++c) {
            const ALuint s = v.sources[c];
            alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
            // Stereo: one source hard left, one hard right; mono: both in the middle.
            const float x = channels == 1 ? 0.0f : (c == 0 ? -1.0f : 1.0f);
            alSource3f(s, AL_POSITION, x, 0.0f, channels == 1 ? -1.0f : 0.0f);
            if (resamplerIndex >= 0) alSourcei(s, AL_SOURCE_RESAMPLER_SOFT, resamplerIndex);
        }
        v.Free();
    }
    if (alGetError() != AL_NO_ERROR) {
        m_initialised = true;  // so that Close tears down what was made
        m_mixChannels = channels;
        // Close clears m_initialised again, so Init can be retried. m_output has not been set yet;
        // the local `output` is destroyed on return.
        Close();
        return kErrMemory;
    }

    // Without per-thread contexts the mixer thread's switching would change the current context
    // under the caller, so mixing then stays in Update.
    const bool threaded = output->RealTime() && !(flags & kInitMixInUpdate) && detail::ThreadContexts();
    m_mixChannels = channels;
    m_mixBuffer.assign(static_cast<size_t>(kMixChunk * channels), 0.0f);
    m_waveRing = threaded ? kThreadWaveRing : static_cast<size_t>(kWaveDataFrames);
    m_wave.assign(m_waveRing * static_cast<size_t>(channels), 0.0f);
    m_waveFrames = 0;
    m_waveShown = 0;
    m_dspSeconds = 0.0;
    m_output = std::move(output);
    // The first Update has no earlier one to measure from, so it leaves the usage figures at zero.
    m_updatedOnce = false;
    std::fill(std::begin(m_cpu), std::end(m_cpu), 0.0f);
    m_initialised = true;
    // Started last, because the thread at once reads the output, buffers and counters set above.
    if (threaded) {
        m_stopMixer = false;
        m_mixer = std::thread([this] { MixerLoop(); });
    }
    return kOk;
}

void System::MixerLoop() {
    // Wake twice per output block: the queue holds a block more than the
    // lead, so a block played is replaced before the lead runs short.
    const double blockSeconds = static_cast<double>(m_dspLength) / static_cast<double>(m_rate);
    // Half a block, held between 1 and 20 ms: 1024 frames at 48000 Hz last 21.3 ms and give about
    // 10.7 ms, while 65536 frames at 8000 Hz would give 4 s and are cut to 20 ms.
    const auto period = std::chrono::microseconds(std::clamp(static_cast<long>(blockSeconds * 1e6 / 2), 1000L, 20000L));
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_stopMixer) {
        const int wanted = m_output->FramesWanted();
        if (wanted > 0) {
            // A large request is served one chunk per turn of the loop, and FramesWanted is asked
            // again before the next.
            Mix(std::min(wanted, kMixChunk));
            // The caller's calls get their turn between chunks.
            hold.unlock();
            std::this_thread::yield();
            hold.lock();
            continue;
        }
        // The wait gives up the lock while it sleeps. It ends at the timeout to look at the output
        // again, or early when StopMixer sets the flag; testing the flag also absorbs spurious
        // wake-ups.
        m_mixerWake.wait_for(hold, period, [this] { return m_stopMixer; });
    }
    hold.unlock();
    // Let go of this thread's current context, so it can be destroyed.
    detail::UseContext(nullptr);
}

void System::StopMixer() {
    // Without a mixer thread there is nothing to join, so Close can call this in both modes.
    if (!m_mixer.joinable()) return;
    {
        // Setting the flag under the lock stops it from slipping in between the thread's test and
        // its wait. The lock is released before the join, as the thread needs it to leave its
        // loop.
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopMixer = true;
    }
    m_mixerWake.notify_all();
    m_mixer.join();
}

Result System::Close() {
    if (!m_initialised) return kOk;
    // Comes before the lock below: StopMixer takes the same non-recursive mutex, and joining while
    // holding it would leave the thread waiting for good.
    StopMixer();
    std::lock_guard<std::mutex> hold(m_lock);
    UseMixer();
    m_recordings.clear();
    // Voices go before the sounds' buffers, because OpenAL refuses to delete a buffer that a
    // source still uses.
    for (Voice& v : m_voices) {
        if (v.active) v.Free();
        alDeleteSources(2, v.sources);
        alDeleteBuffers(Voice::kStreamBlocks * 2, &v.streamBuffers[0][0]);
    }
    m_voices.clear();
    for (Sound* s : m_sounds) {
        s->FreeBuffers();
        // The sound itself lives on with its owner; the null pointer is what tells it that the
        // system is gone.
        s->m_system = nullptr;
    }
    m_sounds.clear();
    m_output.reset();
    // The context has to go before its device, which cannot be closed while it still has one.
    detail::DestroyContext(m_context);
    alcCloseDevice(m_device);
    m_context = nullptr;
    m_device = nullptr;
    m_mixChannels = 0;
    m_initialised = false;
    return kOk;
}

// ------------------------------------------------------------------ update

Result System::Update() {
    if (!m_initialised) return kErrUninitialized;
    // Taken before the lock, so time spent waiting for the mixer thread counts as part of Update.
    const auto start = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> hold(m_lock);
    const bool threaded = MixesOnThread();
    UseMixer();
    // Brings captured audio into the user sounds before the mixing below.
    PumpRecordings();
    for (Voice& v : m_voices)
        if (v.active && v.Finished()) FreeVoice(v);
    // The mixer thread adds up its own mixing time between Updates.
    if (!threaded) {
        m_dspSeconds = 0.0;
        Mix(m_output->FramesWanted());
    }
    const double dspSeconds = m_dspSeconds;
    if (threaded) m_dspSeconds = 0.0;
    // Marks the point GetWaveData reads back from when a mixer thread runs, so reads between two
    // Updates normally see the same block.
    m_waveShown = m_waveFrames;
    double streamSeconds = 0.0;
    for (Voice& v : m_voices) {
        streamSeconds += v.streamSeconds;
        v.streamSeconds = 0.0;
    }
    const auto end = std::chrono::steady_clock::now();
    if (m_updatedOnce) {
        // Measured from the end of one Update to the end of the next: 2 ms of mixing in a 20 ms
        // interval is 10 percent. A zero interval keeps the previous figures.
        const double interval = Seconds(m_lastUpdate, end);
        if (interval > 0.0) {
            const double busy = Seconds(start, end);
            m_cpu[0] = static_cast<float>(100.0 * dspSeconds / interval);
            m_cpu[1] = static_cast<float>(100.0 * streamSeconds / interval);
            if (threaded) {
                // Update itself no longer mixes: the total adds the thread's share.
                m_cpu[2] = static_cast<float>(100.0 * busy / interval);
                m_cpu[3] = static_cast<float>(100.0 * (busy + dspSeconds + streamSeconds) / interval);
            } else {
                // Here `busy` includes the mixing and stream reading, so both are taken out for
                // the update share; the max keeps timer jitter from making it negative.
                m_cpu[2] = static_cast<float>(100.0 * std::max(0.0, busy - dspSeconds - streamSeconds) / interval);
                m_cpu[3] = static_cast<float>(100.0 * busy / interval);
            }
        }
    }
    m_lastUpdate = end;
    m_updatedOnce = true;
    return kOk;
}

Result System::GetOutputUnderruns(uint32_t* underruns) {
    if (!underruns) return kErrInvalidParam;
    *underruns = 0;
    if (!m_initialised) return kErrUninitialized;
    // The mixer thread writes to the output under this lock, so its counter is read under it too.
    std::lock_guard<std::mutex> hold(m_lock);
    *underruns = m_output->Underruns();
    return kOk;
}

// Expects m_lock to be held, as both Update and MixerLoop do. Any number of frames may be asked
// for; zero or fewer does nothing.
void System::Mix(int frames) {
    const detail::LoopbackApi& loopback = detail::Loopback();
    const size_t channels = static_cast<size_t>(m_mixChannels);
    while (frames > 0) {
        // m_mixBuffer holds one chunk, so 2500 frames are rendered as 1024, 1024 and 452.
        const int n = std::min(frames, kMixChunk);
        UseMixer();
        // Streams are topped up before rendering, so their queues cover the chunk about to be
        // consumed.
        for (Voice& v : m_voices)
            if (v.active && v.stream) v.Refill();
        const auto start = std::chrono::steady_clock::now();
        // Playback moves on by the frames rendered here, not by the clock, so just this call is
        // timed as mixing.
        loopback.renderSamples(m_device, m_mixBuffer.data(), n);
        m_dspSeconds += Seconds(start, std::chrono::steady_clock::now());
        for (int i = 0; i < n; ++i) {
            // m_waveFrames counts the frames mixed since Init and is not wrapped itself; the
            // remainder picks the slot. In a ring of 1000 frames, frame 2005 lands in slot 5.
            const size_t slot = static_cast<size_t>((m_waveFrames + static_cast<uint64_t>(i)) % m_waveRing);
            std::copy_n(&m_mixBuffer[static_cast<size_t>(i) * channels], channels, &m_wave[slot * channels]);
        }
        m_waveFrames += static_cast<uint64_t>(n);
        m_output->Write(m_mixBuffer.data(), n);
        frames -= n;
    }
}

// ------------------------------------------------------- sounds, channels

Result System::CreateSound(const char* path, uint32_t mode, const SoundInfo* info, Sound** sound, std::string* why) {
    if (!sound) return kErrInvalidParam;
    *sound = nullptr;
    if (!m_initialised) return kErrUninitialized;
    Sound* s = new Sound();
    // The sound joins m_sounds only on success, so a failed one can simply be deleted below.
    s->m_system = this;
    Result r;
    std::string cause;
    // Files are decoded without the lock: the mixer thread plays on meanwhile.
    if (mode & kModeOpenUser) {
        // Two channels is the limit because a sound has room for two OpenAL buffers and a voice
        // for two sources.
        if (!info || info->numChannels < 1 || info->numChannels > 2 || info->defaultFrequency < 1 ||
            info->format < kFormatPcm8 || info->format > kFormatPcmFloat)
            r = kErrInvalidParam;
        else
            r = s->MakeUser(*info, mode);
    } else if (!path) {
        r = kErrInvalidParam;
        cause = "no path";
    } else {
        r = s->LoadFile(path, mode, &cause);
        // A limit of 0 means none was set.
        if (r == kOk && m_maxInputChannels > 0 && s->m_channels > m_maxInputChannels) {
            r = kErrFormat;
            cause = std::to_string(s->m_channels) + " channels, more than the mixer takes (" +
                    std::to_string(m_maxInputChannels) + ")";
        }
    }
    std::lock_guard<std::mutex> hold(m_lock);
    UseMixer();
    // Streams have no PCM to upload, and a user sound is still silent, so its upload waits until
    // it has been filled.
    if (r == kOk && !(mode & kModeOpenUser) && !s->IsStream()) {
        r = s->Upload();
        if (r != kOk) cause = ResultText(r);
    }
    if (r != kOk) {
        // Needed when Upload made the buffers but could not fill them; the context is already
        // current from above.
        s->FreeBuffers();
        delete s;
        if (why) *why = cause.empty() ? ResultText(r) : cause;
        return r;
    }
    m_sounds.push_back(s);
    *sound = s;
    return kOk;
}

Result System::PlaySound(Sound* sound, bool paused, Channel* channel) {
    // Cleared before the checks, so a failed call leaves an empty handle rather than the previous
    // one.
    if (channel) *channel = Channel();
    if (!sound) return kErrInvalidParam;
    if (!m_initialised) return kErrUninitialized;
    // A sound's buffers belong to its own system's context, so another system cannot play it.
    if (sound->m_system != this) return kErrInvalidParam;
    std::lock_guard<std::mutex> hold(m_lock);
    UseMixer();
    Voice* voice = nullptr;
    for (Voice& v : m_voices) {
        // Voices that have run out are reclaimed as the search passes them, so the slot can be
        // taken at once.
        if (v.active && v.Finished()) FreeVoice(v);
        if (!v.active) {
            voice = &v;
            break;
        }
    }
    // Init insists on at least one voice, so the minimum below exists.
    if (!voice) {
        // Every voice is busy: the one that started first gives way.
        voice = &*std::min_element(m_voices.begin(), m_voices.end(),
                                   [](const Voice& a, const Voice& b) { return a.order < b.order; });
        FreeVoice(*voice);
    }
    const Result started = voice->Start(sound);
    if (started != kOk) {
        // Start may have failed halfway; Free puts the voice back to idle, and `active` has not
        // been set yet.
        voice->Free();
        return started;
    }
    voice->active = true;
    // The count rises with each successful play, so the smallest order belongs to the voice that
    // started first.
    voice->order = ++m_playCount;
    voice->ApplyGains(m_mixChannels);
    // A paused voice is already active: it holds its slot and counts as playing without having
    // been started.
    if (paused)
        voice->paused = true;
    else
        voice->Play();
    // The index names the slot and the generation this particular use of it, which Resolve
    // compares later.
    if (channel) *channel = Channel(m_serial, static_cast<uint32_t>(voice - m_voices.data()), voice->generation);
    return kOk;
}

Voice* System::Resolve(const Channel& channel) {
    if (!m_initialised || channel.m_index >= m_voices.size()) return nullptr;
    Voice& v = m_voices[channel.m_index];
    // The slot may have been handed to another sound since; the differing generation then makes
    // the old handle resolve to nothing.
    if (!v.active || v.generation != channel.m_generation) return nullptr;
    UseMixer();
    // Looking up a channel whose sound has ended frees its voice, so the pointer returned refers
    // to one still in use. It is only good until the voice is next freed.
    if (v.Finished()) {
        FreeVoice(v);
        return nullptr;
    }
    return &v;
}

void System::FreeVoice(Voice& voice) {
    UseMixer();
    voice.Free();
}

void System::ForgetSound(Sound* sound) {
    if (m_initialised) {
        // The lock keeps the mixer thread from refilling or rendering a voice while its sound is
        // being taken away.
        std::lock_guard<std::mutex> hold(m_lock);
        UseMixer();
        for (Voice& v : m_voices)
            if (v.active && v.sound == sound) v.Free();
        m_recordings.erase(std::remove_if(m_recordings.begin(), m_recordings.end(),
                                          [sound](const Recording& r) { return r.sound == sound; }),
                           m_recordings.end());
        // Only after the voices have let go, since OpenAL will not delete a buffer in use.
        sound->FreeBuffers();
    }
    m_sounds.erase(std::remove(m_sounds.begin(), m_sounds.end(), sound), m_sounds.end());
    sound->m_system = nullptr;
}

// ------------------------------------------------------------------ figures

Result System::GetChannelsPlaying(int* channels) {
    if (!channels) return kErrInvalidParam;
    *channels = 0;
    // A closed system is not an error here: it has zero channels playing.
    if (!m_initialised) return kOk;
    std::lock_guard<std::mutex> hold(m_lock);
    UseMixer();
    for (Voice& v : m_voices) {
        // Reclaimed first, so a voice that has just run out is not counted.
        if (v.active && v.Finished()) FreeVoice(v);
        if (v.active) ++*channels;
    }
    return kOk;
}

Result System::GetCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total) {
    // Update writes these figures under the same lock, so the set read here comes from a single
    // Update.
    std::lock_guard<std::mutex> hold(m_lock);
    if (dsp) *dsp = m_cpu[0];
    if (stream) *stream = m_cpu[1];
    // No geometry is processed, so its share is zero.
    if (geometry) *geometry = 0.0f;
    if (update) *update = m_cpu[2];
    if (total) *total = m_cpu[3];
    return kOk;
}

Result System::GetMemoryInfo(uint32_t* memoryUsed) {
    if (!memoryUsed) return kErrInvalidParam;
    std::lock_guard<std::mutex> hold(m_lock);
    // An estimate from capacities rather than sizes, since the capacity is what has been
    // allocated.
    uint64_t bytes = sizeof(System) + m_voices.capacity() * sizeof(Voice) +
                     (m_mixBuffer.capacity() + m_wave.capacity() + m_scratch.capacity()) * sizeof(float);
    // Streams add little here, having no PCM of their own; their decoded blocks are counted per
    // active voice further down.
    for (const Sound* s : m_sounds) {
        bytes += sizeof(Sound) + s->m_data.capacity();
        // The mixer keeps a 16-bit copy of each channel of an uploaded sound.
        if (s->m_buffers[0]) bytes += static_cast<uint64_t>(s->m_frames) * static_cast<uint64_t>(s->m_channels) * 2u;
    }
    for (const Voice& v : m_voices) {
        if (!v.active || !v.stream) continue;
        for (const auto& pcm : v.blockPcm) bytes += pcm.capacity() * sizeof(int16_t) * 2u;  // ours and the mixer's
    }
    *memoryUsed = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
    return kOk;
}

Result System::GetWaveData(float* out, int count, int channel) {
    if (!out || count < 1 || count > kWaveDataFrames) return kErrInvalidParam;
    if (!m_initialised) return kErrUninitialized;
    // Checked after m_initialised, because the mixed channel count is 0 until Init has run.
    if (channel < 0 || channel >= m_mixChannels) return kErrInvalidParam;
    std::lock_guard<std::mutex> hold(m_lock);
    const size_t channels = static_cast<size_t>(m_mixChannels);
    // The mix as it stood at the last Update, unless the mixer thread has
    // since run so far ahead that the ring no longer holds it.
    uint64_t newest = m_waveFrames;
    // With a ring of 4096, count 1024, 10000 frames mixed and 5000 at the last Update, the block
    // would be overwritten. 10000 - 3072 = 6928 is used instead, whose first frame, 5904, is the
    // oldest still held.
    if (MixesOnThread())
        newest = std::max(m_waveShown, m_waveFrames - std::min<uint64_t>(m_waveFrames, m_waveRing - count));
    for (int i = 0; i < count; ++i) {
        const uint64_t back = static_cast<uint64_t>(count - i);  // frames before the newest one, plus one
        // Asking for more than has been mixed pads the front with silence: 512 values after 200
        // frames start with 312 zeros. The test also keeps the unsigned subtraction below from
        // wrapping.
        if (back > newest) {
            out[i] = 0.0f;
            continue;
        }
        const size_t slot = static_cast<size_t>((newest - back) % m_waveRing);
        out[i] = m_wave[slot * channels + static_cast<size_t>(channel)];
    }
    return kOk;
}

// --------------------------------------------------------------- recording

Result System::GetRecordNumDrivers(int* count) {
    if (!count) return kErrInvalidParam;
    *count = m_captureDevices->Count();
    return kOk;
}

Result System::GetRecordDriverInfo(int driver, char* name, int nameLength) {
    std::string text;
    if (!m_captureDevices->Name(driver, &text)) return kErrInvalidParam;
    CopyName(text, name, nameLength);
    return kOk;
}

System::Recording* System::FindRecording(int driver) {
    for (Recording& r : m_recordings)
        if (r.driver == driver) return &r;
    return nullptr;
}

Result System::RecordStart(int driver, Sound* sound, bool loop) {
    if (!sound) return kErrInvalidParam;
    if (!m_initialised) return kErrUninitialized;
    if (sound->m_system != this) return kErrInvalidParam;
    // The capture stream writes 16-bit samples straight into m_data, so the sound must be a user
    // buffer in that very format.
    if (sound->m_type != kTypeUser || sound->m_format != kFormatPcm16) return kErrFormat;
    if (driver < 0 || driver >= m_captureDevices->Count()) return kErrInvalidParam;
    // A driver has one recording at a time, so an earlier one is ended first. Its result is
    // ignored, as having none running is fine.
    RecordStop(driver);
    std::unique_ptr<CaptureStream> stream;
    const Result opened = m_captureDevices->Open(driver, sound->m_rate, sound->m_channels, &stream);
    if (opened != kOk) return opened;
    if (!stream) return kErrRecord;
    m_recordings.push_back(Recording{driver, sound, std::move(stream), 0u, loop});
    return kOk;
}

Result System::RecordStop(int driver) {
    const size_t before = m_recordings.size();
    // Erasing the entry also destroys its capture stream, which the Recording owns.
    m_recordings.erase(std::remove_if(m_recordings.begin(), m_recordings.end(),
                                      [driver](const Recording& r) { return r.driver == driver; }),
                       m_recordings.end());
    // The list shrinks only if the driver had a recording, which tells the two results apart.
    return m_recordings.size() < before ? kOk : kErrRecordNotRunning;
}

Result System::GetRecordPosition(int driver, uint32_t* position) {
    if (!position) return kErrInvalidParam;
    *position = 0;
    // Fetches what has been captured so far, so the position is up to date. This can also end a
    // full recording, which then reports kErrRecordNotRunning.
    PumpRecordings();
    const Recording* r = FindRecording(driver);
    if (!r) return kErrRecordNotRunning;
    *position = r->position;
    return kOk;
}

Result System::IsRecording(int driver, bool* recording) {
    if (!recording) return kErrInvalidParam;
    // A recording that does not loop ends inside this call once its sound is full, so the list is
    // looked up afterwards.
    PumpRecordings();
    *recording = FindRecording(driver) != nullptr;
    return kOk;
}

void System::PumpRecordings() {
    // No increment here: erasing an entry moves the next one into slot i, so i advances only when
    // the entry stays.
    for (size_t i = 0; i < m_recordings.size();) {
        Recording& r = m_recordings[i];
        Sound* s = r.sound;
        const uint32_t frames = static_cast<uint32_t>(s->m_frames);
        const size_t frameBytes = s->BytesPerFrame();
        bool ended = false;
        int available = r.stream->Available();
        while (available > 0) {
            // Reads stop at the end of the sound. With 1000 frames, position 900 and 300
            // available, 100 are read; a looping recording then goes on with 200 from the start.
            // The position stays below `frames` between passes, so the subtraction does not wrap.
            const int n = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(available), frames - r.position));
            const int got = r.stream->Read(reinterpret_cast<int16_t*>(s->m_data.data() + r.position * frameBytes), n);
            // A read that brings nothing ends this round, or the loop would spin on the same
            // count.
            if (got <= 0) break;
            // The sound's OpenAL copy is now out of date, and the flag makes the next Upload
            // convert it again.
            s->m_dirty = true;
            available -= got;
            r.position += static_cast<uint32_t>(got);
            if (r.position >= frames) {
                if (!r.loop) {
                    ended = true;
                    break;
                }
                r.position = 0;
            }
        }
        if (ended)
            m_recordings.erase(m_recordings.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

}  // namespace audio
}  // namespace velm
