// Sounds as scripts use them, over a sound system on the loopback driver:
// the volume kept for the next Play, the newest channel, pause and spectrum,
// seeking, a missing file and Reload.
#include "audio/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "audio/sound_system.h"
#include "audio_test_util.h"

using namespace velm;
using namespace velm_test;

namespace {

class SoundObject : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WriteSine(Path(), {1000.0}, 1.0);
        WriteSine(ShortPath(), {1000.0}, 0.1);
    }
    static void TearDownTestSuite() {
        std::remove(Path().c_str());
        std::remove(ShortPath().c_str());
    }
    static std::string Path() { return TempPath("sound_1k.wav"); }
    static std::string ShortPath() { return TempPath("sound_short.wav"); }

    void SetUp() override {
        auto owned = std::make_unique<audio::LoopbackDevices>();
        devices = owned.get();
        audio::Backends backends;
        backends.output = std::move(owned);
        testing::internal::CaptureStdout();
        sounds = std::make_unique<SoundSystem>(std::move(backends));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(sounds->m_initialised);
    }

    std::vector<float> Render(int frames) {
        const size_t before = devices->Output()->m_frames.size();
        devices->Output()->Request(frames);
        sounds->Update();
        const auto& all = devices->Output()->m_frames;
        return std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
    int Playing() {
        int n = 0;
        sounds->m_system->GetChannelsPlaying(&n);
        return n;
    }

    std::unique_ptr<SoundSystem> sounds;
    audio::LoopbackDevices* devices = nullptr;
};

const double kCentreRms = 0.5 / std::sqrt(2.0) * std::sqrt(0.5);  // the sine at the middle pan

TEST_F(SoundObject, NothingBeforeTheFirstPlay) {
    StrongHandle<Sound> s = sounds->GetSound(Path(), false, false);
    EXPECT_TRUE(s->m_channel.IsNull());
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(0, s->GetCurrPosMillisec());
    EXPECT_EQ(0.0f, s->GetSpectrumValue(3));
    s->Stop();
    s->SetPaused(true);
    s->SetPan(-1.0f);  // no channel yet: not kept either
    s->SetPosMillisec(100);
    EXPECT_EQ(1000, s->GetTotalLenMillisec());
    s->Play();
    std::vector<float> out = Render(4410);
    EXPECT_NEAR(kCentreRms, Rms(out, 2, 0), 0.002);
    EXPECT_NEAR(kCentreRms, Rms(out, 2, 1), 0.002);
}

TEST_F(SoundObject, VolumeBeforePlayIsKeptForTheNextPlay) {
    StrongHandle<Sound> s = sounds->GetSound(Path(), false, false);
    s->SetVolume(0.5f);
    EXPECT_EQ(0.5f, s->m_volume);
    s->Play();
    float volume = 0.0f;
    ASSERT_EQ(audio::kOk, s->m_channel.GetVolume(&volume));
    EXPECT_EQ(0.5f, volume);
    EXPECT_NEAR(0.5 * kCentreRms, Rms(Render(4410), 2, 0), 0.002);
    s->SetVolume(1.0f);
    // The mixer glides to a new gain over its next block of 1024 frames (no click): measure after it.
    EXPECT_NEAR(kCentreRms, Rms(Render(4410), 2, 0, 1323), 0.002);
}

TEST_F(SoundObject, TwoPlaysTwoChannelsAndStopEndsOnlyTheNewest) {
    StrongHandle<Sound> s = sounds->GetSound(Path(), false, false);
    s->Play();
    const audio::Channel first = s->m_channel;
    s->Play();
    EXPECT_NE(first, s->m_channel);
    Render(441);
    EXPECT_EQ(2, Playing());
    EXPECT_NEAR(2 * kCentreRms, Rms(Render(4410), 2, 0), 0.004);
    s->Stop();
    EXPECT_EQ(1, Playing());
    EXPECT_FALSE(s->IsPlaying());
    bool playing = false;
    EXPECT_EQ(audio::kOk, audio::Channel(first).IsPlaying(&playing));
    EXPECT_NEAR(kCentreRms, Rms(Render(4410), 2, 0), 0.002);
}

