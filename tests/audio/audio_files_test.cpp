// Missing, malformed and truncated sound files: each gives a clear result
// (the sound loads with what the file really holds, or creation fails with
// a file error), and nothing that loads can make playing crash. A short
// mutation pass runs damaged copies of real files through both ways of
// loading and a little playing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "audio/sound.h"
#include "audio/sound_system.h"
#include "audio_test_util.h"

using namespace velm_test;
namespace audio = velm::audio;

namespace {

// A file that cannot be opened yields an empty vector, not an error. Callers that index into the
// result, such as those taking the first 44 bytes of the WAV, therefore depend on the suite's
// set-up having written it.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening for output truncates, so a shorter copy written under a reused name keeps no tail of the
// longer one. The temporary stream closes at the end of the statement, which puts the whole file
// on disk before the caller loads it.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Loads the file both ways; when it loads, plays it for a while and asks
// everything a script could. Returns the two creation results.
std::pair<audio::Result, audio::Result> Exercise(LoopbackSystem& lb, const std::string& path) {
    audio::Result results[2];
    // The order here is the order of the returned pair: first the sample, then the stream. The
    // stream loops, so a very short one also has to wrap while the frames below are rendered.
    const uint32_t modes[2] = {audio::kModeCreateSample, audio::kModeCreateStream | audio::kModeLoopNormal};
    for (int i = 0; i < 2; ++i) {
        audio::Sound* s = nullptr;
        results[i] = lb.system->CreateSound(path.c_str(), modes[i], nullptr, &s);
        if (results[i] != audio::kOk) {
            // A refused file must leave no sound behind, so there is nothing to release before the
            // other mode is tried.
            EXPECT_EQ(nullptr, s);
            continue;
        }
        uint32_t length = 0;
        EXPECT_EQ(audio::kOk, s->GetLength(&length, audio::kTimePcm));
        // A file that loads must hold at least one frame. This also keeps the seek to length / 2
        // below inside the sound.
        EXPECT_GT(length, 0u);
        audio::Channel ch;
        // Results inside this block go unchecked on purpose: a short sample may already have
        // ended, which makes its handle stale, and these calls must then fail without crashing.
        if (lb.system->PlaySound(s, false, &ch) == audio::kOk) {
            lb.Render(3000);
            float spectrum[64];
            ch.GetSpectrum(spectrum, 64, 0, audio::kWindowBlackman);
            ch.SetPosition(length / 2, audio::kTimePcm);
            lb.Render(3000);
            uint32_t pos = 0;
            ch.GetPosition(&pos, audio::kTimeMs);
        }
        // Releasing the sound also stops its channel, so the second mode starts with nothing left
        // over from the first.
        s->Release();
    }
    return {results[0], results[1]};
}

// The only failures a damaged file may give. Any other code, such as an invalid parameter or an
// uninitialized system, fails the test that asks.
bool IsFileResult(audio::Result r) {
    return r == audio::kErrFileBad || r == audio::kErrFileNotFound || r == audio::kErrFormat;
}

// The three good files are written once for the suite and only read by the tests, which damage
// copies in memory. The loopback system and the list of made files are new for each test.
class AudioFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WriteSine(Wav(), {440.0, 660.0}, 0.5);
        WriteSine(Ogg(), {440.0}, 0.5);
        WriteSine(Flac(), {440.0}, 0.5);
    }
    static void TearDownTestSuite() {
        for (const std::string& p : {Wav(), Ogg(), Flac()}) std::remove(p.c_str());
    }
    void TearDown() override {
        for (const std::string& p : made) std::remove(p.c_str());
    }
    static std::string Wav() { return TempPath("good.wav"); }
    static std::string Ogg() { return TempPath("good.ogg"); }
    static std::string Flac() { return TempPath("good.flac"); }
    // Stores the path before writing, so TearDown removes the file however the test ends. A name
    // used twice is listed twice, which does no harm: the second removal merely finds nothing.
    std::string Made(const std::string& name, const std::vector<uint8_t>& bytes) {
        made.push_back(TempPath(name));
        WriteBytes(made.back(), bytes);
        return made.back();
    }

    LoopbackSystem lb;
    std::vector<std::string> made;
};

struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
    audio::Result expected;
};

std::vector<uint8_t> Text(const char* s) {
    return std::vector<uint8_t>(s, s + std::strlen(s));
}

