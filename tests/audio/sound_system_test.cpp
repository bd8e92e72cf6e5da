// The sound system's start-up on described drivers (no driver, a driver
// behind a sound server, a "SigmaTel" driver, a device that refuses its own
// speaker layout), its cache of sounds by path, its figures and shutdown.
#include "audio/sound_system.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "audio/sound.h"
#include "audio_test_util.h"

using namespace velm;
using namespace velm_test;

namespace {

// Loopback drivers whose Open can refuse every layout but stereo, or everything.
class Drivers : public audio::LoopbackDevices {
public:
    explicit Drivers(std::vector<audio::DriverInfo> drivers) : audio::LoopbackDevices(std::move(drivers)) {}
    // A refused open is still added to m_opened, so tests can count attempts and not just
    // successes. Accepted ones go through the base class, which records them itself.
    audio::Result Open(int index, const audio::OutputFormat& format,
                       std::unique_ptr<audio::OutputStream>* out) override {
        if (refuseAll || (refuseNonStereo && format.speakerMode != audio::kSpeakerStereo)) {
            m_opened.push_back(format);
            return audio::kErrOutputCreateBuffer;
        }
        return audio::LoopbackDevices::Open(index, format, out);
    }
    bool refuseNonStereo = false;
    bool refuseAll = false;
};

// The system owns the drivers, so the drivers pointer is good only while system is alive. The
// printed text covers the constructor's output and nothing later.
struct Started {
    std::unique_ptr<SoundSystem> system;
    Drivers* drivers;
    std::string printed;
};

Started Start(std::vector<audio::DriverInfo> drivers, bool refuseNonStereo = false, bool refuseAll = false) {
    auto owned = std::make_unique<Drivers>(std::move(drivers));
    // The refusals must be set before the system is built, because its constructor already opens
    // the device.
    owned->refuseNonStereo = refuseNonStereo;
    owned->refuseAll = refuseAll;
    Started s;
    s.drivers = owned.get();
    audio::Backends backends;
    backends.output = std::move(owned);
    backends.capture = std::make_unique<FakeCapture>();
    // Boxes left by an earlier start are dropped, so a test that starts twice sees only those of
    // the latest start.
    ErrorBoxes().clear();
    testing::internal::CaptureStdout();
    s.system = std::make_unique<SoundSystem>(std::move(backends));
    s.printed = testing::internal::GetCapturedStdout();
    return s;
}

const char kNoDriverLines[] = "FMOD version 0x10000\n\tNum hardware channels: 0\n\tNum drivers: 0\n";

TEST(SoundSystemStart, NoDriverTakesTheNoSoundPath) {
    Started s = Start({});
    EXPECT_EQ(kNoDriverLines, s.printed);
    EXPECT_TRUE(ErrorBoxes().empty());
    EXPECT_TRUE(s.system->m_initialised);
    // With no driver nothing is opened, yet the system counts as initialised and reports the
    // no-sound output.
    EXPECT_TRUE(s.drivers->m_opened.empty());
    audio::OutputType output = audio::kOutputAutoDetect;
    s.system->m_system->GetOutput(&output);
    EXPECT_EQ(audio::kOutputNoSound, output);

    // Sounds load, report their length and play; nothing fails.
    const std::string path = TempPath("nodriver.wav");
    WriteSine(path, {440.0}, 0.5);
    StrongHandle<Sound> sound = s.system->GetSound(path, false, false);
    // 0.5 seconds of sine is 500 ms; the length comes from the file and needs no device.
    EXPECT_EQ(500, sound->GetTotalLenMillisec());
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());
    // No output stream was opened, so there is nothing to request frames from and Update runs
    // alone.
    s.system->Update();
    sound->SetPan(0.5f);
    sound->SetPaused(true);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(0.0f, sound->GetSpectrumValue(3));
    // Adding "" makes a separate string with equal text, which shows that the cache compares
    // contents. The different flags are ignored, since the sound already exists.
    StrongHandle<Sound> streamed = s.system->GetSound(path + "", true, true);
    EXPECT_EQ(sound.Get(), streamed.Get());
    s.system->Update();
    EXPECT_TRUE(ErrorBoxes().empty());
    std::remove(path.c_str());
}

