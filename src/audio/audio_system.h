#pragma once
// The audio layer's system object: chooses and opens the output, owns the
// mixer (an OpenAL Soft loopback device, so the mix itself can be read
// back), creates sounds, plays them on channels, records from capture
// devices and reports its figures.
//
// Who mixes depends on the output. A real-time output (a playback device)
// is fed by a mixer thread of the system's own, which keeps it a little
// ahead (kMixAheadSeconds) and refills streams, so a slow frame of the
// caller does not starve it; Update then only refreshes channel state and
// figures. The no-sound and loopback outputs, and any output with
// kInitMixInUpdate, are mixed deterministically by Update on the caller's
// thread. Either way the calls are made from one thread, the caller's; the
// voices they share with the mixer thread sit behind one short lock.
//
// Set-up order: Create, the Set* calls, Init. Close ends it (sounds still
// held then answer kErrUninitialized); Release closes and frees it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_capture.h"
#include "audio/audio_channel.h"
#include "audio/audio_output.h"
#include "audio/audio_sound.h"
#include "audio/audio_types.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace velm {
namespace audio {

// The devices a system plays to and records from; empty members mean the
// machine's own through OpenAL.
struct Backends {
    std::unique_ptr<OutputDevices> output;
    std::unique_ptr<CaptureDevices> capture;
};

class System {
public:
    static Result Create(System** out, Backends backends = {});
    Result Release();

    Result GetVersion(uint32_t* version);
    // Voices mixed by hardware: none, the mixer is software.
    Result GetHardwareChannels(int* channels);
    Result GetNumDrivers(int* count);
    Result GetDriverInfo(int driver, char* name, int nameLength);
    Result GetDriverCaps(int driver, uint32_t* caps, SpeakerMode* speakerMode);

    // Before Init.
    Result SetOutput(OutputType output);
    Result GetOutput(OutputType* output);
    Result SetSpeakerMode(SpeakerMode mode);
    Result GetSpeakerMode(SpeakerMode* mode);
    // The output device's buffer: `numBuffers` blocks of `length` frames.
    Result SetDSPBufferSize(uint32_t length, int numBuffers);
    Result GetDSPBufferSize(uint32_t* length, int* numBuffers);
    // The mixer's rate, the device's sample format (PCM16 or float), the
    // output channels (0: as the speaker mode says), the most channels a sound
    // may have (0: no limit below the layer's 2) and the resampler.
    Result SetSoftwareFormat(int rate, SoundFormat format, int numOutputChannels, int maxInputChannels,
                             Resampler resampler);
    // Any pointer may be null. `bits` is the device format's.
    Result GetSoftwareFormat(int* rate, SoundFormat* format, int* numOutputChannels, int* maxInputChannels,
                             Resampler* resampler, int* bits);

    // Opens the output (driver 0, or the no-sound output) and the mixer with
    // `maxChannels` voices, and starts the mixer thread for a real-time
    // output unless `flags` has kInitMixInUpdate. A speaker mode the mixer
    // cannot lay out (beyond stereo) fails with kErrOutputCreateBuffer.
    Result Init(int maxChannels, uint32_t flags);
    // Stops the mixer thread, then closes the output and the mixer.
    Result Close();
    // Renders what the output wants (unless the mixer thread does), keeps
    // streams and recordings fed, frees the voices of sounds that ended and
    // takes the figures. With the mixer thread it also fixes the wave data
    // GetWaveData reads until the next Update.
    Result Update();
    // Whether a mixer thread feeds the output.
    bool MixesOnThread() const { return m_mixer.joinable(); }
    // Times a real-time output ran dry after it started (0 for the others).
    Result GetOutputUnderruns(uint32_t* underruns);

    // `path` with kModeCreateSample (the default) or kModeCreateStream, or
    // kModeOpenUser with `info` (path ignored). On failure *sound is null and
    // `why`, when given, says in words what was wrong ("not found", "a
    // folder, not a file", "the file is empty", libsndfile's own words...).
    Result CreateSound(const char* path, uint32_t mode, const SoundInfo* info, Sound** sound,
                       std::string* why = nullptr);
    // Plays on a free voice, or on the oldest one when all are taken.
    Result PlaySound(Sound* sound, bool paused, Channel* channel);

