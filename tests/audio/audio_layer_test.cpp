// The audio layer through the loopback driver: what the mixer renders for
// known sounds at known volume and pan, pausing, seeking, streams, the
// end of a playing, voices given to newer sounds, the spectrum, the wave
// data, user buffers and recording from a capture device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/audio_spectrum.h"
#include "audio/audio_system.h"
#include "audio_test_util.h"

using namespace velm::audio;
using namespace velm_test;

namespace {

constexpr int kRate = 44100;
// Peak of the test sines. It has to match the amplitude WriteSine uses when none is given, since
// the expected levels are computed from it; the RMS of such a sine is 0.5 / sqrt(2), about 0.354.
constexpr double kAmp = 0.5;
// 1 kHz repeats every 44.1 frames: 4410 frames hold exactly 100 periods.
constexpr int kPeriods100 = 4410;

// Files are written once for the suite and only read, while each test gets its own loopback
// system. Time passes only through Render, so positions and levels can be compared exactly or
// nearly so.
class AudioLayer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WriteSine(MonoPath(), {1000.0}, 2.0);
        WriteSine(StereoPath(), {1000.0, 0.0}, 2.0);  // left: 1 kHz, right: silent
        WriteSine(OggPath(), {1000.0}, 2.0);
        // One second of 1 kHz, then one second of silence: a seek target with content of its own.
        std::vector<int16_t> half(kRate * 2, 0);
        // Fills only the first kRate of the 2 * kRate frames, so a position of 1000 ms or later
        // lies in exact silence.
        for (int i = 0; i < kRate; ++i)
            half[i] = static_cast<int16_t>(std::lround(32767 * kAmp * std::sin(2 * kPi * 1000.0 * i / kRate)));
        WriteWav(HalfPath(), half, 1, kRate);
    }
    static void TearDownTestSuite() {
        for (const std::string& p : {MonoPath(), StereoPath(), OggPath(), HalfPath()}) std::remove(p.c_str());
    }
    static std::string MonoPath() { return TempPath("mono_1k.wav"); }
    static std::string StereoPath() { return TempPath("stereo_1k_left.wav"); }
    static std::string OggPath() { return TempPath("mono_1k.ogg"); }
    static std::string HalfPath() { return TempPath("half_1k.wav"); }

    // A fatal failure in SetUp keeps the test body from running on a system that did not start.
    void SetUp() override { ASSERT_EQ(kOk, lb.initResult); }

    // Uses EXPECT because the ASSERT macros need a function that returns nothing. The caller owns
    // the sound and must release it.
    Sound* Create(const std::string& path, uint32_t mode = kModeCreateSample) {
        Sound* s = nullptr;
        EXPECT_EQ(kOk, lb.system->CreateSound(path.c_str(), mode, nullptr, &s)) << path;
        return s;
    }
    Channel Play(Sound* s, bool paused = false) {
        Channel ch;
        EXPECT_EQ(kOk, lb.system->PlaySound(s, paused, &ch));
        return ch;
    }
    uint32_t PositionMs(Channel ch) {
        uint32_t ms = 0;
        EXPECT_EQ(kOk, ch.GetPosition(&ms, kTimeMs));
        return ms;
    }

    LoopbackSystem lb;
};

// ------------------------------------------------------------ level, pan

struct LevelCase {
    float volume;
    float pan;
    // Chooses the file: the mono sine, or the stereo one whose right channel is silent.
    bool stereoSound;
    double left;  // expected RMS as a fraction of the sine's own RMS
    double right;
};

class AudioLevels : public AudioLayer, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(AudioLevels, OutputLevelAndBalanceFollowVolumeAndPan) {
    const LevelCase c = GetParam();
    Sound* s = Create(c.stereoSound ? StereoPath() : MonoPath());
    Channel ch = Play(s);
    // Nothing is mixed until Render is called, so volume and pan set after the start still hold
    // from the first frame.
    ASSERT_EQ(kOk, ch.SetVolume(c.volume));
    ASSERT_EQ(kOk, ch.SetPan(c.pan));
    // A whole number of periods makes the measured RMS that of the sine itself, with no
    // part-period error.
    std::vector<float> out = lb.Render(kPeriods100);
    const double sineRms = kAmp / std::sqrt(2.0);
    // For volume 0.5 and pan -0.5 the left factor is 0.5 * 0.924 = 0.462, which gives an RMS of
    // 0.163; the right is 0.5 * 0.383 = 0.191, which gives 0.068.
    EXPECT_NEAR(c.left * sineRms, Rms(out, 2, 0), 0.002) << "volume " << c.volume << " pan " << c.pan;
    EXPECT_NEAR(c.right * sineRms, Rms(out, 2, 1), 0.002) << "volume " << c.volume << " pan " << c.pan;
    s->Release();
}