TEST(SoundSystemStart, PrintsItsDriversAndOpensDriverZero) {
    Started s = Start(
        {{"First", audio::kCapsNone, audio::kSpeakerStereo}, {"Second", audio::kCapsNone, audio::kSpeakerStereo}});
    EXPECT_EQ("FMOD version 0x10000\n\tNum hardware channels: 0\n\tNum drivers: 2\n", s.printed);
    ASSERT_EQ(1u, s.drivers->m_opened.size());
    const audio::OutputFormat& f = s.drivers->m_opened[0];
    EXPECT_EQ(44100, f.rate);
    EXPECT_EQ(audio::kFormatPcm16, f.sampleFormat);
    EXPECT_EQ(1024, f.blockFrames);
    // Four blocks of 1024 frames are 4096 frames, about 93 ms at 44100 Hz.
    EXPECT_EQ(4, f.numBlocks);
    EXPECT_TRUE(ErrorBoxes().empty());
}

// A driver as it describes itself, by name and caps, followed by the output format that must be
// chosen for it.
struct DriverCase {
    const char* name;
    uint32_t caps;
    int rate;
    audio::SoundFormat format;
    int numBlocks;
};

class SoundSystemDrivers : public ::testing::TestWithParam<DriverCase> {};

// Two independent choices are checked. A name containing "SigmaTel", matched with its exact case,
// gives 48000 Hz float, so "SIGMATEL" keeps 44100 Hz PCM16. The emulated caps raise the blocks
// from 4 to 10, about 232 ms at 44100 Hz. "SigmaTel via server" meets both conditions and gets
// both changes.
TEST_P(SoundSystemDrivers, DriverNameAndCapsChooseTheFormat) {
    const DriverCase c = GetParam();
    Started s = Start({{c.name, c.caps, audio::kSpeakerStereo}});
    ASSERT_EQ(1u, s.drivers->m_opened.size());
    const audio::OutputFormat& f = s.drivers->m_opened[0];
    EXPECT_EQ(c.rate, f.rate) << c.name;
    EXPECT_EQ(c.format, f.sampleFormat) << c.name;
    EXPECT_EQ(1024, f.blockFrames) << c.name;
    EXPECT_EQ(c.numBlocks, f.numBlocks) << c.name;
    EXPECT_TRUE(ErrorBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Described, SoundSystemDrivers,
    ::testing::Values(
        DriverCase{"SigmaTel", audio::kCapsNone, 48000, audio::kFormatPcmFloat, 4},
        DriverCase{"Speakers (SigmaTel High Definition Audio)", audio::kCapsNone, 48000, audio::kFormatPcmFloat, 4},
        DriverCase{"sigmatel audio", audio::kCapsNone, 44100, audio::kFormatPcm16, 4},
        DriverCase{"SIGMATEL", audio::kCapsNone, 44100, audio::kFormatPcm16, 4},
        DriverCase{"PulseAudio Default", audio::kCapsHardwareEmulated, 44100, audio::kFormatPcm16, 10},
        DriverCase{"SigmaTel via server", audio::kCapsHardwareEmulated, 48000, audio::kFormatPcmFloat, 10},
        DriverCase{"Plain", audio::kCapsHardware, 44100, audio::kFormatPcm16, 4}));

TEST(SoundSystemStart, ALayoutTheMixerCannotTakeIsRetriedInStereoOnce) {
    // The driver says 5.1: the first init fails for its layout, the second runs in stereo.
    Started s = Start({{"Surround", audio::kCapsNone, audio::kSpeaker5Point1}});
    EXPECT_TRUE(s.system->m_initialised);
    EXPECT_TRUE(ErrorBoxes().empty());
    // The 5.1 attempt failed before it reached the device, so the stereo open is the only one
    // recorded.
    ASSERT_EQ(1u, s.drivers->m_opened.size());
    EXPECT_EQ(audio::kSpeakerStereo, s.drivers->m_opened[0].speakerMode);
    EXPECT_EQ(2, s.drivers->m_opened[0].channels);

    // A device that refuses its layout at open: one more open, in stereo.
    Started d = Start({{"Quad", audio::kCapsNone, audio::kSpeakerMono}}, true);
    EXPECT_TRUE(d.system->m_initialised);
    // Mono gets past the mixer and is refused by the device itself, so both attempts are recorded,
    // in order.
    ASSERT_EQ(2u, d.drivers->m_opened.size());
    EXPECT_EQ(audio::kSpeakerMono, d.drivers->m_opened[0].speakerMode);
    EXPECT_EQ(audio::kSpeakerStereo, d.drivers->m_opened[1].speakerMode);
    EXPECT_TRUE(ErrorBoxes().empty());
}

TEST(SoundSystemStart, AFailedInitIsShownOnceAndNothingBreaks) {
    // The driver is stereo already and the retry happens all the same, so a device that refuses
    // everything sees exactly two opens. Only the final failure is shown, hence one box.
    Started s = Start({{"Broken", audio::kCapsNone, audio::kSpeakerStereo}}, false, true);
    ASSERT_EQ(2u, s.drivers->m_opened.size());  // the stereo retry, and no more
    ASSERT_EQ(1u, ErrorBoxes().size());
    EXPECT_EQ("FMOD Error", ErrorBoxes()[0].caption);
    char expected[64];
    // The expected text is built from the error constant, in upper-case hex as the box shows it.
    std::snprintf(expected, sizeof expected, "Error 0x%X, result",
                  static_cast<unsigned>(audio::kErrOutputCreateBuffer));
    EXPECT_EQ(expected, ErrorBoxes()[0].text);
    EXPECT_FALSE(s.system->m_initialised);

    // Every call still runs: sounds stay empty and report 0.
    StrongHandle<Sound> sound = s.system->GetSound(TempPath("whatever.wav"), false, false);
    sound->Play();
    s.system->Update();
    EXPECT_EQ(0, sound->GetTotalLenMillisec());
    EXPECT_FALSE(sound->IsPlaying());
    // Still the one box from the start: the calls above on the failed system added none.
    EXPECT_EQ(1u, ErrorBoxes().size());
}

TEST(SoundSystemStart, ServiceIsCreatedOnceAndDestroyed) {
    audio::Backends backends;
    backends.output = std::make_unique<audio::LoopbackDevices>();
    testing::internal::CaptureStdout();
    SoundSystem* first = CreateSoundSystem(std::move(backends));
    // The second call is given no backends and must return the existing system. A second probe
    // would print the driver lines again and break the comparison of the printed text below.
    SoundSystem* again = CreateSoundSystem();  // exists: no new system, no second probe
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, g_soundSystem);
    EXPECT_EQ("FMOD version 0x10000\n\tNum hardware channels: 0\n\tNum drivers: 1\n", printed);
    // The service is global, so the test has to destroy it itself or it would still be there for
    // the tests that follow.
    DestroySoundSystem();
    EXPECT_EQ(nullptr, g_soundSystem);
}