TEST_F(AudioFiles, MissingAndMalformedFilesFailClearly) {
    std::vector<uint8_t> junk(5000);
    // A fixed seed gives the same junk on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (auto& b : junk) b = static_cast<uint8_t>(rng());
    const std::vector<uint8_t> wav = ReadBytes(Wav());
    // Twelve bytes are the RIFF tag, the size and the WAVE tag, with no chunk after them.
    std::vector<uint8_t> headerOnly(wav.begin(), wav.begin() + 12);
    // A valid header announcing no samples at all.
    std::vector<uint8_t> noData(wav.begin(), wav.begin() + 44);
    // Bytes 40 to 43 hold the size of the data chunk in a plain 44-byte WAV header, so this relies
    // on the test writer producing exactly that layout.
    noData[40] = noData[41] = noData[42] = noData[43] = 0;
    const BadCase cases[] = {
        {"empty", {}, audio::kErrFileBad},
        {"junk", junk, audio::kErrFileBad},
        {"text", Text("this is not a sound file at all, only words"), audio::kErrFileBad},
        {"riff_only", headerOnly, audio::kErrFileBad},
        {"no_data", noData, audio::kErrFileBad},
        {"ogg_magic_only", {'O', 'g', 'g', 'S', 0, 2, 0, 0}, audio::kErrFileBad},
    };
    for (const BadCase& c : cases) {
        // Each case is saved as .wav whatever its bytes are, including the one that starts like an
        // Ogg file.
        const std::string path = Made(std::string(c.name) + ".wav", c.bytes);
        const auto r = Exercise(lb, path);
        EXPECT_EQ(c.expected, r.first) << c.name << ": " << audio::ResultText(r.first);
        EXPECT_EQ(c.expected, r.second) << c.name << ": " << audio::ResultText(r.second);
    }
    // A directory that exists must be reported like a missing file, not as a bad one.
    for (const std::string& path : {TempPath("does_not_exist.ogg"), std::string("/tmp"), std::string("")}) {
        const auto r = Exercise(lb, path);
        EXPECT_EQ(audio::kErrFileNotFound, r.first) << "'" << path << "'";
        EXPECT_EQ(audio::kErrFileNotFound, r.second) << "'" << path << "'";
    }
    EXPECT_STRNE("", audio::ResultText(audio::kErrFileBad));
}

TEST_F(AudioFiles, TruncatedFilesLoadWhatTheyHold) {
    // Half of the WAV's samples are gone; its header still promises all of them.
    std::vector<uint8_t> wav = ReadBytes(Wav());
    // A frame here is two channels of 16 bits, 4 bytes. With 22050 frames the samples take 88200
    // bytes; halving them leaves 44100 bytes, which is 11025 frames or full / 2.
    const size_t full = (wav.size() - 44) / 4;
    wav.resize(44 + (wav.size() - 44) / 2);
    const std::string path = Made("half.wav", wav);
    audio::Sound* s = nullptr;
    ASSERT_EQ(audio::kOk, lb.system->CreateSound(path.c_str(), audio::kModeCreateSample, nullptr, &s));
    uint32_t frames = 0;
    s->GetLength(&frames, audio::kTimePcm);
    EXPECT_EQ(full / 2, frames);
    s->Release();
    Exercise(lb, path);

    for (const std::string& good : {Ogg(), Flac()}) {
        for (double keep : {0.75, 0.5, 0.1}) {
            std::vector<uint8_t> bytes = ReadBytes(good);
            bytes.resize(static_cast<size_t>(bytes.size() * keep));
            // The last five characters carry the extension over: 0.75 of good.ogg becomes
            // cut0.750000d.ogg, and of good.flac cut0.750000.flac.
            const auto r = Exercise(lb, Made("cut" + std::to_string(keep) + good.substr(good.size() - 5), bytes));
            // How much survives a cut depends on the format, so both loading and a file error are
            // accepted; only other codes are ruled out.
            EXPECT_TRUE(r.first == audio::kOk || IsFileResult(r.first)) << good << " " << keep;
            EXPECT_TRUE(r.second == audio::kOk || IsFileResult(r.second)) << good << " " << keep;
        }
    }
}

TEST_F(AudioFiles, UnusualButValidLayoutsPlay) {
    // Six channels keep their first two; 8-bit and 96 kHz files are resampled to the mix.
    const std::string six = TempPath("six.wav"), low = TempPath("fast.wav");
    made.push_back(six);
    made.push_back(low);
    WriteSine(six, {440.0, 880.0, 0, 0, 0, 0}, 0.2);
    WriteSine(low, {440.0}, 0.2, 96000);
    for (const std::string& path : {six, low}) {
        audio::Sound* s = nullptr;
        ASSERT_EQ(audio::kOk, lb.system->CreateSound(path.c_str(), audio::kModeDefault, nullptr, &s)) << path;
        int channels = 0;
        s->GetFormat(nullptr, nullptr, &channels, nullptr);
        EXPECT_LE(channels, 2);
        uint32_t ms = 0;
        s->GetLength(&ms, audio::kTimeMs);
        // The length must come from the file's own rate, not the mixer's: 19200 frames at 96000 Hz
        // are 200 ms.
        EXPECT_EQ(200u, ms);
        audio::Channel ch;
        lb.system->PlaySound(s, false, &ch);
        // 4410 frames are 100 ms of output, half of the sound, so the end is not reached.
        EXPECT_GT(Peak(lb.Render(4410), 2, 0), 0.1) << path;
        s->Release();
    }
}

