// The mixer thread: a real-time output is fed by a thread of the system's
// own. Most cases use a loopback output marked real-time, so the test
// decides how much is mixed and waits for it; the stall cases play through
// OpenAL Soft's null backend in a child process, as the device test does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound.h"
#include "audio/sound_recorder.h"
#include "audio/sound_system.h"
#include "audio_test_util.h"


using namespace velm;
using namespace velm_test;

namespace {

// Long enough for a test that waits on the mixer thread to fail instead of hang.
constexpr std::chrono::milliseconds kPatience(10000);

// ------------------------------------------------- a real-time loopback

struct ThreadedSystem {
    explicit ThreadedSystem(uint32_t flags = audio::kInitNormal) {
        auto owned = std::make_unique<audio::LoopbackDevices>();
        owned->m_realTime = true;
        devices = owned.get();
        audio::Backends backends;
        backends.output = std::move(owned);
        audio::System::Create(&system, std::move(backends));
        system->SetSoftwareFormat(44100, audio::kFormatPcmFloat, 0, 0, audio::kResamplerLinear);
        initResult = system->Init(32, flags);
    }
    ~ThreadedSystem() { system->Release(); }

    // Asks for `frames` more and waits until the mixer thread has written them.
    bool Mix(int frames) {
        requested += static_cast<size_t>(frames);
        devices->Output()->Request(frames);
        return devices->Output()->WaitWritten(requested, kPatience);
    }

    audio::System* system = nullptr;
    audio::LoopbackDevices* devices = nullptr;
    audio::Result initResult = audio::kOk;
    size_t requested = 0;
};

// A SoundSystem, as the engine makes it, on a real-time loopback driver.
struct ThreadedSounds {
    ThreadedSounds() {
        auto owned = std::make_unique<audio::LoopbackDevices>();
        owned->m_realTime = true;
        devices = owned.get();
        audio::Backends backends;
        backends.output = std::move(owned);
        testing::internal::CaptureStdout();
        sounds = std::make_unique<SoundSystem>(std::move(backends));
        testing::internal::GetCapturedStdout();
    }
    bool Mix(int frames) {
        requested += static_cast<size_t>(frames);
        devices->Output()->Request(frames);
        return devices->Output()->WaitWritten(requested, kPatience);
    }