// ---------------------------------------------------------------- cache

class SoundCache : public ::testing::Test {
protected:
    void SetUp() override {
        // Three files of 440, 880 and 1320 Hz, each 0.2 seconds long, which is 8820 frames or 200
        // ms.
        for (int i = 0; i < 3; ++i) WriteSine(Path(i), {440.0 * (i + 1)}, 0.2);
        started = Start({{"Loopback", audio::kCapsNone, audio::kSpeakerStereo}});
    }
    void TearDown() override {
        // The system goes first, so no stream is still using a file when it is removed.
        started.system.reset();
        for (int i = 0; i < 3; ++i) std::remove(Path(i).c_str());
    }
    static std::string Path(int i) { return TempPath("cache" + std::to_string(i) + ".wav"); }
    SoundSystem& sounds() { return *started.system; }
    Started started;
};

TEST_F(SoundCache, SamePathSameSoundWithTheFirstFlags) {
    // GetSound takes the stream flag before the loop flag. The first call asks for a stream
    // without looping, and the second, with both flags reversed, must not change that.
    StrongHandle<Sound> a = sounds().GetSound(Path(0), true, false);
    StrongHandle<Sound> b = sounds().GetSound(Path(0), false, true);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(2, a->m_refCount);  // one per holder: the cache holds none
    uint32_t mode = 0;
    a->m_sound->GetMode(&mode);
    EXPECT_TRUE(mode & audio::kModeCreateStream);
    EXPECT_FALSE(mode & audio::kModeLoopNormal);
    // The key is the exact text.
    StrongHandle<Sound> other = sounds().GetSound("./" + Path(0), false, true);
    EXPECT_NE(a.Get(), other.Get());
    // a and b share one entry. The "./" spelling makes a second one, as paths are not normalised.
    EXPECT_EQ(2u, sounds().m_soundCache.size());
}