// The mono rows follow an angle of (pan + 1) * pi / 4, with cosine on the left and sine on the
// right. Pan -0.5 gives pi / 8, hence these two values, and pan 0 gives sqrt(0.5) on both sides.
// Stereo rows are linear instead: pan 0.5 halves the left channel, and pan -1 leaves it whole.
const double kCos = std::cos(kPi / 8), kSin = std::sin(kPi / 8);
INSTANTIATE_TEST_SUITE_P(Loopback, AudioLevels,
                         ::testing::Values(
                             // A mono sound pans with constant power.
                             LevelCase{1.0f, 0.0f, false, std::sqrt(0.5), std::sqrt(0.5)},
                             LevelCase{1.0f, -1.0f, false, 1.0, 0.0}, LevelCase{1.0f, 1.0f, false, 0.0, 1.0},
                             LevelCase{0.5f, -0.5f, false, 0.5 * kCos, 0.5 * kSin},
                             LevelCase{0.25f, 0.5f, false, 0.25 * kSin, 0.25 * kCos},
                             LevelCase{0.0f, 0.0f, false, 0.0, 0.0},
                             // Out of range: clamped to 1 and to the right.
                             LevelCase{2.0f, 3.0f, false, 0.0, 1.0},
                             // A stereo sound (left channel sounding) as a balance.
                             LevelCase{1.0f, 0.0f, true, 1.0, 0.0}, LevelCase{0.5f, -1.0f, true, 0.5, 0.0},
                             LevelCase{1.0f, 0.5f, true, 0.5, 0.0}, LevelCase{1.0f, 1.0f, true, 0.0, 0.0}));

TEST_F(AudioLayer, StereoSoundKeepsItsChannelsApart) {
    // Right channel 1 kHz, left silent: the output's left must stay silent.
    const std::string path = TempPath("stereo_1k_right.wav");
    WriteSine(path, {0.0, 1000.0}, 0.5);
    Sound* s = Create(path);
    Play(s);
    std::vector<float> out = lb.Render(kPeriods100);
    EXPECT_LT(Peak(out, 2, 0), 1e-6);
    // A centred stereo sound keeps its full level, 0.354, where a centred mono sound would drop to
    // 0.25.
    EXPECT_NEAR(kAmp / std::sqrt(2.0), Rms(out, 2, 1), 0.002);
    s->Release();
    std::remove(path.c_str());
}

TEST_F(AudioLayer, TwoChannelsAddUp) {
    Sound* s = Create(MonoPath());
    Channel a = Play(s), b = Play(s);
    // Hard left gives each voice its full level on that side, so the sum can be read from one
    // channel.
    a.SetPan(-1.0f);
    b.SetPan(-1.0f);
    std::vector<float> out = lb.Render(kPeriods100);
    // Both voices start in the same Render and so run in phase: amplitudes add, 0.5 + 0.5 = 1.0,
    // and the RMS doubles to 0.707. The peak only just reaches full scale.
    EXPECT_NEAR(2 * kAmp / std::sqrt(2.0), Rms(out, 2, 0), 0.004);
    int playing = 0;
    lb.system->GetChannelsPlaying(&playing);
    EXPECT_EQ(2, playing);
    s->Release();
}

TEST_F(AudioLayer, MonoSpeakerModeSumsTheSound) {
    LoopbackSystem mono(8, kSpeakerMono);
    ASSERT_EQ(kOk, mono.initResult);
    EXPECT_EQ(1, mono.Channels());
    Sound* s = nullptr;
    ASSERT_EQ(kOk, mono.system->CreateSound(MonoPath().c_str(), kModeDefault, nullptr, &s));
    Channel ch;
    mono.system->PlaySound(s, false, &ch);
    ch.SetPan(-1.0f);  // no effect on one speaker
    // This system has one value per frame, so the output is measured with one channel, not two.
    std::vector<float> out = mono.Render(kPeriods100);
    // The full 0.354 is expected: the constant-power loss of a centred mono sound on two speakers
    // does not apply here.
    EXPECT_NEAR(kAmp / std::sqrt(2.0), Rms(out, 1, 0), 0.003);
    s->Release();
}

TEST_F(AudioLayer, SpeakerLayoutsBeyondStereoAreRefused) {
    for (SpeakerMode mode : {kSpeakerQuad, kSpeaker5Point1, kSpeaker7Point1, kSpeakerRaw}) {
        LoopbackSystem wide(8, mode);
        // Such a layout must fail when the system is initialized, not fall back to stereo
        // unnoticed.
        EXPECT_EQ(kErrOutputCreateBuffer, wide.initResult) << mode;
    }
}

// ------------------------------------------------------- pause, position

