// Sounds as scripts use them, over a sound system on the loopback driver:
// the volume kept for the next Play, the newest channel, pause and spectrum,
// seeking, a missing file and Reload; files that cannot be used and streams
// whose file is written over, each told in one console line.
#include "audio/sound.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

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

// ------------------------------------------------- files that cannot be used

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct UnusableCase {
    const char* name;  // the file's name in the temporary directory; "" for the empty path
    enum { kMissing, kFolder, kBytes } kind;
    std::vector<uint8_t> bytes;
    // The cause the line gives; a cause in libsndfile's words is checked up to
    // where they begin (their wording is the library's).
    const char* cause;
    bool causeIsPrefix;
};

TEST_F(SoundObject, FilesThatCannotBeUsedSaySoInOneLine) {
    const std::vector<uint8_t> wav = ReadBytes(Path());
    ASSERT_GT(wav.size(), 44u);
    std::vector<uint8_t> noData(wav.begin(), wav.begin() + 44);  // a whole header announcing no samples
    noData[40] = noData[41] = noData[42] = noData[43] = 0;
    const UnusableCase cases[] = {
        {"missing.ogg", UnusableCase::kMissing, {}, "not found", false},
        {"a_folder.wav", UnusableCase::kFolder, {}, "a folder, not a file", false},
        {"empty.wav", UnusableCase::kBytes, {}, "the file is empty", false},
        {"random.ogg", UnusableCase::kBytes, RandomBytes(5000, 1), "not a readable sound file (", true},
        {"random.wav", UnusableCase::kBytes, RandomBytes(5000, 2), "not a readable sound file (", true},
        {"header_cut_12.wav", UnusableCase::kBytes, {wav.begin(), wav.begin() + 12}, "not a readable sound file (",
         true},
        {"header_cut_30.wav", UnusableCase::kBytes, {wav.begin(), wav.begin() + 30}, "not a readable sound file (",
         true},
        {"header_only.wav", UnusableCase::kBytes, noData, "it holds no sound (no sample frames)", false},
        {"", UnusableCase::kMissing, {}, "the path is empty", false},
    };
    for (const UnusableCase& c : cases) {
        const std::string path = *c.name ? TempPath(c.name) : std::string();
        if (c.kind == UnusableCase::kFolder) {
            ASSERT_EQ(0, mkdir(path.c_str(), 0700)) << path;
        }
        if (c.kind == UnusableCase::kBytes) WriteBytes(path, c.bytes);
        const std::string head = "Sound: cannot load '" + path + "': ";
        // Both ways of loading, one after the other: the first sound leaves
        // the cache when it is dropped, so the second loads anew.
        for (bool stream : {false, true}) {
            SCOPED_TRACE(std::string(*c.name ? c.name : "(empty path)") + (stream ? ", streamed" : ", sample"));
            testing::internal::CaptureStdout();
            {
                StrongHandle<Sound> s = sounds->GetSound(path, stream, true);
                StrongHandle<Sound> again = sounds->GetSound(path, false, false);  // cached: not loaded again
                EXPECT_EQ(s.Get(), again.Get());
                // Usable as before: empty, silent, reporting 0.
                EXPECT_EQ(nullptr, s->m_sound);
                s->Play();
                EXPECT_EQ(0.0, Peak(Render(2000), 2, 0));
                EXPECT_FALSE(s->IsPlaying());
                EXPECT_EQ(0, s->GetTotalLenMillisec());
                EXPECT_EQ(0, s->GetCurrPosMillisec());
            }
            const std::string said = testing::internal::GetCapturedStdout();
            ASSERT_EQ(1, CountOf(said, "\n")) << said;
            ASSERT_EQ(0u, said.find(head)) << said;
            const std::string cause = said.substr(head.size(), said.size() - head.size() - 1);
            if (c.causeIsPrefix) {
                EXPECT_EQ(0u, cause.find(c.cause)) << said;
                EXPECT_EQ(')', cause.back()) << said;
                EXPECT_GT(cause.size(), std::string(c.cause).size() + 1) << said;  // libsndfile said something
            } else {
                EXPECT_EQ(c.cause, cause) << said;
            }
        }
        if (c.kind == UnusableCase::kFolder) rmdir(path.c_str());
        if (c.kind == UnusableCase::kBytes) std::remove(path.c_str());
    }
}

