#pragma once
// Shared helpers of the audio tests: generated sound files, a system mixing
// into a loopback output, and level measurements of what it rendered.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_system.h"

namespace velm_test {

constexpr double kPi = 3.14159265358979323846;

// A path in the temporary directory, unique to this process.
std::string TempPath(const std::string& name);

// Writes a 16-bit WAV (or, by the extension, an OGG or FLAC) of a sine per
// channel: channel c at frequencies[c] (0 Hz: silence) and `amplitude`.
void WriteSine(const std::string& path, const std::vector<double>& frequencies, double seconds, int rate = 44100,
               double amplitude = 0.5);
// Writes raw 16-bit frames as a WAV.
void WriteWav(const std::string& path, const std::vector<int16_t>& interleaved, int channels, int rate);

// Runs this test binary again on the gtest `filter` with OpenAL's null
// backend (a real device that plays to nowhere); its exit status, or -1.
int RunChild(const std::string& filter);
// True in such a child run.
bool InChild();

// A system initialised on a loopback driver: nothing plays until Render asks.
struct LoopbackSystem {
    explicit LoopbackSystem(int maxChannels = 32, velm::audio::SpeakerMode mode = velm::audio::kSpeakerStereo,
                            int rate = 44100);
    ~LoopbackSystem();

    // Renders `frames` frames through Update and returns them (interleaved).
    std::vector<float> Render(int frames);
    int Channels() const { return output() ? output()->m_format.channels : 0; }
    velm::audio::LoopbackOutput* output() const { return devices->Output(); }

    velm::audio::System* system = nullptr;
    velm::audio::LoopbackDevices* devices = nullptr;  // owned by the system
    velm::audio::Result initResult = velm::audio::kOk;
};

// Error boxes shown while the tests run: collected here instead of being shown.
struct ShownBox {
    std::string caption;
    std::string text;
};
std::vector<ShownBox>& ErrorBoxes();

// A microphone that has recorded `pending` frames of a counting signal
// (0, 1, 2, ... as 16-bit samples) whenever a test sets `pending`.
class FakeCapture : public velm::audio::CaptureDevices {
public:
    int Count() override { return numDevices; }
    bool Name(int index, std::string* out) override;
    velm::audio::Result Open(int index, int rate, int channels,
                             std::unique_ptr<velm::audio::CaptureStream>* out) override;

    int numDevices = 2;
    int pending = 0;
    int next = 0;
    std::vector<std::pair<int, int>> opened;  // rate and channels of each Open
};

// Root mean square of one channel of interleaved frames, from frame `from` on.
double Rms(const std::vector<float>& frames, int channels, int channel, size_t from = 0);
// Largest magnitude of one channel.
double Peak(const std::vector<float>& frames, int channels, int channel, size_t from = 0);

}  // namespace velm_test