TEST_F(AudioLayer, PauseStopsOutputAndTheClock) {
    Sound* s = Create(MonoPath());
    Channel ch = Play(s);
    lb.Render(kRate / 10);
    // 4410 frames at 44100 Hz are 100 ms.
    EXPECT_EQ(100u, PositionMs(ch));
    ASSERT_EQ(kOk, ch.SetPaused(true));
    bool paused = false;
    ch.GetPaused(&paused);
    EXPECT_TRUE(paused);
    std::vector<float> quiet = lb.Render(kRate / 10);
    // Exactly zero, not just quiet: a paused channel adds nothing to the mix.
    EXPECT_EQ(0.0, Peak(quiet, 2, 0));
    EXPECT_EQ(0.0, Peak(quiet, 2, 1));
    EXPECT_EQ(100u, PositionMs(ch));
    ASSERT_EQ(kOk, ch.SetPaused(false));
    std::vector<float> again = lb.Render(kPeriods100);
    // A centred mono sound loses a factor of sqrt(0.5): 0.354 * 0.707 = 0.25, which is kAmp / 2.
    // The same figure is expected in the later tests that leave the pan alone.
    EXPECT_NEAR(kAmp / 2, Rms(again, 2, 0), 0.002);
    // The 100 ms rendered while paused do not count: 100 before and 100 after.
    EXPECT_EQ(200u, PositionMs(ch));
    s->Release();
}

TEST_F(AudioLayer, StartedPausedWaitsAtTheStart) {
    Sound* s = Create(MonoPath());
    Channel ch = Play(s, true);
    EXPECT_EQ(0.0, Peak(lb.Render(1000), 2, 0));
    EXPECT_EQ(0u, PositionMs(ch));
    ch.SetPaused(false);
    // A centred mono sine peaks at 0.5 * 0.707 = 0.354, so passing 0.3 shows that it plays at its
    // normal level.
    EXPECT_GT(Peak(lb.Render(1000), 2, 0), 0.3);
    s->Release();
}

TEST_F(AudioLayer, PositionSeeksSamplesAndStreams) {
    for (uint32_t mode : {kModeCreateSample, kModeCreateStream}) {
        SCOPED_TRACE(mode == kModeCreateSample ? "sample" : "stream");
        Sound* s = Create(HalfPath(), mode);
        Channel ch = Play(s);
        EXPECT_NEAR(kAmp / 2, Rms(lb.Render(kPeriods100), 2, 0), 0.002);  // the first second sounds
        // Lands in the silent second. A stream must also drop whatever it had decoded for the old
        // position, or the exact zero below fails.
        ASSERT_EQ(kOk, ch.SetPosition(1500, kTimeMs));
        EXPECT_EQ(1500u, PositionMs(ch));
        EXPECT_EQ(0.0, Peak(lb.Render(kPeriods100), 2, 0));  // the second is silent
        EXPECT_EQ(1600u, PositionMs(ch));
        // Going backwards makes a stream decode again from an earlier point in its file.
        ASSERT_EQ(kOk, ch.SetPosition(250, kTimeMs));
        EXPECT_NEAR(kAmp / 2, Rms(lb.Render(kPeriods100), 2, 0), 0.002);
        uint32_t frames = 0;
        ch.GetPosition(&frames, kTimePcm);
        // 250 ms are 11025 frames, and the 4410 rendered since make 15435.
        EXPECT_EQ(kRate / 4 + kPeriods100, static_cast<int>(frames));
        // The end itself is out of range: valid positions run from 0 up to, but not including, the
        // length.
        EXPECT_EQ(kErrInvalidParam, ch.SetPosition(2000, kTimeMs));  // the sound's length
        s->Release();
    }
}

TEST_F(AudioLayer, PositionSetWhilePausedAtTheStartIsKept) {
    Sound* s = Create(HalfPath());
    Channel ch = Play(s, true);
    // No frame has been mixed yet, so this checks that the first start does not reset the position
    // to 0.
    ASSERT_EQ(kOk, ch.SetPosition(1200, kTimeMs));
    EXPECT_EQ(1200u, PositionMs(ch));
    ch.SetPaused(false);
    EXPECT_EQ(0.0, Peak(lb.Render(1000), 2, 0));
    // 1000 frames are 22.67 ms, and the position is cut down to whole milliseconds: 1222, not
    // 1223.
    EXPECT_EQ(1222u, PositionMs(ch));
    s->Release();
}

// ---------------------------------------------------------------- streams

TEST_F(AudioLayer, StreamPlaysWhatTheSamplePlays) {
    Sound* sample = Create(MonoPath());
    Channel a = Play(sample);
    std::vector<float> fromSample = lb.Render(kRate);  // longer than several stream blocks
    // The sample is 2 seconds long and only half played; without the stop it would be mixed into
    // the stream's output below.
    a.Stop();
    Sound* stream = Create(MonoPath(), kModeCreateStream);
    Play(stream);
    std::vector<float> fromStream = lb.Render(kRate);
    ASSERT_EQ(fromSample.size(), fromStream.size());
    // Exact equality of floats: both ways of loading must give the mixer the same values, with no
    // gap or repeat where stream blocks meet.
    EXPECT_EQ(fromSample, fromStream);
    sample->Release();
    stream->Release();
}