TEST_F(SoundObject, ReloadTriesAgainAndSaysSoAgain) {
    const std::string path = TempPath("later.wav");
    testing::internal::CaptureStdout();
    StrongHandle<Sound> s = sounds->GetSound(path, false, false);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ("Sound: cannot load '" + path + "': not found\n", said);
    testing::internal::CaptureStdout();
    s->Reload();
    said = testing::internal::GetCapturedStdout();
    EXPECT_EQ("Sound: cannot load '" + path + "': not found\n", said);
    // Once the file is there, Reload loads it, and says nothing.
    WriteSine(path, {1000.0}, 0.5);
    testing::internal::CaptureStdout();
    s->Reload();
    said = testing::internal::GetCapturedStdout();
    std::remove(path.c_str());
    EXPECT_EQ("", said);
    EXPECT_EQ(500, s->GetTotalLenMillisec());
}

TEST_F(SoundObject, FilesThatLoadSayNothing) {
    testing::internal::CaptureStdout();
    for (bool stream : {false, true}) {
        StrongHandle<Sound> s = sounds->GetSound(Path(), stream, stream);
        s->Play();
        Render(44100 + 4410);  // past the end: a looping stream goes round
        s->SetPosMillisec(500);
        Render(4410);
        EXPECT_EQ(1000, s->GetTotalLenMillisec());
    }
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

// ------------------------------------------------- streams written over

struct OverwriteCase {
    const char* name;
    const char* extension;       // the streamed file's kind
    std::vector<uint8_t> bytes;  // what it is written over with, in place
};

TEST_F(SoundObject, AStreamWhoseFileIsWrittenOverSaysSoOnceAndTheRestPlaysOn) {
    const std::string other = TempPath("overwrite_other.wav");
    WriteSine(other, {1000.0}, 2.0);
    const std::string ogg = TempPath("overwrite_source.ogg");
    WriteSine(ogg, {440.0, 440.0}, 0.3);
    const std::vector<uint8_t> oggBytes = ReadBytes(ogg);
    std::remove(ogg.c_str());
    const OverwriteCase cases[] = {
        {"wav_emptied", ".wav", {}},
        {"ogg_emptied", ".ogg", {}},
        {"ogg_random", ".ogg", RandomBytes(3000, 3)},
        {"ogg_another_ogg", ".ogg", oggBytes},
        {"ogg_cut", ".ogg", {oggBytes.begin(), oggBytes.begin() + oggBytes.size() / 3}},
    };
    for (const OverwriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(std::string("overwritten_") + c.name + c.extension);
        WriteSine(path, {660.0}, 0.1);  // 4410 frames: it loops several times in a render
        StrongHandle<Sound> s = sounds->GetSound(path, true, true);
        ASSERT_NE(nullptr, s->m_sound);
        s->Play();
        testing::internal::CaptureStdout();
        EXPECT_GT(Peak(Render(10000), 2, 0), 0.1);  // round and round
        usleep(10000);  // a modification time the file system can tell from the first
        WriteBytes(path, c.bytes);
        for (int i = 0; i < 10; ++i) Render(4410);
        const bool stopped = !s->IsPlaying();
        // A new Play reads the file anew (it may be a sound again) and adds
        // no second line whatever it finds.
        s->Play();
        for (int i = 0; i < 5; ++i) Render(4410);
        s->Stop();
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(stopped);
        EXPECT_EQ(1, CountOf(said, "\n")) << said;
        EXPECT_EQ(0u, said.find("Sound: streaming '" + path + "' stopped: ")) << said;
        // The engine goes on: another sound plays.
        StrongHandle<Sound> next = sounds->GetSound(other, false, false);
        next->Play();
        EXPECT_NEAR(kCentreRms, Rms(Render(4410), 2, 0), 0.002);
        next->Stop();
        std::remove(path.c_str());
    }
    std::remove(other.c_str());
}

TEST_F(SoundObject, AStreamWrittenOverInPlaceWithTheSameSoundPlaysOnQuietly) {
    // A file written again with what it held (a save of the same sound) is
    // still the sound: nothing to say.
    const std::string path = TempPath("rewritten.wav");
    WriteSine(path, {660.0}, 0.1);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    StrongHandle<Sound> s = sounds->GetSound(path, true, true);
    s->Play();
    testing::internal::CaptureStdout();
    Render(10000);
    WriteBytes(path, bytes);
    std::vector<float> out;
    for (int i = 0; i < 5; ++i) out = Render(4410);
    const std::string said = testing::internal::GetCapturedStdout();
    std::remove(path.c_str());
    EXPECT_EQ("", said);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_GT(Peak(out, 2, 0), 0.1);
}

}  // namespace