    std::unique_ptr<SoundSystem> sounds;
    audio::LoopbackDevices* devices = nullptr;
    size_t requested = 0;
};

struct TempFiles {
    ~TempFiles() {
        for (const std::string& p : paths) std::remove(p.c_str());
    }
    std::string Sine(const std::string& name, std::vector<double> frequencies, double seconds) {
        paths.push_back(TempPath(name));
        WriteSine(paths.back(), frequencies, seconds);
        return paths.back();
    }
    std::string Name(const std::string& name) {
        paths.push_back(TempPath(name));
        return paths.back();
    }
    std::vector<std::string> paths;
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MixerThread, RunsOnlyForRealTimeOutputsAndStopsAtClose) {
    {
        ThreadedSystem threaded;
        ASSERT_EQ(audio::kOk, threaded.initResult);
        EXPECT_TRUE(threaded.system->MixesOnThread());
        EXPECT_EQ(audio::kErrInitialized, threaded.system->Init(32, 0));  // a second Init starts nothing
        EXPECT_TRUE(threaded.system->MixesOnThread());
        ASSERT_TRUE(threaded.Mix(3000));
        EXPECT_EQ(3000u, threaded.devices->Output()->FramesWritten());
        EXPECT_EQ(audio::kOk, threaded.system->Close());
        EXPECT_FALSE(threaded.system->MixesOnThread());
        EXPECT_EQ(audio::kOk, threaded.system->Close());
        EXPECT_EQ(audio::kErrUninitialized, threaded.system->Update());
    }
    {
        ThreadedSystem onCaller(audio::kInitMixInUpdate);
        ASSERT_EQ(audio::kOk, onCaller.initResult);
        EXPECT_FALSE(onCaller.system->MixesOnThread());
        onCaller.devices->Output()->Request(500);
        EXPECT_EQ(0u, onCaller.devices->Output()->FramesWritten());  // nobody mixes until Update
        onCaller.system->Update();
        EXPECT_EQ(500u, onCaller.devices->Output()->FramesWritten());
    }
    LoopbackSystem plain;  // a loopback that is not real-time: the caller mixes
    ASSERT_EQ(audio::kOk, plain.initResult);
    EXPECT_FALSE(plain.system->MixesOnThread());
}

TEST(MixerThread, ClosesWhileItStillHasMuchToMix) {
    ThreadedSystem threaded;
    ASSERT_EQ(audio::kOk, threaded.initResult);
    TempFiles files;
    audio::Sound* sound = nullptr;
    ASSERT_EQ(audio::kOk,
              threaded.system->CreateSound(files.Sine("close_busy.wav", {440.0}, 1.0).c_str(),
                                           audio::kModeCreateSample | audio::kModeLoopNormal, nullptr, &sound));
    ASSERT_EQ(audio::kOk, threaded.system->PlaySound(sound, false, nullptr));
    threaded.devices->Output()->Request(44100 * 600);  // ten minutes: it is still mixing at Close
    ASSERT_TRUE(threaded.devices->Output()->WaitWritten(2048, kPatience));
    EXPECT_LT(threaded.devices->Output()->FramesWritten(), static_cast<size_t>(44100 * 600));
    // The output goes with Close, so the thread must have stopped first.
    EXPECT_EQ(audio::kOk, threaded.system->Close());
    EXPECT_FALSE(threaded.system->MixesOnThread());
    uint32_t length = 0;
    EXPECT_EQ(audio::kErrUninitialized, sound->GetLength(&length, audio::kTimeMs));
    sound->Release();
}

// The mix the thread writes is the mix the wave data and the recorder read:
// with 800 frames mixed before each Update, the recorder's file holds every
// mixed frame once, in order, byte for byte as on the caller's thread.
TEST(MixerThread, SoundRecorderGetsEveryMixedFrameOnceInOrder) {
    TempFiles files;
    ThreadedSounds t;
    ASSERT_TRUE(t.sounds->m_initialised);
    ASSERT_TRUE(t.sounds->m_system->MixesOnThread());
    StrongHandle<Sound> s = t.sounds->GetSound(files.Sine("rec_src.wav", {1000.0, 250.0}, 1.0), false, false);
    s->Play();
    s->SetPan(-0.3f);
    StrongHandle<Sound> streamed = t.sounds->GetSound(files.Sine("rec_stream.ogg", {330.0}, 1.0), true, true);
    streamed->SetVolume(0.2f);
    streamed->Play();

    const std::string out = files.Name("rec_thread.wav");
    SoundRecorder recorder(t.sounds->m_system);
    recorder.RecordStart(out);
    const int kUpdates = 12;
    for (int i = 0; i < kUpdates; ++i) {
        ASSERT_TRUE(t.Mix(SoundRecorder::kFramesPerUpdate));
        t.sounds->Update();
        recorder.Update();
    }
    recorder.RecordEnd();
    const std::vector<float> mix = t.devices->Output()->Written();
    const std::vector<uint8_t> file = ReadBytes(out);
    ASSERT_EQ(static_cast<size_t>(kUpdates * 800 * 2), mix.size());
    ASSERT_EQ(44u + mix.size() * 2, file.size());
    int loud = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        const int16_t expected = static_cast<int16_t>(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f);
        int16_t got;
        std::memcpy(&got, &file[44 + 2 * i], 2);
        ASSERT_EQ(expected, got) << "sample " << i;
        loud += std::abs(expected) > 10000;
    }
    EXPECT_GT(loud, 100);
}

// Between Updates the thread mixes on; the wave data stays where the last
// Update left it, so a frame's reads of both channels see the same frames.
TEST(MixerThread, WaveDataHoldsStillBetweenUpdates) {
    TempFiles files;
    ThreadedSystem t;
    ASSERT_EQ(audio::kOk, t.initResult);
    audio::Sound* sound = nullptr;
    ASSERT_EQ(audio::kOk, t.system->CreateSound(files.Sine("wave_still.wav", {500.0, 700.0}, 1.0).c_str(),
                                                audio::kModeCreateSample, nullptr, &sound));
    ASSERT_EQ(audio::kOk, t.system->PlaySound(sound, false, nullptr));
    ASSERT_TRUE(t.Mix(4000));
    t.system->Update();
    std::vector<float> left(800), right(800), later(800);
    t.system->GetWaveData(left.data(), 800, 0);
    ASSERT_TRUE(t.Mix(2000));  // mixed after the Update
    t.system->GetWaveData(right.data(), 800, 1);
    t.system->GetWaveData(later.data(), 800, 0);
    EXPECT_EQ(left, later);
    const std::vector<float> mix = t.devices->Output()->Written();
    for (size_t i = 0; i < 800; ++i) {
        const size_t frame = 4000 - 800 + i;
        ASSERT_EQ(mix[frame * 2], left[i]) << i;
        ASSERT_EQ(mix[frame * 2 + 1], right[i]) << i;
    }
    t.system->Update();
    t.system->GetWaveData(later.data(), 800, 0);
    for (size_t i = 0; i < 800; ++i) ASSERT_EQ(mix[(6000 - 800 + i) * 2], later[i]) << i;
    sound->Release();
}