TEST_F(AudioLayer, StreamDoesNotDecodeAheadOfPlaying) {
    const std::string path = TempPath("long.wav");
    WriteSine(path, {440.0}, 30.0);
    // Memory is compared as differences between these readings, so what the system itself uses
    // does not matter, but the order of the calls does.
    uint32_t before = 0, withStream = 0, withSample = 0;
    lb.system->GetMemoryInfo(&before);
    Sound* stream = Create(path, kModeCreateStream);
    lb.system->GetMemoryInfo(&withStream);
    Sound* sample = Create(path);
    lb.system->GetMemoryInfo(&withSample);
    // 30 seconds of mono 16-bit samples: 2646000 bytes.
    const uint32_t pcmBytes = 30u * kRate * 2u;
    // Opening a stream may cost under 4 KiB, which leaves no room for a block decoded in advance.
    EXPECT_LT(withStream - before, 4096u);
    EXPECT_GE(withSample - withStream, pcmBytes);
    uint32_t len = 0;
    stream->GetLength(&len, kTimeMs);
    // The full length is known although almost nothing has been decoded.
    EXPECT_EQ(30000u, len);
    // Playing holds a few blocks, not the file.
    Play(stream);
    uint32_t playing = 0;
    lb.system->GetMemoryInfo(&playing);
    // The limit is 330750 bytes, well under 4 seconds of this sound.
    EXPECT_LT(playing - withSample, pcmBytes / 8);
    stream->Release();
    sample->Release();
    std::remove(path.c_str());
}

TEST_F(AudioLayer, OggStreamDecodes) {
    Sound* s = Create(OggPath(), kModeCreateStream);
    SoundType type = kTypeUnknown;
    s->GetFormat(&type, nullptr, nullptr, nullptr);
    EXPECT_EQ(kTypeOgg, type);
    Channel ch = Play(s);
    // Hard left avoids the centre loss of a mono sound, so the plain sine RMS is expected.
    ch.SetPan(-1.0f);
    std::vector<float> out = lb.Render(kPeriods100 * 4);
    EXPECT_NEAR(kAmp / std::sqrt(2.0), Rms(out, 2, 0, kPeriods100), 0.02);  // lossy, but close
    s->Release();
}

// --------------------------------------------------------- end, looping

TEST_F(AudioLayer, ChannelEndsWithItsSoundAndItsHandleGoesStale) {
    for (uint32_t mode : {kModeCreateSample, kModeCreateStream}) {
        Sound* s = Create(MonoPath(), mode);
        Channel ch = Play(s);
        // The extra 2048 frames carry the mix clearly past the end of the 2-second sound.
        lb.Render(2 * kRate + 2048);
        bool playing = true;
        // An ended channel does not stay valid as a stopped one: its handle goes stale. IsPlaying
        // still writes its answer along with the error, which is why the flag starts as true.
        EXPECT_EQ(kErrInvalidHandle, ch.IsPlaying(&playing));
        EXPECT_FALSE(playing);
        EXPECT_EQ(kErrInvalidHandle, ch.SetVolume(0.5f));
        EXPECT_EQ(kErrInvalidHandle, ch.Stop());
        uint32_t ms = 7;
        EXPECT_EQ(kErrInvalidHandle, ch.GetPosition(&ms, kTimeMs));
        int count = -1;
        lb.system->GetChannelsPlaying(&count);
        EXPECT_EQ(0, count);
        EXPECT_EQ(0.0, Peak(lb.Render(1000), 2, 0));
        s->Release();
    }
}

TEST_F(AudioLayer, LoopingSoundsWrap) {
    for (uint32_t mode : {kModeCreateSample, kModeCreateStream}) {
        SCOPED_TRACE(mode == kModeCreateSample ? "sample" : "stream");
        Sound* s = Create(MonoPath(), mode | kModeLoopNormal);
        Channel ch = Play(s);
        // Exactly one lap. It holds 2000 whole periods, so the sine runs on across the seam
        // without a jump.
        lb.Render(2 * kRate);
        std::vector<float> out = lb.Render(kRate / 2);
        EXPECT_NEAR(kAmp / 2, Rms(out, 2, 0), 0.003);
        // 2.5 seconds into a looping 2-second sound is 500 ms: the position counts within the lap,
        // not from the start of playing.
        EXPECT_EQ(500u, PositionMs(ch));
        bool playing = false;
        EXPECT_EQ(kOk, ch.IsPlaying(&playing));
        EXPECT_TRUE(playing);
        s->Release();
    }
}

TEST_F(AudioLayer, StopSilencesOnlyThatChannel) {
    Sound* s = Create(MonoPath());
    Channel first = Play(s), second = Play(s);
    // With the two voices on opposite sides, each output channel measures one of them alone.
    first.SetPan(-1.0f);
    second.SetPan(1.0f);
    ASSERT_EQ(kOk, second.Stop());
    std::vector<float> out = lb.Render(kPeriods100);
    EXPECT_NEAR(kAmp / std::sqrt(2.0), Rms(out, 2, 0), 0.002);
    EXPECT_EQ(0.0, Peak(out, 2, 1));
    s->Release();
}