    Result GetChannelsPlaying(int* channels);
    // Per cent of the time between the last two Updates spent mixing (dsp),
    // decoding streams (stream), in the rest of Update (update) and in all of
    // it (total). There is no geometry processing: always 0.
    Result GetCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total);
    // Bytes held for sounds, streams and the mixer.
    Result GetMemoryInfo(uint32_t* memoryUsed);
    // The last `count` frames of output channel `channel`, oldest first (up to
    // kWaveDataFrames; zeros before anything was mixed). With the mixer
    // thread, the frames end where the mix stood at the last Update, so the
    // reads of one frame (each channel, each recorder) see the same frames.
    Result GetWaveData(float* out, int count, int channel);
    static constexpr int kWaveDataFrames = 16384;

    Result GetRecordNumDrivers(int* count);
    Result GetRecordDriverInfo(int driver, char* name, int nameLength);
    // Records into a PCM16 user sound of the device's channel count from its
    // start; `loop` wraps at the end of the buffer, otherwise recording stops
    // there. The record position moves as Update (or GetRecordPosition) reads
    // the device.
    Result RecordStart(int driver, Sound* sound, bool loop);
    Result RecordStop(int driver);
    // The frame the next recorded frame will be written to.
    Result GetRecordPosition(int driver, uint32_t* position);
    Result IsRecording(int driver, bool* recording);

private:
    friend class Channel;
    friend class Sound;
    friend struct Voice;

    struct Recording {
        int driver;
        Sound* sound;
        std::unique_ptr<CaptureStream> stream;
        uint32_t position;
        bool loop;
    };

    System();
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    static System* FromSerial(uint32_t serial);
    // The voice a handle names, or null when it ended or was taken.
    Voice* Resolve(const Channel& channel);
    void UseMixer();
    void ForgetSound(Sound* sound);
    void FreeVoice(Voice& voice);
    void Mix(int frames);
    void MixerLoop();
    void StopMixer();
    void PumpRecordings();
    Recording* FindRecording(int driver);
    int MixChannels() const { return m_mixChannels; }

    uint32_t m_serial = 0;
    std::unique_ptr<OutputDevices> m_outputDevices;
    std::unique_ptr<CaptureDevices> m_captureDevices;

    // Set-up.
    OutputType m_outputType = kOutputAutoDetect;
    SpeakerMode m_speakerMode = kSpeakerStereo;
    uint32_t m_dspLength = 1024;
    int m_dspBuffers = 4;
    int m_rate = 44100;
    SoundFormat m_deviceFormat = kFormatPcm16;
    int m_outputChannels = 0;
    int m_maxInputChannels = 0;
    Resampler m_resampler = kResamplerLinear;

    // Running.
    bool m_initialised = false;
    int m_mixChannels = 0;
    ALCdevice_struct* m_device = nullptr;
    ALCcontext_struct* m_context = nullptr;
    std::unique_ptr<OutputStream> m_output;
    std::vector<Voice> m_voices;
    uint64_t m_playCount = 0;
    std::vector<Sound*> m_sounds;
    std::vector<Recording> m_recordings;
    std::vector<float> m_mixBuffer;
    std::vector<float> m_wave;  // ring of m_waveRing interleaved frames
    size_t m_waveRing = 0;
    uint64_t m_waveFrames = 0;  // frames mixed so far
    uint64_t m_waveShown = 0;   // m_waveFrames at the last Update
    std::vector<float> m_scratch;

    // The mixer thread and what it shares: m_lock guards the voices, the
    // OpenAL state, the wave ring and the mixing figures.
    std::mutex m_lock;
    std::thread m_mixer;
    std::condition_variable m_mixerWake;
    bool m_stopMixer = false;

    // Figures of the last Update.
    std::chrono::steady_clock::time_point m_lastUpdate;
    bool m_updatedOnce = false;
    double m_dspSeconds = 0.0;
    double m_streamSeconds = 0.0;
    float m_cpu[4] = {0, 0, 0, 0};  // dsp, stream, update, total
};

}  // namespace audio
}  // namespace velm
