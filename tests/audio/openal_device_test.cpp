// The output path through a real OpenAL playback device. The machine has no
// sound card, so the test runs itself again in a child process with OpenAL
// Soft's "null" backend, which plays to nowhere in real time: the device
// must be chosen before OpenAL starts, hence the separate process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound.h"
#include "audio/sound_system.h"
#include "audio_test_util.h"


using namespace velm;
using namespace velm_test;

namespace {


TEST(OpenAlDevice, SoundSystemPlaysToThePlaybackDevice) {
    if (!InChild()) {
        EXPECT_EQ(0, RunChild("OpenAlDevice.SoundSystemPlaysToThePlaybackDevice"));
        return;
    }
    const std::string path = TempPath("device.wav");
    WriteSine(path, {440.0}, 2.0);
    ErrorBoxes().clear();
    testing::internal::CaptureStdout();
    SoundSystem sounds;  // the machine's devices: OpenAL's "No Output"
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ("FMOD version 0x10000\n\tNum hardware channels: 0\n\tNum drivers: 1\n", printed);
    ASSERT_TRUE(sounds.m_initialised);
    char name[256] = {0};
    sounds.m_system->GetDriverInfo(0, name, 256);
    EXPECT_STREQ("No Output", name);

    StrongHandle<Sound> s = sounds.GetSound(path, true, false);
    s->Play();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400)) {
        sounds.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The device took the mix as it played it: the sound has moved on, and
    // not further than the device's queue (4 x 1024 frames) beyond the time that passed.
    const int pos = s->GetCurrPosMillisec();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(pos, 0);
    EXPECT_LE(pos, elapsed + 150);
    EXPECT_TRUE(s->IsPlaying());
    float wave[800];
    sounds.m_system->GetWaveData(wave, 800, 0);
    float peak = 0.0f;
    for (float v : wave) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.2f);
    EXPECT_TRUE(ErrorBoxes().empty());
    std::remove(path.c_str());
}

TEST(OpenAlDevice, FloatOutputAndItsFormat) {
    if (!InChild()) {
        EXPECT_EQ(0, RunChild("OpenAlDevice.FloatOutputAndItsFormat"));
        return;
    }
    audio::System* system = nullptr;
    ASSERT_EQ(audio::kOk, audio::System::Create(&system));
    ASSERT_EQ(audio::kOk, system->SetSoftwareFormat(48000, audio::kFormatPcmFloat, 0, 0, audio::kResamplerLinear));
    ASSERT_EQ(audio::kOk, system->SetDSPBufferSize(512, 6));
    ASSERT_EQ(audio::kOk, system->Init(16, 0));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(audio::kOk, system->Update());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int rate = 0;
    system->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(48000, rate);
    system->Release();
}

}  // namespace
