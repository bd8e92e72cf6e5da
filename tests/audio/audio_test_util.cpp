/*
 * Fixtures shared by the audio tests: generated sound files, a system mixing into memory, level
 * meters, a scripted capture device and a rerun of the test binary as a child process. Typically a
 * test writes a file, plays it through LoopbackSystem and measures what Render returns with Rms or
 * Peak. Error boxes go to one process-wide list that keeps its entries until a test clears them.
 * FakeCapture holds the counters its streams read and change, so it must outlive them.
 */
#include "audio_test_util.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/error_box.h"

namespace velm_test {

using namespace velm::audio;

std::string TempPath(const std::string& name) {
    // The process id keeps a RunChild child from overwriting its parent's files of the same name.
    return "/tmp/velm_audio_test_" + std::to_string(getpid()) + "_" + name;
}

namespace {

int FormatFor(const std::string& path) {
    auto ends = [&](const char* ext) {
        const std::string e(ext);
        // The size test must come first: for a path shorter than the extension, the unsigned
        // subtraction would wrap.
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".ogg")) return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    if (ends(".flac")) return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

void Write(const std::string& path, const std::vector<int16_t>& interleaved, int channels, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = FormatFor(path);
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // With no handle to ask, a null argument gets the error of the failed open.
    if (!f) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    // The count is in frames, not samples: 8 stereo samples make 4 frames.
    sf_writef_short(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(f);
}

}  // namespace

void WriteSine(const std::string& path, const std::vector<double>& frequencies, double seconds, int rate,
               double amplitude) {
    const int channels = static_cast<int>(frequencies.size());
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> pcm(frames * channels);
    // The double frequency comes first in the product, so i / rate is never an integer division.
    // Amplitude 0.5 peaks at 16384; above 1.0 the result would not fit 16 bits.
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[i * channels + c] =
                static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(2 * kPi * frequencies[c] * i / rate)));
    Write(path, pcm, channels, rate);
}

void WriteWav(const std::string& path, const std::vector<int16_t>& interleaved, int channels, int rate) {
    Write(path, interleaved, channels, rate);
}

LoopbackSystem::LoopbackSystem(int maxChannels, SpeakerMode mode, int rate) {
    auto owned = std::make_unique<LoopbackDevices>();
    // Taken before ownership moves into the system; the pointer is valid only while the system
    // keeps the devices.
    devices = owned.get();
    Backends backends;
    backends.output = std::move(owned);
    System::Create(&system, std::move(backends));
    system->SetSpeakerMode(mode);
    system->SetSoftwareFormat(rate, kFormatPcmFloat, 0, 0, kResamplerLinear);
    // A constructor cannot return the result, so it is kept for the test to assert on.
    initResult = system->Init(maxChannels, 0);
}

LoopbackSystem::~LoopbackSystem() {
    if (system) system->Release();
}

std::vector<float> LoopbackSystem::Render(int frames) {
    LoopbackOutput* out = output();
    if (!out) return {};
    // The output accumulates across calls, so its old size marks where this call's samples begin.
    const size_t before = out->m_frames.size();
    out->Request(frames);
    system->Update();
    return std::vector<float>(out->m_frames.begin() + static_cast<std::ptrdiff_t>(before), out->m_frames.end());
}

double Rms(const std::vector<float>& frames, int channels, int channel, size_t from) {
    double sum = 0.0;
    size_t n = 0;
    // For stereo, channel 1 and from 2, this visits samples 5, 7, 9 and so on. A start past the
    // end leaves n at 0, which yields 0.0.
    for (size_t i = from * channels + channel; i < frames.size(); i += channels, ++n) sum += frames[i] * frames[i];
    return n ? std::sqrt(sum / n) : 0.0;
}

double Peak(const std::vector<float>& frames, int channels, int channel, size_t from) {
    double peak = 0.0;
    for (size_t i = from * channels + channel; i < frames.size(); i += channels)
        peak = std::max(peak, static_cast<double>(std::fabs(frames[i])));
    return peak;
}

std::vector<ShownBox>& ErrorBoxes() {
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static std::vector<ShownBox> boxes;
    return boxes;
}

namespace {

// No test may open a modal box: every box is collected instead.
class QuietErrorBoxes : public ::testing::Environment {
public:
    void SetUp() override {
        velm::SetErrorBoxSink([](const std::string& caption, const std::string& text) {
            ErrorBoxes().push_back({caption, text});
        });
    }
};

// Registered during static initialisation, before the tests run; gtest owns and deletes the
// object.
const auto* const g_quietBoxes = ::testing::AddGlobalTestEnvironment(new QuietErrorBoxes);

struct FakeStream : CaptureStream {
    explicit FakeStream(FakeCapture* owner) : owner(owner) {}
    int Available() override { return owner->pending; }
    int Read(int16_t* out, int frames) override {
        // With 5 frames pending, a request for 8 returns 0 to 4 and leaves none; the next
        // recording continues at 5.
        frames = std::min(frames, owner->pending);
        for (int i = 0; i < frames; ++i) out[i] = static_cast<int16_t>(owner->next++);
        owner->pending -= frames;
        return frames;
    }
    FakeCapture* owner;
};

}  // namespace

bool FakeCapture::Name(int index, std::string* out) {
    if (index < 0 || index >= numDevices) return false;
    *out = index == 0 ? "Default input (fake)" : "fake " + std::to_string(index);
    return true;
}

Result FakeCapture::Open(int index, int rate, int channels, std::unique_ptr<CaptureStream>* out) {
    if (index < 0 || index >= numDevices) return kErrInvalidParam;
    opened.push_back({rate, channels});
    *out = std::make_unique<FakeStream>(this);
    return kOk;
}

namespace {

constexpr const char* kChildFlag = "VELM_AUDIO_NULL_DEVICE_CHILD";

}  // namespace

int RunChild(const std::string& filter) {
    char self[4096];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = '\0';
    std::string filterArg = "--gtest_filter=" + filter;
    char* argv[] = {self, filterArg.data(), nullptr};
    std::vector<std::string> env = {std::string(kChildFlag) + "=1", "ALSOFT_DRIVERS=null"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ALSOFT_DRIVERS=", 15) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    // Pointers are collected only once env is complete, since growing it could move the strings.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A child killed by a signal has no exit status and counts as -1, so a crash cannot pass for
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool InChild() {
    // Only the variable's presence counts. Tests branch on this so that the child runs the body
    // instead of spawning again.
    return std::getenv(kChildFlag) != nullptr;
}

}  // namespace velm_test