// ------------------------------------------------------- misuse and stress

// Sounds started, stopped, panned, paused, seeked and released from this
// thread while the mixer thread renders without pause. Run it under
// ThreadSanitizer with tests/audio/tsan.sh.
TEST(MixerThread, StressCallsWhileTheThreadMixes) {
    TempFiles files;
    ThreadedSystem t;
    ASSERT_EQ(audio::kOk, t.initResult);
    const std::string wav = files.Sine("stress.wav", {440.0, 660.0}, 0.5);
    const std::string ogg = files.Sine("stress.ogg", {220.0}, 0.5);
    const uint32_t kFramesWanted = 44100 * 30;
    t.devices->Output()->Request(static_cast<int>(kFramesWanted));  // more than the loop lasts

    std::vector<audio::Sound*> sounds;
    std::vector<audio::Channel> channels;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int played = 0;
    for (int i = 0; i < 3000; ++i) {
        switch (next(8)) {
        case 0:
        case 1: {
            audio::Sound* s = nullptr;
            const bool stream = next(2) == 0;
            const uint32_t mode = (stream ? audio::kModeCreateStream : audio::kModeCreateSample) |
                                  (next(2) ? audio::kModeLoopNormal : 0u);
            ASSERT_EQ(audio::kOk, t.system->CreateSound((stream ? ogg : wav).c_str(), mode, nullptr, &s));
            sounds.push_back(s);
            audio::Channel c;
            ASSERT_EQ(audio::kOk, t.system->PlaySound(s, next(4) == 0, &c));
            channels.push_back(c);
            ++played;
            break;
        }
        case 2:
            if (!channels.empty()) channels[next(static_cast<uint32_t>(channels.size()))].Stop();
            break;
        case 3:
            if (!channels.empty()) {
                audio::Channel& c = channels[next(static_cast<uint32_t>(channels.size()))];
                c.SetPan(static_cast<float>(next(201)) / 100.0f - 1.0f);
                c.SetVolume(static_cast<float>(next(101)) / 100.0f);
            }
            break;
        case 4:
            if (!channels.empty()) {
                audio::Channel& c = channels[next(static_cast<uint32_t>(channels.size()))];
                c.SetPaused(next(2) == 0);
                c.SetPosition(next(400), audio::kTimeMs);
            }
            break;
        case 5:
            if (!sounds.empty()) {
                // Released while playing: its channels end with it.
                const size_t k = next(static_cast<uint32_t>(sounds.size()));
                sounds[k]->Release();
                sounds.erase(sounds.begin() + static_cast<std::ptrdiff_t>(k));
            }
            break;
        case 6: {
            float wave[256];
            ASSERT_EQ(audio::kOk, t.system->GetWaveData(wave, 256, static_cast<int>(next(2))));
            if (!channels.empty()) {
                float spectrum[64];
                channels[next(static_cast<uint32_t>(channels.size()))].GetSpectrum(spectrum, 64, 0,
                                                                                   audio::kWindowBlackman);
            }
            break;
        }
        default: ASSERT_EQ(audio::kOk, t.system->Update()); break;
        }
        if (channels.size() > 64) channels.erase(channels.begin(), channels.begin() + 32);
    }
    EXPECT_GT(played, 500);
    for (audio::Sound* s : sounds) s->Release();
    int playing = -1;
    t.system->GetChannelsPlaying(&playing);
    EXPECT_EQ(0, playing);
    for (const audio::Channel& c : channels) {
        bool on = true;
        EXPECT_EQ(audio::kErrInvalidHandle, audio::Channel(c).IsPlaying(&on));
    }
    // The thread mixed all along, and what it mixed is sound, not garbage.
    const std::vector<float> mix = t.devices->Output()->Written();
    EXPECT_GT(mix.size(), 0u);
    for (float v : mix) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 64.0f);
}