TEST_F(SoundObject, PauseStopsTheSpectrumAndIsPlaying) {
    StrongHandle<Sound> s = sounds->GetSound(Path(), false, false);
    s->Play();
    Render(2000);
    EXPECT_TRUE(s->IsPlaying());
    const float playing = s->GetSpectrumValue(3);  // 1 kHz is in band 3 (344.5 Hz per band)
    EXPECT_NEAR(0.5, playing, 0.1);
    EXPECT_LT(s->GetSpectrumValue(30), 0.01f);
    s->SetPaused(true);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(0.0f, s->GetSpectrumValue(10));
    EXPECT_EQ(0.0f, s->GetSpectrumValue(3));
    s->SetPaused(false);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(playing, s->GetSpectrumValue(3));  // the same place: paused time did not move it
    // Bands outside 0 to 63.
    EXPECT_EQ(0.0f, s->GetSpectrumValue(64));
    EXPECT_EQ(0.0f, s->GetSpectrumValue(-1));
}

TEST_F(SoundObject, EndedChannelReportsNothing) {
    StrongHandle<Sound> s = sounds->GetSound(ShortPath(), false, false);
    s->Play();
    Render(4410 + 1024);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(0, s->GetCurrPosMillisec());
    EXPECT_EQ(0.0f, s->GetSpectrumValue(3));
    EXPECT_EQ(100, s->GetTotalLenMillisec());
}

TEST_F(SoundObject, PositionAndSeek) {
    StrongHandle<Sound> s = sounds->GetSound(Path(), true, false);
    s->Play();
    Render(4410);
    EXPECT_EQ(100, s->GetCurrPosMillisec());
    s->SetPosMillisec(750);
    EXPECT_EQ(750, s->GetCurrPosMillisec());
    s->SetPosMillisec(-5);    // refused
    s->SetPosMillisec(5000);  // past the end: refused
    EXPECT_EQ(750, s->GetCurrPosMillisec());
}

TEST_F(SoundObject, MissingFileRunsEveryMethodAndReportsZero) {
    StrongHandle<Sound> s = sounds->GetSound(TempPath("not_there.ogg"), false, true);
    EXPECT_EQ(nullptr, s->m_sound);
    s->SetVolume(0.25f);
    s->Play();
    EXPECT_TRUE(s->m_channel.IsNull());
    EXPECT_EQ(0.0, Peak(Render(1000), 2, 0));
    s->SetPan(1.0f);
    s->SetPaused(false);
    s->SetPosMillisec(10);
    s->Stop();
    s->Reload();
    EXPECT_EQ(0, s->GetTotalLenMillisec());
    EXPECT_EQ(0, s->GetCurrPosMillisec());
    EXPECT_EQ(0.0f, s->GetSpectrumValue(0));
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(SoundObject, ReloadLeavesTheOldChannelBehind) {
    StrongHandle<Sound> s = sounds->GetSound(Path(), false, false);
    s->Play();
    Render(1000);
    s->Reload();
    ASSERT_NE(nullptr, s->m_sound);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(0, Playing());
    EXPECT_EQ(1000, s->GetTotalLenMillisec());
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
}

// What scripts' collector is told a sound holds: a sample's PCM twice (the
// audio layer's copy and the output's buffers); a stream, or a file that did
// not load, nothing.
TEST_F(SoundObject, NativeBytesOfSamplesAndStreams) {
    const struct {
        std::string path;
        bool stream;
        size_t bytes;
    } cases[] = {
        {Path(), false, 44100 * 2 * 2},  // one second of 16-bit mono
        {ShortPath(), false, 4410 * 2 * 2},
        {Path(), true, 0},
        {TempPath("not_there.ogg"), false, 0},
    };
    for (const auto& c : cases) {
        StrongHandle<Sound> s(new Sound(sounds.get(), c.path, c.stream, false));
        EXPECT_EQ(s->NativeBytes(), c.bytes) << c.path << (c.stream ? " streamed" : "");
    }
}

}  // namespace