TEST_F(AudioLayer, AllVoicesBusyTheOldestGivesWay) {
    // Only two voices, so the third sound has to take one over.
    LoopbackSystem two(2);
    Sound* s = nullptr;
    two.system->CreateSound(MonoPath().c_str(), kModeDefault, nullptr, &s);
    Channel a, b, c;
    two.system->PlaySound(s, false, &a);
    two.system->PlaySound(s, false, &b);
    two.system->PlaySound(s, false, &c);
    bool playing = false;
    EXPECT_EQ(kErrInvalidHandle, a.IsPlaying(&playing));
    EXPECT_EQ(kOk, b.IsPlaying(&playing));
    EXPECT_EQ(kOk, c.IsPlaying(&playing));
    // The new sound runs on the voice that the first one had, yet the handles differ, so code
    // still holding the old one cannot steer the new sound by mistake.
    EXPECT_NE(a, c);
    s->Release();
}

TEST_F(AudioLayer, ReleasingASoundStopsItsChannels) {
    Sound* s = Create(MonoPath());
    Channel ch = Play(s);
    // Released while still playing: the channel must end before its samples go away.
    s->Release();
    bool playing = true;
    EXPECT_EQ(kErrInvalidHandle, ch.IsPlaying(&playing));
    EXPECT_EQ(0.0, Peak(lb.Render(1000), 2, 0));
}

TEST_F(AudioLayer, HandlesOutliveTheirSystemHarmlessly) {
    Channel ch;
    Sound* s = nullptr;
    {
        // The system is destroyed at the end of this scope while the test still holds a sound and
        // a channel of it.
        LoopbackSystem other;
        other.system->CreateSound(MonoPath().c_str(), kModeDefault, nullptr, &s);
        other.system->PlaySound(s, false, &ch);
    }
    bool playing = true;
    EXPECT_EQ(kErrInvalidHandle, ch.IsPlaying(&playing));
    EXPECT_EQ(kErrInvalidHandle, ch.SetPaused(true));
    uint32_t len = 0;
    // The sound object itself is still there and reports that its system is gone; it stays the
    // caller's to release, as the next check shows.
    EXPECT_EQ(kErrUninitialized, s->GetLength(&len, kTimeMs));
    EXPECT_EQ(kOk, s->Release());
    // A channel that was never given to PlaySound acts like a stale one.
    EXPECT_EQ(kErrInvalidHandle, Channel().Stop());
}

// --------------------------------------------------------------- spectrum

struct SpectrumCase {
    double frequency;
    FftWindow window;
    // Index of the loudest of 64 bands, which is the frequency divided by 344.53 Hz and rounded:
    // 1000 Hz gives 2.9, so band 3.
    int band;
};

class AudioSpectrum : public AudioLayer, public ::testing::WithParamInterface<SpectrumCase> {};

TEST_P(AudioSpectrum, SinePeaksInItsBand) {
    const SpectrumCase c = GetParam();
    const std::string path = TempPath("spectrum.wav");
    // Written at full amplitude, so that the level found in the spectrum is the channel volume
    // alone.
    WriteSine(path, {c.frequency}, 0.5, kRate, 1.0);
    Sound* s = Create(path);
    Channel ch = Play(s);
    ch.SetVolume(0.5f);
    // 64 bands are computed from 128 frames, so 1000 frames more than fill the window with signal.
    lb.Render(1000);
    float values[64];
    ASSERT_EQ(kOk, ch.GetSpectrum(values, 64, 0, c.window));
    const int peak = static_cast<int>(std::max_element(values, values + 64) - values);
    EXPECT_EQ(c.band, peak) << c.frequency << " Hz, window " << c.window;
    // The band width is 44100 / 128 Hz; on a band centre the peak is the volume.
    if (std::fmod(c.frequency, kRate / 128.0) == 0.0) {
        // The expected value is 0.5 and not 0.354: the spectrum follows the volume but not the
        // centre loss of panning.
        EXPECT_NEAR(0.5, values[peak], 0.01);
    }
    for (int k = 0; k < 64; ++k) {
        // Windows spread a sine over neighbouring bands, so the nearest four on each side are left
        // out before the rest must be near zero.
        if (std::abs(k - peak) > 4) {
            EXPECT_LT(values[k], 0.05) << "band " << k;
        }
    }
    s->Release();
    std::remove(path.c_str());
}

// The band width 44100 / 128 = 344.53125 is exact in a double, so its multiples pass the
// band-centre test above. 1000 Hz does not, and only its band is checked, not its level.
INSTANTIATE_TEST_SUITE_P(Loopback, AudioSpectrum,
                         ::testing::Values(SpectrumCase{1000.0, kWindowBlackman, 3},
                                           SpectrumCase{kRate / 128.0 * 10, kWindowBlackman, 10},
                                           SpectrumCase{kRate / 128.0 * 10, kWindowHanning, 10},
                                           SpectrumCase{kRate / 128.0 * 10, kWindowRect, 10},
                                           SpectrumCase{kRate / 128.0 * 40, kWindowBlackmanHarris, 40},
                                           SpectrumCase{kRate / 128.0 * 5, kWindowHamming, 5},
                                           SpectrumCase{kRate / 128.0 * 5, kWindowTriangle, 5}));