TEST_F(AudioFiles, DamagedCopiesNeverCrash) {
    // One seeded generator runs through all rounds, so a failure repeats exactly, but adding or
    // reordering rounds changes the damage in the later ones.
    std::mt19937 rng(20240611);
    int loaded = 0, refused = 0;
    for (const std::string& good : {Wav(), Ogg(), Flac()}) {
        const std::vector<uint8_t> original = ReadBytes(good);
        // Sixty rounds give each of the three kinds of damage twenty turns per file.
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> bytes = original;
            switch (round % 3) {
            case 0:  // scattered bytes replaced
                // The limit is drawn again at each check. The first check passes whatever is
                // drawn, and k = 15 passes only if the draw gives 16, so between 1 and 16 bytes
                // are replaced.
                for (int k = 0; k < 1 + static_cast<int>(rng() % 16); ++k)
                    bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
                break;
            case 1:  // cut at a random length
                // The remainder is below the size, so the copy is always shorter and may be empty.
                bytes.resize(rng() % bytes.size());
                break;
            case 2:  // a run near the start (the headers) overwritten
                // Starts at byte 0 to 63 and runs for up to 24 bytes, so it touches nothing past
                // byte 86. The size check guards a file shorter than that.
                for (size_t k = rng() % 64, n = 0; k < bytes.size() && n < 24; ++k, ++n)
                    bytes[k] = static_cast<uint8_t>(rng());
                break;
            }
            // Every round of one format overwrites the same file, which works because Exercise has
            // released its sounds by the time it returns.
            const auto r = Exercise(lb, Made("damaged" + good.substr(good.size() - 5), bytes));
            for (audio::Result res : {r.first, r.second}) {
                EXPECT_TRUE(res == audio::kOk || IsFileResult(res)) << audio::ResultText(res);
                (res == audio::kOk ? loaded : refused)++;
            }
        }
    }
    // Both outcomes happened: the damage was neither always harmless nor always fatal.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(AudioFiles, TheGamesOwnSoundsLoad) {
    // Tests run from the repository root, where the engine finds its data.
    const struct {
        const char* path;
        uint32_t ms;
    } game[] = {{"game/shoal/snd/treeRustling.ogg", 4000}, {"game/shoal/snd/grassRustling.ogg", 3000}};
    for (const auto& g : game) {
        for (uint32_t mode : {audio::kModeCreateSample, audio::kModeCreateStream}) {
            audio::Sound* s = nullptr;
            ASSERT_EQ(audio::kOk, lb.system->CreateSound(g.path, mode, nullptr, &s)) << g.path;
            uint32_t ms = 0;
            s->GetLength(&ms, audio::kTimeMs);
            // The stream must report the same length as the fully decoded sample.
            EXPECT_EQ(g.ms, ms) << g.path;
            audio::Channel ch;
            lb.system->PlaySound(s, false, &ch);
            EXPECT_GT(Rms(lb.Render(22050), 2, 0), 0.01) << g.path;
            s->Release();
        }
    }
}

TEST_F(AudioFiles, EngineSoundOfADamagedFileReportsZero) {
    // Keeps what the sound system prints while it is being created out of the test's output.
    testing::internal::CaptureStdout();
    audio::Backends backends;
    backends.output = std::make_unique<audio::LoopbackDevices>();
    velm::SoundSystem sounds(std::move(backends));
    testing::internal::GetCapturedStdout();
    const std::string path = Made("engine_junk.ogg", Text("OggS but nothing after it"));
    // The handle is used without a check: even for a file that cannot be decoded GetSound must
    // give an object, whose failure shows only as zeros and as not playing.
    velm::StrongHandle<velm::Sound> s = sounds.GetSound(path, true, true);
    s->Play();
    sounds.Update();
    EXPECT_EQ(0, s->GetTotalLenMillisec());
    EXPECT_EQ(0, s->GetCurrPosMillisec());
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(0.0f, s->GetSpectrumValue(2));
}

}  // namespace