// A sound's Reload while its stream is refilled by the thread, many times over.
TEST(MixerThread, ReloadAndReleaseWhileStreamsRefill) {
    TempFiles files;
    ThreadedSounds t;
    ASSERT_TRUE(t.sounds->m_system->MixesOnThread());
    ErrorBoxes().clear();
    const std::string ogg = files.Sine("reload.ogg", {300.0, 450.0}, 2.0);
    t.devices->Output()->Request(44100 * 30);
    StrongHandle<Sound> s = t.sounds->GetSound(ogg, true, true);
    for (int i = 0; i < 60; ++i) {
        s->Play();
        s->SetPan(i % 2 ? 0.5f : -0.5f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        t.sounds->Update();
        EXPECT_TRUE(s->IsPlaying()) << i;
        s->Reload();  // the playing stream's channel ends with the old sound
        EXPECT_FALSE(s->IsPlaying()) << i;
    }
    {
        // A sound released by its last holder while it plays.
        StrongHandle<Sound> other = t.sounds->GetSound(files.Sine("released.wav", {800.0}, 1.0), false, true);
        other->Play();
        EXPECT_TRUE(other->IsPlaying());
    }
    t.sounds->Update();
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    int playing = 0;
    t.sounds->m_system->GetChannelsPlaying(&playing);
    EXPECT_EQ(1, playing);
    EXPECT_TRUE(ErrorBoxes().empty());
}

// ------------------------------------------------ through a real device


struct StallCase {
    const char* name;
    uint32_t initFlags;
    bool playsThrough;  // the sound keeps moving while the caller is stalled
};

class MixerStall : public testing::TestWithParam<StallCase> {};

// A sound plays while the calling thread blocks for half a second without
// calling Update. With the mixer thread the sound moves on the whole time and
// the device never runs dry; mixing in Update (the old way) shows the gap.
TEST_P(MixerStall, SoundThroughABlockedCaller) {
    const StallCase& c = GetParam();
    if (!InChild()) {
        EXPECT_EQ(0, RunChild(std::string("*MixerStall.SoundThroughABlockedCaller/") + c.name));
        return;
    }
    TempFiles files;
    const std::string path = files.Sine("stall.wav", {440.0}, 4.0);
    audio::System* system = nullptr;
    ASSERT_EQ(audio::kOk, audio::System::Create(&system));  // the machine's devices: OpenAL's "No Output"
    ASSERT_EQ(audio::kOk, system->Init(32, c.initFlags));
    EXPECT_EQ(c.playsThrough, system->MixesOnThread());
    audio::Sound* sound = nullptr;
    ASSERT_EQ(audio::kOk, system->CreateSound(path.c_str(), audio::kModeCreateSample, nullptr, &sound));
    audio::Channel channel;
    ASSERT_EQ(audio::kOk, system->PlaySound(sound, false, &channel));
    auto pump = [&](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            EXPECT_EQ(audio::kOk, system->Update());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    pump(300);
    // Underruns before the stall would only say the machine was busy.
    uint32_t before = 0, after = 0, earlier = 0, underruns = 0;
    ASSERT_EQ(audio::kOk, channel.GetPosition(&before, audio::kTimeMs));
    ASSERT_EQ(audio::kOk, system->GetOutputUnderruns(&earlier));
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a slow frame: no Update
    ASSERT_EQ(audio::kOk, channel.GetPosition(&after, audio::kTimeMs));
    const auto stalled =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    pump(200);
    ASSERT_EQ(audio::kOk, system->GetOutputUnderruns(&underruns));
    underruns -= earlier;
    const int advanced = static_cast<int>(after) - static_cast<int>(before);
    if (c.playsThrough) {
        // The mix moved on with the device: all of the stall, give or take the
        // thread's lead and its wake-ups.
        EXPECT_GE(advanced, stalled - 100) << "stalled " << stalled << " ms";
        EXPECT_LE(advanced, stalled + 150) << "stalled " << stalled << " ms";
        EXPECT_EQ(0u, underruns);
    } else {
        EXPECT_LT(advanced, 100) << "stalled " << stalled << " ms";
        EXPECT_GE(underruns, 1u);
    }
    sound->Release();
    system->Release();
}

INSTANTIATE_TEST_SUITE_P(Mixer, MixerStall,
                         testing::Values(StallCase{"OnItsThread", audio::kInitNormal, true},
                                         StallCase{"InUpdate", audio::kInitMixInUpdate, false}),
                         [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

}  // namespace
