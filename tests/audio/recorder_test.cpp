// The recorders' files: the WAV header rules, the output recorder's data
// against the mix it read, the microphone recorder's buffer positions
// (including a record position that wrapped), and what both do when used
// out of order, given a file they cannot open or write, or, for the
// microphone, when there is no capture device.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "audio/microphone_recorder.h"
#include "audio/sound.h"
#include "audio/sound_recorder.h"
#include "audio/sound_system.h"
#include "audio/wav_file.h"
#include "audio_test_util.h"

using namespace velm;
using namespace velm_test;

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t U16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
std::string Tag(const std::vector<uint8_t>& b, size_t at) {
    return std::string(b.begin() + at, b.begin() + at + 4);
}

// Checks every field of a header and that its lengths match the file.
void ExpectHeader(const std::vector<uint8_t>& file, uint32_t channels, uint32_t rate, uint32_t bits) {
    ASSERT_GE(file.size(), 44u);
    const uint32_t data = static_cast<uint32_t>(file.size() - 44);
    EXPECT_EQ("RIFF", Tag(file, 0));
    EXPECT_EQ(data + 36, U32(file, 4));
    EXPECT_EQ("WAVE", Tag(file, 8));
    EXPECT_EQ("fmt ", Tag(file, 12));
    EXPECT_EQ(16u, U32(file, 16));
    EXPECT_EQ(1u, U16(file, 20));
    EXPECT_EQ(channels, U16(file, 22));
    EXPECT_EQ(rate, U32(file, 24));
    EXPECT_EQ(rate * channels * bits / 8, U32(file, 28));
    EXPECT_EQ(channels * bits / 8, U16(file, 32));
    EXPECT_EQ(bits, U16(file, 34));
    EXPECT_EQ("data", Tag(file, 36));
    EXPECT_EQ(data, U32(file, 40));
}

int16_t Sample(const std::vector<uint8_t>& file, size_t index) {
    int16_t v;
    std::memcpy(&v, &file[44 + 2 * index], 2);
    return v;
}

struct HeaderCase {
    int channels, rate, bits;
    uint32_t data;
};

TEST(WavHeader, FieldsForEachLayout) {
    for (const HeaderCase& c : {HeaderCase{1, 44100, 16, 0}, HeaderCase{2, 44100, 16, 3200},
                                HeaderCase{2, 48000, 16, 123456}, HeaderCase{1, 8000, 8, 7}}) {
        const auto h = WavHeader(c.channels, c.rate, c.bits, c.data);
        std::vector<uint8_t> file(h.begin(), h.end());
        file.resize(44 + c.data);
        ExpectHeader(file, c.channels, c.rate, c.bits);
    }
    // Little-endian bytes, as a reader on any machine expects.
    const auto h = WavHeader(1, 44100, 16, 0x01020304);
    EXPECT_EQ(0x04, h[40]);
    EXPECT_EQ(0x01, h[43]);
    EXPECT_EQ(0x28, h[4]);  // 0x01020304 + 36
}

// A sound system on the loopback driver and a capture device that counts.
class Recorders : public ::testing::Test {
protected:
    void SetUp() override {
        auto out = std::make_unique<audio::LoopbackDevices>();
        devices = out.get();
        auto in = std::make_unique<FakeCapture>();
        mic = in.get();
        audio::Backends backends;
        backends.output = std::move(out);
        backends.capture = std::move(in);
        testing::internal::CaptureStdout();
        sounds = std::make_unique<SoundSystem>(std::move(backends));
        testing::internal::GetCapturedStdout();
        ErrorBoxes().clear();
    }
    void TearDown() override {
        sounds.reset();
        for (const std::string& p : paths) std::remove(p.c_str());
    }
    std::string File(const std::string& name) {
        paths.push_back(TempPath(name));
        return paths.back();
    }
    // Renders one engine frame's worth of mix.
    void Frame(int frames) {
        devices->Output()->Request(frames);
        sounds->Update();
    }