TEST_F(AudioLayer, SpectrumOfAStreamAndItsChecks) {
    Sound* s = Create(MonoPath(), kModeCreateStream);
    Channel ch = Play(s);
    lb.Render(10000);
    float values[128];
    ASSERT_EQ(kOk, ch.GetSpectrum(values, 64, 0, kWindowBlackman));
    EXPECT_EQ(3, std::max_element(values, values + 64) - values);
    ASSERT_EQ(kOk, ch.GetSpectrum(values, 128, 0, kWindowBlackman));
    EXPECT_EQ(6, std::max_element(values, values + 128) - values);  // 1000 Hz / 172.3 Hz per band
    // 100 is not a power of two.
    EXPECT_EQ(kErrInvalidParam, ch.GetSpectrum(values, 100, 0, kWindowBlackman));
    // The channel index counts the sound's own channels, not the two of the output.
    EXPECT_EQ(kErrInvalidParam, ch.GetSpectrum(values, 64, 1, kWindowBlackman));  // a mono sound
    EXPECT_EQ(kErrInvalidParam, ch.GetSpectrum(values, 64, 0, static_cast<FftWindow>(9)));
    EXPECT_EQ(kErrInvalidParam, ch.GetSpectrum(nullptr, 64, 0, kWindowBlackman));
    s->Release();
}

TEST(AudioSpectrumMath, WindowsAndScale) {
    float w[8];
    WindowCoefficients(kWindowHanning, 8, w);
    EXPECT_NEAR(0.0f, w[0], 1e-6);
    // The window is symmetric, reaching zero at the last coefficient as well as at the first.
    EXPECT_NEAR(0.0f, w[7], 1e-6);
    WindowCoefficients(kWindowRect, 8, w);
    EXPECT_EQ(1.0f, w[3]);
    // A constant is all in band 0 at its own value.
    std::vector<float> dc(128, 0.25f), values(64);
    ASSERT_EQ(kOk, ComputeSpectrum(dc.data(), 64, kWindowBlackman, values.data()));
    // The scale makes up for what the window takes away: a Blackman window averages about 0.42, so
    // without this the result would be near 0.105.
    EXPECT_NEAR(0.25f, values[0], 1e-5);
    EXPECT_NEAR(0.0f, values[5], 1e-3);
    // 32 is a power of two but too few bands; 96 in the next check is enough but not a power of
    // two.
    EXPECT_EQ(kErrInvalidParam, ComputeSpectrum(dc.data(), 32, kWindowRect, values.data()));
    EXPECT_EQ(kErrInvalidParam, ComputeSpectrum(dc.data(), 96, kWindowRect, values.data()));
}

// --------------------------------------------------------------- wave data

TEST_F(AudioLayer, WaveDataIsTheLatestMix) {
    float early[800];
    // Asking before anything has played succeeds and gives silence.
    ASSERT_EQ(kOk, lb.system->GetWaveData(early, 800, 0));
    EXPECT_EQ(0.0f, *std::max_element(early, early + 800));
    Sound* s = Create(MonoPath());
    Play(s);
    std::vector<float> out = lb.Render(3000);
    float left[800], right[800];
    ASSERT_EQ(kOk, lb.system->GetWaveData(left, 800, 0));
    ASSERT_EQ(kOk, lb.system->GetWaveData(right, 800, 1));
    for (int i = 0; i < 800; ++i) {
        // The last 800 of the 3000 rendered frames start at frame 2200. The output is interleaved,
        // so left is at twice the frame index and right one after it.
        ASSERT_EQ(out[(2200 + i) * 2], left[i]) << i;
        ASSERT_EQ(out[(2200 + i) * 2 + 1], right[i]) << i;
    }
    EXPECT_EQ(kErrInvalidParam, lb.system->GetWaveData(left, 800, 2));
    // More frames than the system keeps are refused rather than filled out with zeros.
    EXPECT_EQ(kErrInvalidParam, lb.system->GetWaveData(left, System::kWaveDataFrames + 1, 0));
    s->Release();
}

// ----------------------------------------------------------- user sounds

