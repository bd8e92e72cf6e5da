#pragma once
// Where the mix goes. The mixer renders blocks of interleaved float frames
// and hands them to an output stream: a playback device through OpenAL, the
// no-sound output that only keeps time, or a loopback output whose owner
// decides how much is rendered and keeps what was (tests, offline capture).
// A real-time output is fed by the system's mixer thread; the others are
// fed by Update on the caller's thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_types.h"

namespace velm {
namespace audio {

struct OutputFormat {
    int rate = 44100;
    int channels = 2;                         // the mixer's layout: 1 or 2
    SoundFormat sampleFormat = kFormatPcm16;  // what the device is fed: PCM16 or float
    SpeakerMode speakerMode = kSpeakerStereo;
    int blockFrames = 1024;  // the device's buffer length
    int numBlocks = 4;       // buffers queued on the device
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    // Frames the output can take now; the mixer renders that many.
    virtual int FramesWanted() = 0;
    // `count` interleaved frames in the mixer's layout.
    virtual void Write(const float* frames, int count) = 0;
    // True when the output plays on by itself in real time: it is then fed by
    // a mixer thread, so a slow frame of the caller does not starve it.
    virtual bool RealTime() const { return false; }
    // Times the output ran out of queued audio after it had started playing.
    virtual uint32_t Underruns() { return 0; }
};

// How far ahead of the listener a mixer thread keeps a real-time output's
// queue: long enough to ride out the thread's own scheduling delays, short
// enough that a change (a sound started, a pan) is heard promptly.
constexpr double kMixAheadSeconds = 0.08;

struct DriverInfo {
    std::string name;
    uint32_t caps = kCapsNone;
    SpeakerMode speakerMode = kSpeakerStereo;
};

// The output drivers a system chooses from and how one is opened.
class OutputDevices {
public:
    virtual ~OutputDevices() = default;
    virtual int Count() = 0;
    virtual bool Info(int index, DriverInfo* out) = 0;
    virtual Result Open(int index, const OutputFormat& format, std::unique_ptr<OutputStream>* out) = 0;
};

// The machine's playback devices through OpenAL, the default one first. Only
// devices that open are listed, so a machine without a sound card has none.
std::unique_ptr<OutputDevices> NewOpenAlOutputDevices();

// Asks for as many frames as the clock says have passed since the last
// request (at most a quarter of a second) and drops them.
std::unique_ptr<OutputStream> NewNoSoundOutput(int rate);

// An output that wants exactly what its owner requested and keeps every
// frame written to it. A real-time one is fed by the mixer thread: its owner
// then requests, waits for the frames and reads them through the locked calls.
class LoopbackOutput : public OutputStream {
public:
    explicit LoopbackOutput(const OutputFormat& format, bool realTime = false)
        : m_format(format), m_realTime(realTime) {}
    void Request(int frames);
    int FramesWanted() override;
    void Write(const float* frames, int count) override;
    bool RealTime() const override { return m_realTime; }
    // Waits until `frames` frames in all have been written, at most `timeout`;
    // whether they were.
    bool WaitWritten(size_t frames, std::chrono::milliseconds timeout);
    // Frames written so far in all, and those still kept, interleaved.
    size_t FramesWritten();
    std::vector<float> Written();
    // Drops the frames kept (not the count of those written).
    void Discard();

    OutputFormat m_format;
    int m_wanted = 0;
    std::vector<float> m_frames;  // interleaved, m_format.channels per frame

private:
    bool m_realTime = false;
    size_t m_written = 0;  // frames
    std::mutex m_lock;
    std::condition_variable m_wrote;
};

// Drivers without hardware: each opens a LoopbackOutput. Tests describe the
// drivers they want (names, caps, speaker modes) and read what was opened.
class LoopbackDevices : public OutputDevices {
public:
    LoopbackDevices();  // one stereo driver named "Loopback"
    explicit LoopbackDevices(std::vector<DriverInfo> drivers) : m_drivers(std::move(drivers)) {}

    int Count() override { return static_cast<int>(m_drivers.size()); }
    bool Info(int index, DriverInfo* out) override;
    Result Open(int index, const OutputFormat& format, std::unique_ptr<OutputStream>* out) override;

    // The stream of the last successful Open; it belongs to the system that
    // opened it and lives as long as that system stays initialised.
    LoopbackOutput* Output() const { return m_output; }

    std::vector<DriverInfo> m_drivers;
    std::vector<OutputFormat> m_opened;  // every Open request, in order
    bool m_realTime = false;             // the outputs it opens play in real time

private:
    LoopbackOutput* m_output = nullptr;
};

}  // namespace audio
}  // namespace velm