    std::unique_ptr<SoundSystem> sounds;
    audio::LoopbackDevices* devices = nullptr;
    FakeCapture* mic = nullptr;
    std::vector<std::string> paths;
};

// ------------------------------------------------------------ SoundRecorder

TEST_F(Recorders, SoundRecorderWritesTheMixItRead) {
    const std::string source = File("rec_source.wav");
    WriteSine(source, {1000.0, 250.0}, 1.0, 44100, 0.9);
    StrongHandle<Sound> s = sounds->GetSound(source, false, false);
    s->Play();
    s->SetPan(-0.3f);

    const std::string out = File("rec_out.wav");
    SoundRecorder recorder(sounds->m_system);
    recorder.RecordStart(out);
    std::fflush(recorder.m_file);
    ExpectHeader(ReadFile(out), 2, 44100, 16);  // length 0 until the end
    const int kUpdates = 5;
    for (int i = 0; i < kUpdates; ++i) {
        Frame(SoundRecorder::kFramesPerUpdate);
        recorder.Update();
    }
    recorder.RecordEnd();
    EXPECT_EQ(nullptr, recorder.m_file);
    EXPECT_EQ(kUpdates * 3200, recorder.m_bytesWritten);

    const std::vector<uint8_t> file = ReadFile(out);
    ASSERT_EQ(44u + kUpdates * 3200, file.size());
    ExpectHeader(file, 2, 44100, 16);
    // Each update took exactly the 800 frames just mixed.
    const std::vector<float>& mix = devices->Output()->m_frames;
    ASSERT_EQ(static_cast<size_t>(kUpdates * 800 * 2), mix.size());
    int loud = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        const int16_t expected = static_cast<int16_t>(std::max(-1.0f, std::min(1.0f, mix[i])) * 32767.0f);
        ASSERT_EQ(expected, Sample(file, i)) << "sample " << i;
        loud += std::abs(expected) > 10000;
    }
    EXPECT_GT(loud, 100);  // the mix was not silence
}

TEST_F(Recorders, SoundRecorderRecordsAgainAndIgnoresUpdatesWhenIdle) {
    SoundRecorder recorder(sounds->m_system);
    recorder.Update();  // not recording: nothing
    recorder.RecordEnd();
    EXPECT_EQ(0, recorder.m_bytesWritten);

    const std::string first = File("rec_first.wav"), second = File("rec_second.wav");
    recorder.RecordStart(first);
    recorder.Update();
    testing::internal::CaptureStdout();
    recorder.RecordStart(second);  // the first recording is finished first
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, said.find("SoundRecorder: RecordStart")) << said;
    recorder.Update();
    recorder.Update();
    recorder.RecordEnd();
    ExpectHeader(ReadFile(first), 2, 44100, 16);
    EXPECT_EQ(44u + 3200, ReadFile(first).size());
    ExpectHeader(ReadFile(second), 2, 44100, 16);
    EXPECT_EQ(44u + 6400, ReadFile(second).size());

    testing::internal::CaptureStdout();
    recorder.RecordStart("/nonexistent-dir/x.wav");
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("cannot be opened"));
    recorder.Update();
    recorder.RecordEnd();
    EXPECT_EQ(0, recorder.m_bytesWritten);
}

TEST_F(Recorders, SoundRecorderFinishesItsFileWhenDropped) {
    const std::string out = File("rec_dropped.wav");
    {
        SoundRecorder recorder(sounds->m_system);
        recorder.RecordStart(out);
        recorder.Update();
    }
    const std::vector<uint8_t> file = ReadFile(out);
    EXPECT_EQ(44u + 3200, file.size());
    ExpectHeader(file, 2, 44100, 16);
}

// ------------------------------------------------------- MicrophoneRecorder