TEST_F(AudioLayer, UserSoundLockGivesTwoRangesAcrossTheEnd) {
    SoundInfo info;
    // In bytes: 1000 bytes of mono 16-bit samples are the 500 frames checked below.
    info.length = 1000;
    info.numChannels = 1;
    info.defaultFrequency = 22050;
    info.format = kFormatPcm16;
    Sound* s = nullptr;
    ASSERT_EQ(kOk, lb.system->CreateSound(nullptr, kModeOpenUser, &info, &s));
    uint32_t frames = 0;
    s->GetLength(&frames, kTimePcm);
    EXPECT_EQ(500u, frames);
    void *p1, *p2;
    uint32_t l1, l2;
    // 800 + 400 runs 200 bytes past the end, so the first range covers bytes 800 to 999 and the
    // second bytes 0 to 199.
    ASSERT_EQ(kOk, s->Lock(800, 400, &p1, &p2, &l1, &l2));
    EXPECT_EQ(200u, l1);
    EXPECT_EQ(200u, l2);
    EXPECT_EQ(static_cast<char*>(p1) - 800, static_cast<char*>(p2));
    ASSERT_EQ(kOk, s->Unlock(p1, p2, l1, l2));
    ASSERT_EQ(kOk, s->Lock(0, 100, &p1, &p2, &l1, &l2));
    EXPECT_EQ(100u, l1);
    // A lock that does not cross the end has no second range: a null pointer and length 0.
    EXPECT_EQ(nullptr, p2);
    EXPECT_EQ(0u, l2);
    // Written data plays.
    for (int i = 0; i < 50; ++i) static_cast<int16_t*>(p1)[i] = 16384;
    s->Unlock(p1, p2, l1, l2);
    Channel ch = Play(s);
    ch.SetPan(-1.0f);
    std::vector<float> out = lb.Render(80);  // 80 frames at 44.1 kHz: the first 40 of the buffer
    // The buffer runs at half the output rate, so output frame 40 is buffer frame 20, inside the
    // 50 written. 16384 / 32768 = 0.5, kept whole by the hard left pan.
    EXPECT_NEAR(0.5, out[2 * 40], 0.01);
    EXPECT_EQ(kErrInvalidParam, s->Lock(1000, 4, &p1, &p2, &l1, &l2));
    float rate = 0;
    s->GetDefaults(&rate);
    EXPECT_EQ(22050.0f, rate);
    s->Release();

    info.numChannels = 3;
    EXPECT_EQ(kErrInvalidParam, lb.system->CreateSound(nullptr, kModeOpenUser, &info, &s));
    // The pointer still held the sound released above, so the failing call itself must have set it
    // to null.
    EXPECT_EQ(nullptr, s);
}

// ---------------------------------------------------------------- capture

TEST(AudioCapture, RecordsIntoTheBufferAndWraps) {
    auto owned = std::make_unique<FakeCapture>();
    // Ownership moves into the system below; this plain pointer stays usable until the system is
    // released.
    FakeCapture* mic = owned.get();
    Backends backends;
    backends.output = std::make_unique<LoopbackDevices>();
    backends.capture = std::move(owned);
    System* system = nullptr;
    System::Create(&system, std::move(backends));
    ASSERT_EQ(kOk, system->Init(8, 0));
    SoundInfo info;
    info.length = 200;  // 100 frames
    info.numChannels = 1;
    info.defaultFrequency = 44100;
    info.format = kFormatPcm16;
    Sound* buffer = nullptr;
    ASSERT_EQ(kOk, system->CreateSound(nullptr, kModeOpenUser, &info, &buffer));
    char name[256];
    ASSERT_EQ(kOk, system->GetRecordDriverInfo(1, name, 256));
    EXPECT_STREQ("fake 1", name);
    EXPECT_EQ(kErrInvalidParam, system->GetRecordDriverInfo(2, name, 256));

    ASSERT_EQ(kOk, system->RecordStart(0, buffer, true));
    ASSERT_EQ(1u, mic->opened.size());
    // The device is opened with the rate and channel count of the buffer, so the recording needs
    // no conversion.
    EXPECT_EQ(44100, mic->opened[0].first);
    EXPECT_EQ(1, mic->opened[0].second);
    uint32_t pos = 99;
    ASSERT_EQ(kOk, system->GetRecordPosition(0, &pos));
    EXPECT_EQ(0u, pos);
    // Frames the fake device will hand over at the next poll; Update is what fetches them here.
    mic->pending = 70;
    system->Update();
    system->GetRecordPosition(0, &pos);
    EXPECT_EQ(70u, pos);
    mic->pending = 50;  // 30 to the end, 20 from the start again
    // Asking for the position fetches pending frames too, with no Update in between: 70 + 50 =
    // 120, which wraps to 20 in a buffer of 100.
    system->GetRecordPosition(0, &pos);
    EXPECT_EQ(20u, pos);
    void *p1, *p2;
    uint32_t l1, l2;
    ASSERT_EQ(kOk, buffer->Lock(0, 200, &p1, &p2, &l1, &l2));
    const int16_t* pcm = static_cast<const int16_t*>(p1);
    // The fake device numbers its samples from 0. The first lap wrote 0 to 99, and the second put
    // 100 to 119 over indices 0 to 19, so index 20 still holds 20.
    EXPECT_EQ(100, pcm[0]);  // overwritten by the second lap
    EXPECT_EQ(119, pcm[19]);
    EXPECT_EQ(20, pcm[20]);
    EXPECT_EQ(99, pcm[99]);
    buffer->Unlock(p1, p2, l1, l2);

    // Without looping it stops at the end of the buffer.
    ASSERT_EQ(kOk, system->RecordStart(0, buffer, false));
    mic->pending = 150;
    bool recording = true;
    // This call also fetches the pending frames, of which only 100 fit. The recording ends there,
    // so the position and stop calls that follow find none running.
    system->IsRecording(0, &recording);
    EXPECT_FALSE(recording);
    EXPECT_EQ(kErrRecordNotRunning, system->GetRecordPosition(0, &pos));
    EXPECT_EQ(kErrRecordNotRunning, system->RecordStop(0));

    // Only 16-bit user buffers take a recording.
    Sound* file = nullptr;
    const std::string path = TempPath("capture_target.wav");
    WriteSine(path, {100.0}, 0.1);
    ASSERT_EQ(kOk, system->CreateSound(path.c_str(), kModeDefault, nullptr, &file));
    EXPECT_EQ(kErrFormat, system->RecordStart(0, file, true));
    EXPECT_EQ(kErrInvalidParam, system->RecordStart(5, buffer, true));
    file->Release();
    buffer->Release();
    system->Release();
    std::remove(path.c_str());
}

