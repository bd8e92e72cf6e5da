#pragma once
// Where the mix goes. The mixer renders blocks of interleaved float frames
// and hands them to an output stream: a playback device through OpenAL, the
// no-sound output that only keeps time, or a loopback output whose owner
// decides how much is rendered and keeps what was (tests, offline capture).
#include <cstdint>
#include <memory>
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
};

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
// frame written to it.
class LoopbackOutput : public OutputStream {
public:
    explicit LoopbackOutput(const OutputFormat& format) : m_format(format) {}
    void Request(int frames) { m_wanted += frames; }
    int FramesWanted() override { return m_wanted; }
    void Write(const float* frames, int count) override;

    OutputFormat m_format;
    int m_wanted = 0;
    std::vector<float> m_frames;  // interleaved, m_format.channels per frame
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

private:
    LoopbackOutput* m_output = nullptr;
};

}  // namespace audio
}  // namespace velm