TEST_F(Recorders, MicrophoneFileIsMono16BitAt44100) {
    const std::string out = File("mic.wav");
    MicrophoneRecorder recorder(sounds->m_system, out);
    ASSERT_NE(nullptr, recorder.m_sound);
    recorder.RecordStart();
    EXPECT_EQ(88200u, recorder.m_soundLength);
    ASSERT_EQ(1u, mic->opened.size());
    EXPECT_EQ(44100, mic->opened[0].first);
    EXPECT_EQ(1, mic->opened[0].second);
    std::fflush(recorder.m_file);
    ExpectHeader(ReadFile(out), 1, 44100, 16);

    mic->pending = 1000;
    recorder.Update();
    mic->pending = 500;
    recorder.Update();
    recorder.RecordEnd();
    EXPECT_EQ(nullptr, recorder.m_sound);
    EXPECT_EQ(nullptr, recorder.m_file);
    const std::vector<uint8_t> file = ReadFile(out);
    ASSERT_EQ(44u + 3000, file.size());
    ExpectHeader(file, 1, 44100, 16);
    for (size_t i = 0; i < 1500; ++i) ASSERT_EQ(static_cast<int16_t>(i), Sample(file, i));
    EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(Recorders, MicrophoneWrapWritesTheTailThenTheStart) {
    const std::string out = File("mic_wrap.wav");
    MicrophoneRecorder recorder(sounds->m_system, out);
    recorder.RecordStart();
    // 1.5 s, then 1 s more: the write position passes the end of the 2 s buffer.
    mic->pending = 66150;
    recorder.Update();
    EXPECT_EQ(66150u, recorder.m_lastPos);
    mic->pending = 44100;
    recorder.Update();
    EXPECT_EQ(66150u + 44100u - 88200u, recorder.m_lastPos);
    recorder.RecordEnd();
    const std::vector<uint8_t> file = ReadFile(out);
    const size_t total = 66150 + 44100;
    ASSERT_EQ(44u + 2 * total, file.size());
    ExpectHeader(file, 1, 44100, 16);
    // The counting signal comes out unbroken: the buffer's tail, then its start.
    for (size_t i = 0; i < total; ++i) ASSERT_EQ(static_cast<int16_t>(i), Sample(file, i)) << i;
}

TEST_F(Recorders, MicrophoneBytesWrittenCarryOverAndHeaderFollowsThem) {
    const std::string out = File("mic_nothing.wav");
    MicrophoneRecorder recorder(sounds->m_system, out);
    recorder.RecordStart();
    recorder.Update();  // nothing recorded yet
    recorder.RecordEnd();
    const std::vector<uint8_t> file = ReadFile(out);
    EXPECT_EQ(44u, file.size());
    ExpectHeader(file, 1, 44100, 16);
}

struct MisuseCase {
    const char* name;
    std::vector<char> calls;  // S start, U update, E end
    const char* said;         // expected in what was printed ("" for nothing)
    int timesSaid;
};

class MicrophoneMisuse : public Recorders, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(MicrophoneMisuse, OutOfOrderCallsAreReportedOnceAndIgnored) {
    const MisuseCase c = GetParam();
    const std::string out = File(std::string("mic_misuse_") + c.name + ".wav");
    MicrophoneRecorder recorder(sounds->m_system, out);
    testing::internal::CaptureStdout();
    for (char call : c.calls) {
        mic->pending += 100;
        if (call == 'S') recorder.RecordStart();
        if (call == 'U') recorder.Update();
        if (call == 'E') recorder.RecordEnd();
    }
    const std::string said = testing::internal::GetCapturedStdout();
    int times = 0;
    for (size_t at = said.find(c.said); *c.said && at != std::string::npos; at = said.find(c.said, at + 1)) ++times;
    EXPECT_EQ(c.timesSaid, times) << said;
    if (c.timesSaid) {
        EXPECT_NE(std::string::npos, said.find("MicrophoneRecorder '" + out + "'")) << said;
    }
    EXPECT_TRUE(ErrorBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Recorders, MicrophoneMisuse,
    ::testing::Values(MisuseCase{"update_first", {'U', 'U', 'U'}, "Update before RecordStart is ignored", 1},
                      MisuseCase{"end_first", {'E', 'S', 'U', 'E'}, "RecordEnd before RecordStart is ignored", 1},
                      MisuseCase{"start_twice", {'S', 'U', 'S', 'S', 'U', 'E'}, "RecordStart while recording", 1},
                      MisuseCase{"after_end", {'S', 'E', 'U', 'E', 'S'}, "after RecordEnd is ignored", 3},
                      MisuseCase{"in_order", {'S', 'U', 'U', 'E'}, "", 0}));

TEST_F(Recorders, MicrophoneStartTwiceKeepsOneRecording) {
    const std::string out = File("mic_twice.wav");
    MicrophoneRecorder recorder(sounds->m_system, out);
    recorder.RecordStart();
    mic->pending = 100;
    recorder.Update();
    testing::internal::CaptureStdout();
    recorder.RecordStart();
    testing::internal::GetCapturedStdout();
    mic->pending = 100;
    recorder.Update();
    recorder.RecordEnd();
    const std::vector<uint8_t> file = ReadFile(out);
    ASSERT_EQ(44u + 400, file.size());
    for (size_t i = 0; i < 200; ++i) ASSERT_EQ(static_cast<int16_t>(i), Sample(file, i));
}

TEST_F(Recorders, MicrophoneUnwritableFileIsReported) {
    MicrophoneRecorder recorder(sounds->m_system, "/nonexistent-dir/mic.wav");
    testing::internal::CaptureStdout();
    recorder.RecordStart();
    recorder.Update();
    recorder.RecordEnd();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, said.find("cannot be opened for writing")) << said;
    EXPECT_EQ(nullptr, recorder.m_sound);  // released at the end as usual
    bool recording = true;
    sounds->m_system->IsRecording(0, &recording);
    EXPECT_FALSE(recording);
}

TEST_F(Recorders, MicrophoneWithoutCaptureDeviceShowsTheErrorBoxes) {
    mic->numDevices = 0;
    const std::string out = File("mic_nodevice.wav");
    MicrophoneRecorder recorder(sounds->m_system, out);
    recorder.RecordStart();
    recorder.Update();
    recorder.RecordEnd();
    ASSERT_EQ(2u, ErrorBoxes().size());
    char text[128];
    std::snprintf(text, sizeof text, "Error 0x%X, m_fmodsys->getRecordDriverInfo(1, name, 256, 0)",
                  static_cast<unsigned>(audio::kErrInvalidParam));
    EXPECT_EQ(text, ErrorBoxes()[0].text);
    std::snprintf(text, sizeof text, "Error 0x%X, m_fmodsys->recordStart(m_recordDriver, m_fmodsnd, true)",
                  static_cast<unsigned>(audio::kErrInvalidParam));
    EXPECT_EQ(text, ErrorBoxes()[1].text);
    ExpectHeader(ReadFile(out), 1, 44100, 16);
    EXPECT_EQ(44u, ReadFile(out).size());
}

// A real microphone, when the machine has one.
TEST(MicrophoneDevice, RecordsFromTheDefaultInput) {
    audio::Backends backends;
    backends.output = std::make_unique<audio::LoopbackDevices>();  // the capture side is the machine's own
    testing::internal::CaptureStdout();
    SoundSystem sounds(std::move(backends));
    testing::internal::GetCapturedStdout();
    int drivers = 0;
    sounds.m_system->GetRecordNumDrivers(&drivers);
    if (drivers == 0)
        GTEST_SKIP() << "no capture device on this machine (OpenAL lists none that opens): "
                        "recording from a real microphone cannot be tested here";
    const std::string out = TempPath("mic_device.wav");
    MicrophoneRecorder recorder(sounds.m_system, out);
    recorder.RecordStart();
    for (int i = 0; i < 20; ++i) {
        recorder.Update();
        usleep(10000);
    }
    recorder.RecordEnd();
    const std::vector<uint8_t> file = ReadFile(out);
    ExpectHeader(file, 1, 44100, 16);
    EXPECT_GT(file.size(), 44u);
    std::remove(out.c_str());
}

// ------------------------------------------------------- failed writes

// While it lives, no file may be written at or past `bytes` (writes fail with
// EFBIG; the signal that would end the process is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

// Standard output into a pipe while it lives: no file, so a size limit
// cannot swallow what is said. (What a test says here stays well inside a
// pipe's buffer.)
class PipedStdout {
public:
    PipedStdout() {
        std::fflush(stdout);
        m_ok = pipe(m_pipe) == 0;
        m_saved = dup(1);
        if (m_ok) dup2(m_pipe[1], 1);
    }
    ~PipedStdout() { Take(); }
    // Everything said since the start; stdout is itself again.
    std::string Take() {
        if (m_saved < 0) return m_text;
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
        m_saved = -1;
        if (!m_ok) return m_text;
        close(m_pipe[1]);
        char buffer[4096];
        for (ssize_t n; (n = read(m_pipe[0], buffer, sizeof buffer)) > 0;) m_text.append(buffer, n);
        close(m_pipe[0]);
        return m_text;
    }

private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
    bool m_ok = false;
    std::string m_text;
};

struct WriteFailureCase {
    const char* name;
    const char* target;  // a path, or null for a file of the temporary directory
    rlim_t sizeLimit;    // 0: none
    char limitDuring;    // R the whole recording, E only while it ends
    int updates;
    int error;    // the errno the line names
    char saidBy;  // S at RecordStart, U by the last Update, E at RecordEnd
};

// /dev/full takes nothing; a size limit past the header fails part way
// through; one below the header's end fails only when the header is
// rewritten with the final length.
const WriteFailureCase kWriteFailures[] = {
    {"dev_full", "/dev/full", 0, 'R', 3, ENOSPC, 'S'},
    {"full_part_way", nullptr, 44 + 5000, 'R', 12, EFBIG, 'U'},
    {"header_at_the_end", nullptr, 20, 'E', 2, EFBIG, 'E'},
};

class RecorderWriteFailure : public Recorders, public ::testing::WithParamInterface<WriteFailureCase> {
protected:
    std::string Target(const char* prefix) {
        const WriteFailureCase& c = GetParam();
        return c.target ? std::string(c.target) : File(std::string(prefix) + c.name + ".wav");
    }
    // Runs start, the updates and end, each with what it said kept apart.
    void Record(const std::function<void()>& start, const std::function<void()>& update,
                const std::function<void()>& end) {
        const WriteFailureCase& c = GetParam();
        std::unique_ptr<FileSizeLimit> limit;
        if (c.sizeLimit && c.limitDuring == 'R') limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
        {
            PipedStdout out;
            start();
            m_atStart = out.Take();
        }
        {
            PipedStdout out;
            for (int i = 0; i < c.updates; ++i) update();
            m_byUpdates = out.Take();
        }
        if (c.sizeLimit && c.limitDuring == 'E') limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
        if (limit) {
            ASSERT_TRUE(limit->Set());
        }
        {
            PipedStdout out;
            end();
            m_atEnd = out.Take();
        }
    }
    // Exactly the one line, said by the call the case names.
    void Check(const std::string& line) {
        const WriteFailureCase& c = GetParam();
        EXPECT_EQ(line + "\n", m_atStart + m_byUpdates + m_atEnd);
        const std::string& when = c.saidBy == 'S' ? m_atStart : c.saidBy == 'U' ? m_byUpdates : m_atEnd;
        EXPECT_EQ(line + "\n", when) << "said at the wrong call";
        EXPECT_TRUE(ErrorBoxes().empty());
    }

    std::string m_atStart, m_byUpdates, m_atEnd;
};

TEST_P(RecorderWriteFailure, SoundRecorderSaysSoOnceNamingTheFileAndTheCause) {
    const WriteFailureCase& c = GetParam();
    const std::string target = Target("rec_fail_");
    SoundRecorder recorder(sounds->m_system);
    Record([&] { recorder.RecordStart(target); },
           [&] {
               Frame(SoundRecorder::kFramesPerUpdate);
               recorder.Update();
           },
           [&] { recorder.RecordEnd(); });
    EXPECT_EQ(nullptr, recorder.m_file);
    Check("SoundRecorder: '" + target + "' cannot be written (" + std::strerror(c.error) +
          "), the recording is incomplete");

    // The next recording, to a good file, starts clean and says nothing.
    const std::string good = File(std::string("rec_after_") + c.name + ".wav");
    testing::internal::CaptureStdout();
    recorder.RecordStart(good);
    recorder.Update();
    recorder.RecordEnd();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    const std::vector<uint8_t> file = ReadFile(good);
    EXPECT_EQ(44u + 3200, file.size());
    ExpectHeader(file, 2, 44100, 16);
}

TEST_P(RecorderWriteFailure, MicrophoneRecorderSaysSoOnceNamingTheFileAndTheCause) {
    const WriteFailureCase& c = GetParam();
    const std::string target = Target("mic_fail_");
    MicrophoneRecorder recorder(sounds->m_system, target);
    Record([&] { recorder.RecordStart(); },
           [&] {
               mic->pending = 1600;  // 3200 bytes, as the output recorder's updates
               recorder.Update();
           },
           [&] { recorder.RecordEnd(); });
    EXPECT_EQ(nullptr, recorder.m_file);
    EXPECT_EQ(nullptr, recorder.m_sound);  // released at the end as usual
    EXPECT_EQ(MicrophoneRecorder::State::kEnded, recorder.m_state);
    Check("MicrophoneRecorder '" + target + "': the file cannot be written (" + std::strerror(c.error) +
          "), the recording is incomplete");
}

INSTANTIATE_TEST_SUITE_P(Recorders, RecorderWriteFailure, ::testing::ValuesIn(kWriteFailures),
                         [](const ::testing::TestParamInfo<WriteFailureCase>& info) {
                             return std::string(info.param.name);
                         });

// ------------------------------------------------------- no capture device

TEST_F(Recorders, MicrophoneWithoutCaptureDeviceSaysSoInOneLine) {
    mic->numDevices = 0;
    const std::string out = File("mic_no_device_line.wav");
    MicrophoneRecorder recorder(sounds->m_system, out);
    testing::internal::CaptureStdout();
    recorder.RecordStart();
    recorder.Update();
    recorder.RecordEnd();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ("MicrophoneRecorder '" + out +
                  "': there is no capture device (no microphone or recording input), nothing is recorded\n",
              said);
    // The rest goes on as before: the two checked calls' boxes, an empty file.
    EXPECT_EQ(2u, ErrorBoxes().size());
    EXPECT_EQ(44u, ReadFile(out).size());

    // With a device, not a word of it.
    mic->numDevices = 2;
    const std::string withDevice = File("mic_device_line.wav");
    MicrophoneRecorder other(sounds->m_system, withDevice);
    testing::internal::CaptureStdout();
    other.RecordStart();
    other.RecordEnd();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

// This machine's own capture side, when it has no device (as the machines
// that run the tests): the same line.
TEST(MicrophoneDevice, NoDeviceOnThisMachineSaysSo) {
    audio::Backends backends;
    backends.output = std::make_unique<audio::LoopbackDevices>();
    testing::internal::CaptureStdout();
    SoundSystem sounds(std::move(backends));
    testing::internal::GetCapturedStdout();
    int drivers = 0;
    sounds.m_system->GetRecordNumDrivers(&drivers);
    if (drivers != 0) GTEST_SKIP() << "this machine has a capture device";
    ErrorBoxes().clear();
    const std::string out = TempPath("mic_no_device_here.wav");
    MicrophoneRecorder recorder(sounds.m_system, out);
    testing::internal::CaptureStdout();
    recorder.RecordStart();
    recorder.Update();
    recorder.RecordEnd();
    const std::string said = testing::internal::GetCapturedStdout();
    std::remove(out.c_str());
    EXPECT_EQ("MicrophoneRecorder '" + out +
                  "': there is no capture device (no microphone or recording input), nothing is recorded\n",
              said);
    EXPECT_FALSE(ErrorBoxes().empty());
}

}  // namespace