// ----------------------------------------------------- set-up and no sound

TEST(AudioSetup, CallsInTheirOrder) {
    System* system = nullptr;
    Backends backends;
    backends.output = std::make_unique<LoopbackDevices>();
    ASSERT_EQ(kOk, System::Create(&system, std::move(backends)));
    uint32_t version = 0;
    system->GetVersion(&version);
    EXPECT_EQ(kVersion, version);
    Sound* s = nullptr;
    // The missing set-up is reported before the file is looked for: x.wav need not exist.
    EXPECT_EQ(kErrUninitialized, system->CreateSound("x.wav", kModeDefault, nullptr, &s));
    EXPECT_EQ(kErrUninitialized, system->Update());
    // Zero voices are refused, and the failed call leaves the system ready for a proper Init.
    EXPECT_EQ(kErrInvalidParam, system->Init(0, 0));
    ASSERT_EQ(kOk, system->Init(4, 0));
    // From here until Close the settings are locked: a second Init and each of the three setters
    // below must be refused.
    EXPECT_EQ(kErrInitialized, system->Init(4, 0));
    EXPECT_EQ(kErrInitialized, system->SetSpeakerMode(kSpeakerMono));
    EXPECT_EQ(kErrInitialized, system->SetDSPBufferSize(1024, 10));
    EXPECT_EQ(kErrInitialized, system->SetOutput(kOutputNoSound));
    // Close, unlike Release, keeps the object, so it can be set up differently and initialized
    // again.
    ASSERT_EQ(kOk, system->Close());
    EXPECT_EQ(kOk, system->SetDSPBufferSize(1024, 10));
    EXPECT_EQ(kErrInvalidParam, system->SetDSPBufferSize(16, 10));
    // A refused format must not spoil the valid one set right after it.
    EXPECT_EQ(kErrFormat, system->SetSoftwareFormat(48000, kFormatPcm24, 0, 0, kResamplerLinear));
    ASSERT_EQ(kOk, system->SetSoftwareFormat(48000, kFormatPcmFloat, 0, 0, kResamplerCubic));
    ASSERT_EQ(kOk, system->Init(4, 0));
    int rate = 0, channels = 0, bits = 0;
    SoundFormat format = kFormatNone;
    // Values the caller does not want may be passed as null.
    system->GetSoftwareFormat(&rate, &format, &channels, nullptr, nullptr, &bits);
    EXPECT_EQ(48000, rate);
    EXPECT_EQ(kFormatPcmFloat, format);
    EXPECT_EQ(2, channels);
    EXPECT_EQ(32, bits);
    system->Release();
}

TEST(AudioSetup, NoSoundOutputStillPlays) {
    const std::string path = TempPath("nosound.wav");
    WriteSine(path, {440.0}, 0.25);
    System* system = nullptr;
    Backends backends;
    // An empty driver list stands for a machine without any sound device.
    backends.output = std::make_unique<LoopbackDevices>(std::vector<DriverInfo>{});
    System::Create(&system, std::move(backends));
    int drivers = -1;
    system->GetNumDrivers(&drivers);
    EXPECT_EQ(0, drivers);
    EXPECT_EQ(kErrOutputInit, system->Init(8, 0));  // nothing to open
    // Still allowed, because the failed Init left the system uninitialized.
    ASSERT_EQ(kOk, system->SetOutput(kOutputNoSound));
    ASSERT_EQ(kOk, system->Init(8, 0));
    Sound* s = nullptr;
    ASSERT_EQ(kOk, system->CreateSound(path.c_str(), kModeDefault, nullptr, &s));
    uint32_t len = 0;
    s->GetLength(&len, kTimeMs);
    EXPECT_EQ(250u, len);
    Channel ch;
    ASSERT_EQ(kOk, system->PlaySound(s, false, &ch));
    // With no device behind it, the system must still accept the calls a program makes in each
    // frame.
    EXPECT_EQ(kOk, system->Update());
    EXPECT_EQ(kOk, ch.SetVolume(0.5f));
    s->Release();
    system->Release();
    std::remove(path.c_str());
}

}  // namespace