TEST_F(SoundCache, FirstCreatedAsSampleLoopingStaysSo) {
    // Sound(a, 1) then Sound(a, 0, 1): one object, looping, decoded whole.
    StrongHandle<Sound> a = sounds().GetSound(Path(1), false, true);
    StrongHandle<Sound> b = sounds().GetSound(Path(1), true, false);
    EXPECT_EQ(a.Get(), b.Get());
    // The whole mode is compared, so a stream flag added by the second call would fail the test as
    // well.
    EXPECT_EQ(audio::kModeCreateSample | audio::kModeLoopNormal | audio::kMode2d | audio::kModeSoftware, a->m_mode);
}

TEST_F(SoundCache, EntryLeavesWithItsLastHolder) {
    {
        StrongHandle<Sound> a = sounds().GetSound(Path(0), false, false);
        EXPECT_EQ(1u, sounds().m_soundCache.size());
    }
    // The handle's end was enough to remove the entry; no Update is needed in between.
    EXPECT_TRUE(sounds().m_soundCache.empty());
    StrongHandle<Sound> again = sounds().GetSound(Path(0), false, false);
    EXPECT_EQ(200, again->GetTotalLenMillisec());
}

TEST_F(SoundCache, AnalyticsCountCachedSoundsAndPlayingChannels) {
    // The handles stay in this array until the test ends. The cache does not hold sounds itself,
    // so temporary handles would leave it empty and numSounds at 0.
    StrongHandle<Sound> s[3];
    for (int i = 0; i < 3; ++i) s[i] = sounds().GetSound(Path(i), false, false);
    s[0]->Play();
    s[1]->Play();
    s[1]->Play();
    // Frames are rendered before the Update, so the figures are read from a running mixer.
    started.drivers->Output()->Request(1024);
    sounds().Update();
    SoundAnalytics a = sounds().Analytics();
    EXPECT_EQ(3, a.numSounds);
    EXPECT_EQ(128, SoundAnalytics::kMaxSounds);
    // One channel for the first sound and two for the second, which was played twice. The third
    // sound is cached but never played, so it counts in numSounds only.
    EXPECT_EQ(3, a.channels);
    // 8820 frames of two bytes for each of three sounds give 52920 bytes as the lower bound.
    EXPECT_GT(a.memoryUsed, 3 * 8820 * 2);  // the three sounds' samples, at least
    EXPECT_EQ(0.0f, a.geometry);
    EXPECT_GE(a.total, a.dsp);
}

TEST_F(SoundCache, SoundsOutliveTheSystemHarmlessly) {
    StrongHandle<Sound> s = sounds().GetSound(Path(0), false, false);
    s->Play();
    // The system goes while s still holds a sound with a playing channel. The sound must lose its
    // owner pointer here, since every later call would otherwise reach a destroyed system.
    // TearDown resets the empty pointer again, which does nothing.
    started.system.reset();
    EXPECT_EQ(nullptr, s->m_owner);
    s->Play();
    s->Stop();
    s->SetVolume(0.5f);
    EXPECT_EQ(0, s->GetCurrPosMillisec());
    EXPECT_FALSE(s->IsPlaying());
    // The length was 200 ms while the system lived. It now reads 0, as for a sound that never
    // loaded.
    EXPECT_EQ(0, s->GetTotalLenMillisec());
    s->Reload();
}

}  // namespace
