// "Sound", "SoundRecorder" and "MicrophoneRecorder" as scripts see them:
// every argument form and message, what the methods return, the cache
// behind the constructor and the release of objects scripts drop. Script
// text runs on a machine with the types registered, over a sound system on
// the loopback driver and a counting capture device.
#include <gtest/gtest.h>

#include "arg_case.h"

#include <cstdio>
#include <memory>
#include <string>

#include "audio/microphone_recorder.h"
#include "audio/microphone_recorder_bind.h"
#include "audio/sound.h"
#include "audio/sound_bind.h"
#include "audio/sound_recorder.h"
#include "audio/sound_recorder_bind.h"
#include "audio/sound_system.h"
#include "audio_test_util.h"
#include "host/bindings.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"
#include "script/user_object.h"

using namespace velm;
using namespace velm_test;

namespace {

// Every test runs on its own sound system and its own machine, built in SetUp and taken down in
// TearDown. The system owns the output and capture devices, while devices and mic only borrow
// them, so both pointers go stale at DestroySoundSystem and are set again by the next SetUp.
class ScriptAudio : public ::testing::Test {
protected:
    // The whole suite shares this file: 1.0 seconds of a 1000 Hz sine. The length of 1000 ms and
    // the signal in spectrum band 3 that the tests expect both follow from it.
    static void SetUpTestSuite() { WriteSine(SoundPath(), {1000.0}, 1.0); }
    static void TearDownTestSuite() {
        std::remove(SoundPath().c_str());
        std::remove(OutPath().c_str());
    }
    static std::string SoundPath() { return TempPath("script_1k.wav"); }
    static std::string OutPath() { return TempPath("script_out.wav"); }

    void SetUp() override {
        auto out = std::make_unique<audio::LoopbackDevices>();
        // The raw pointer has to be taken before the move below, because out is empty once the
        // backends own the device.
        devices = out.get();
        auto in = std::make_unique<FakeCapture>();
        mic = in.get();
        audio::Backends backends;
        backends.output = std::move(out);
        backends.capture = std::move(in);
        // Creating the system prints its driver lines. They are swallowed here, and the capture
        // ends before the test body starts because gtest allows one stdout capture at a time.
        testing::internal::CaptureStdout();
        CreateSoundSystem(std::move(backends));
        testing::internal::GetCapturedStdout();
        NewMachine();
        // The list of error boxes outlives a test, so it is emptied last in the set-up. What a
        // test then finds there came from its own calls.
        ErrorBoxes().clear();
    }
    void TearDown() override {
        m.reset();  // the machine's objects go before the system, as at shutdown
        DestroySoundSystem();
    }

    // The order of the three registrations matters: the types take consecutive ids in it, which
    // TypesTakeConsecutiveIdsInTheirOrder checks. WithoutASoundSystemSoundsAreEmpty also calls
    // this with no sound system alive, so registering must not need one.
    void NewMachine() {
        m = std::make_unique<gmMachine>();
        gmRegisterStandardLibraries(m.get());
        RegisterSoundType(m.get());
        RegisterSoundRecorderType(m.get());
        RegisterMicrophoneRecorderType(m.get());
    }

    // Runs script text after a prelude of handy values; returns what was logged.
    std::string Run(const std::string& text) {
        // The paths are pasted into script string literals as they are, so they must hold no quote
        // or backslash. P, OUT and MISSING are set again on each run, while other globals live on
        // in the machine, which lets a test build S in one Run and use it in the next.
        const std::string all = "global P = \"" + SoundPath() + "\"; global OUT = \"" + OutPath() +
                                "\"; global MISSING = \"" + TempPath("missing.ogg") + "\";\n" + text;
        m->RunText(all.c_str());
        std::string log;
        // Entries are joined without a separator and the log is then cleared, so the result covers
        // this run alone. An empty string means the script logged nothing.
        for (const std::string& e : m->GetLog()) log += e;
        m->ClearLog();
        return log;
    }

    gmVariable Global(const char* name) { return m->GetGlobal(name); }
    // Returns the native object behind a script global, or null when the global holds a plain
    // value such as an int or null. The cast does not check which user type it is, so T must be
    // the type the script stored.
    template <class T>
    T* GlobalObject(const char* name) {
        gmVariable v = Global(name);
        return v.m_type >= GM_USER ? static_cast<T*>(v.GetUserObject()->m_user) : nullptr;
    }
    // Stands in for time passing: the device asks for frames first, then the system updates. At
    // 44100 Hz, Render(4410) moves a playing sound on by 100 ms.
    void Render(int frames) {
        devices->Output()->Request(frames);
        g_soundSystem->Update();
    }

    std::unique_ptr<gmMachine> m;
    audio::LoopbackDevices* devices = nullptr;
    FakeCapture* mic = nullptr;
};


// Each row pairs script text with the message expected from it. Parameters are counted from 0 and
// types are strict: SetVolume(1) is refused because 1 is an int, and SetPause(1.0) because 1.0 is
// a float. Surplus arguments are accepted, as in S.SetVolume(0.5, 7). Methods that lack their
// argument report the count, whereas Sound() reports that param 0 is not a string.
const ArgCase kArgCases[] = {
    {"Sound()", "expecting param 0 as string"},
    {"Sound(1)", "expecting param 0 as string"},
    {"Sound(P, 1.0)", "-"},
    {"Sound(P, 1, \"x\")", "-"},
    {"Sound(P, 0, 0.5)", "-"},
    {"Sound(P); Sound(P, 1); Sound(P, 0, 1); Sound(MISSING, 1, 1)", ""},
    {"Sound(P, null)", "-"},
    {"Sound(P, 0, 0, \"extra\")", ""},

    {"global S = Sound(P); S.Play(1, \"x\"); S.Stop(A); S.Reload(2)", ""},
    {"global S = Sound(P); S.SetVolume()", "expecting 1 param(s)"},
    {"global S = Sound(P); S.SetVolume(1)", "expecting param 0 as float"},
    {"global S = Sound(P); S.SetVolume(\"x\")", "expecting param 0 as float"},
    {"global S = Sound(P); S.SetVolume(0.5); S.SetVolume(0.5, 7)", ""},
    {"global S = Sound(P); S.SetPause()", "expecting 1 param(s)"},
    {"global S = Sound(P); S.SetPause(1.0)", "expecting param 0 as int"},
    {"global S = Sound(P); S.SetPause(1); S.SetPause(0)", ""},
    {"global S = Sound(P); S.SetPan()", "expecting 1 param(s)"},
    {"global S = Sound(P); S.SetPan(-1)", "expecting param 0 as float"},
    {"global S = Sound(P); S.SetPan(-1.0)", ""},
    {"global S = Sound(P); S.GetSpectrumValue()", "expecting 1 param(s)"},
    {"global S = Sound(P); S.GetSpectrumValue(2.0)", "expecting param 0 as int"},
    {"global S = Sound(P); S.GetSpectrumValue(10); S.GetSpectrumValue(99); S.GetSpectrumValue(-3)", ""},
    {"global S = Sound(P); S.SetPosMillisec()", "expecting 1 param(s)"},
    {"global S = Sound(P); S.SetPosMillisec(\"x\")", "expecting param 0 as int"},
    {"global S = Sound(P); S.SetPosMillisec(10); S.SetPosMillisec(-10)", ""},
    {"global S = Sound(P); S.GetTotalLenMillisec(); S.GetCurrPosMillisec(); S.IsPlaying()", ""},
    // A method taken from a sound and called on something else.
    {"global S = Sound(P); global f = S.Play; f()", "-"},
    {"global S = Sound(P); global T = {f = S.IsPlaying}; T.f()", "-"},

    {"SoundRecorder(); SoundRecorder(1, 2)", ""},
    {"global R = SoundRecorder(); R.RecordStart()", "expecting 1 param(s)"},
    {"global R = SoundRecorder(); R.RecordStart(1)", "expecting param 0 as string"},
    {"global R = SoundRecorder(); R.RecordStart(OUT, 1); R.RecordEnd()", ""},
    {"global R = SoundRecorder(); R.Update(); R.RecordEnd(); R.RecordStart(OUT); R.Update(); R.RecordEnd()", ""},

    {"MicrophoneRecorder()", "expecting 1 param(s)"},
    {"MicrophoneRecorder(1)", "expecting param 0 as string"},
    {"MicrophoneRecorder(OUT, 1)", ""},
    {"global M = MicrophoneRecorder(OUT); M.RecordStart(1); M.Update(); M.RecordEnd(\"x\")", ""},
};

TEST_F(ScriptAudio, ArgumentsAndMessages) {
    for (const ArgCase& c : kArgCases) {
        // gtest has already run SetUp once, so each row first tears that down and then builds a
        // new system and machine. No global or cached sound reaches the next row, and the last
        // row's state is left to gtest's own TearDown.
        TearDown();
        SetUp();
        testing::internal::CaptureStdout();  // notices of misused recorders are not this test's business
        // A exists for the row that passes it to Stop. g_done is assigned after the call in the
        // same script, so it becomes an int only if the call did not end the script.
        const std::string log = Run(std::string("global A = 1;") + c.call + ";\nglobal g_done = 1;");
        testing::internal::GetCapturedStdout();
        const bool done = Global("g_done").m_type == GM_INT;
        ExpectArgCase(c, log, done);
        // Wrong arguments belong in the script's log; none of them may raise an audio error box.
        EXPECT_TRUE(ErrorBoxes().empty()) << c.call;
    }
}

TEST_F(ScriptAudio, TypesTakeConsecutiveIdsInTheirOrder) {
    const int sound = gmTypeId<Sound>(m.get());
    ASSERT_GE(sound, GM_USER);
    // Ids are compared relative to Sound's, so the test holds whatever number the first of the
    // three types gets.
    EXPECT_EQ(sound + 1, gmTypeId<SoundRecorder>(m.get()));
    EXPECT_EQ(sound + 2, gmTypeId<MicrophoneRecorder>(m.get()));
    ASSERT_EQ("", Run("global S = Sound(P); global R = SoundRecorder(); global M = MicrophoneRecorder(OUT);"
                      "global names = typeName(S) + typeName(R) + typeName(M);"));
    EXPECT_EQ(sound, Global("S").m_type);
    EXPECT_EQ(sound + 1, Global("R").m_type);
    EXPECT_EQ(sound + 2, Global("M").m_type);
    ASSERT_EQ(GM_STRING, Global("names").m_type);
    EXPECT_STREQ("SoundSoundRecorderMicrophoneRecorder", Global("names").GetStringObject()->GetString());
}

TEST_F(ScriptAudio, ResultsOfTheGetters) {
    ASSERT_EQ("", Run("global S = Sound(P);"
                      "global len = S.GetTotalLenMillisec(); global before = S.IsPlaying();"
                      "global pos0 = S.GetCurrPosMillisec(); S.SetVolume(0.5); S.Play();"
                      "global after = S.IsPlaying();"));
    EXPECT_EQ(GM_INT, Global("len").m_type);
    EXPECT_EQ(1000, Global("len").m_int);
    EXPECT_EQ(0, Global("before").m_int);
    EXPECT_EQ(GM_INT, Global("pos0").m_type);
    EXPECT_EQ(0, Global("pos0").m_int);
    EXPECT_EQ(1, Global("after").m_int);
    // 4410 frames at 44100 Hz are 100 ms, the position read back below. The spectrum also needs
    // rendered sound to measure.
    Render(4410);
    ASSERT_EQ("", Run("global pos = S.GetCurrPosMillisec(); global band = S.GetSpectrumValue(3);"
                      "global far = S.GetSpectrumValue(40); S.SetPause(1);"
                      "global paused = S.IsPlaying(); global pausedBand = S.GetSpectrumValue(3);"
                      "S.SetPause(0); S.SetPosMillisec(900); global moved = S.GetCurrPosMillisec();"));
    EXPECT_EQ(100, Global("pos").m_int);
    EXPECT_EQ(GM_FLOAT, Global("band").m_type);
    EXPECT_NEAR(0.25f, Global("band").m_float, 0.05f);  // volume 0.5, pan centre: half the sine's 0.5 amplitude
    // A band is about 344.5 Hz wide (22050 / 64), so 1000 Hz lies near band 3 and band 40, near
    // 13.8 kHz, must be almost silent.
    EXPECT_LT(Global("far").m_float, 0.01f);
    EXPECT_EQ(0, Global("paused").m_int);
    // A paused sound still returns a float, 0.0, so a script sees the same type in both states.
    EXPECT_EQ(GM_FLOAT, Global("pausedBand").m_type);
    EXPECT_EQ(0.0f, Global("pausedBand").m_float);
    // The new position is reported at once, with no Render between the seek and the read.
    EXPECT_EQ(900, Global("moved").m_int);
}

TEST_F(ScriptAudio, SamePathGivesTheSameSoundWithItsFirstFlags) {
    // Scripts pass the loop flag before the stream flag, the reverse of GetSound's order in C++.
    // Here a asks for a looping sample and b for a stream that does not loop; b's flags are
    // ignored because the path is already cached.
    ASSERT_EQ("", Run("global a = Sound(P, 1); global b = Sound(P, 0, 1);"));
    Sound* a = GlobalObject<Sound>("a");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, GlobalObject<Sound>("b"));
    EXPECT_EQ(2, a->m_refCount);  // one per script value
    EXPECT_TRUE(a->m_mode & audio::kModeLoopNormal);
    EXPECT_TRUE(a->m_mode & audio::kModeCreateSample);
    EXPECT_FALSE(a->m_mode & audio::kModeCreateStream);
}

TEST_F(ScriptAudio, DroppedObjectsAreReleased) {
    ASSERT_EQ("", Run("global a = Sound(P); global b = Sound(P); global r = SoundRecorder(); r.RecordStart(OUT);"));
    // Both globals name the same path, so there is one cache entry with two holders.
    EXPECT_EQ(1u, g_soundSystem->m_soundCache.size());
    ASSERT_EQ("", Run("global a = null; global b = null; global r = null;"));
    // Setting the globals to null only drops the references. The collection releases the objects,
    // and the release of the second Sound value takes the entry out of the cache.
    m->FullCollect();
    EXPECT_TRUE(g_soundSystem->m_soundCache.empty());
    // The recorder that was dropped while recording finished its file.
    std::FILE* f = std::fopen(OutPath().c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::fseek(f, 0, SEEK_END);
    // 44 bytes are a WAV header with no samples: nothing was rendered or updated between
    // RecordStart and the release.
    EXPECT_EQ(44, std::ftell(f));
    std::fclose(f);
}

TEST_F(ScriptAudio, RecordersFromScript) {
    ASSERT_EQ("", Run("global S = Sound(P); S.Play(); global R = SoundRecorder(); R.RecordStart(OUT);"));
    for (int i = 0; i < 3; ++i) {
        // Each Render is followed by one R.Update, which picks up the block just produced.
        Render(800);
        ASSERT_EQ("", Run("R.Update();"));
    }
    ASSERT_EQ("", Run("R.RecordEnd();"));
    // 800 frames of 16-bit stereo are 800 * 2 * 2 = 3200 bytes, three times over.
    EXPECT_EQ(3 * 3200, GlobalObject<SoundRecorder>("R")->m_bytesWritten);

    ASSERT_EQ("", Run("global M = MicrophoneRecorder(OUT); M.RecordStart();"));
    mic->pending = 300;
    ASSERT_EQ("", Run("M.Update(); M.RecordEnd();"));
    // The 300 pending frames come out as 600 bytes, two for each frame: 16-bit mono.
    EXPECT_EQ(600, GlobalObject<MicrophoneRecorder>("M")->m_bytesWritten);
    EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(ScriptAudio, WithoutASoundSystemSoundsAreEmpty) {
    // The machine goes before the system here too. The fixture's TearDown later calls
    // DestroySoundSystem once more, so that call must cope with having no system.
    m.reset();
    DestroySoundSystem();
    NewMachine();
    ASSERT_EQ("", Run("global S = Sound(P); S.Play(); global len = S.GetTotalLenMillisec(); global p = S.IsPlaying();"
                      "global R = SoundRecorder(); R.RecordStart(OUT); R.Update(); R.RecordEnd();"));
    EXPECT_EQ(0, Global("len").m_int);
    EXPECT_EQ(0, Global("p").m_int);
}

struct ScriptFailureCase {
    const char* call;  // with MISSING, and "/dev/full" as a target that takes nothing
    bool noCaptureDevice;
    // This is a printf format. Rows without %s ignore the name passed to it, and a literal percent
    // sign would have to be doubled.
    const char* said;  // the one console line; %s is MISSING or OUT
};

// The failures a script meets, as the script sees them: one console line
// each, nothing in the script's own log, and the script runs on.
TEST_F(ScriptAudio, FailuresSayOneLineAndTheScriptRunsOn) {
    // Writes to /dev/full fail on Linux with "No space left on device". The SoundRecorder row
    // updates twice to show that the failure is still told only once.
    const ScriptFailureCase cases[] = {
        {"global S = Sound(MISSING, 1, 1); S.Play(); global len = S.GetTotalLenMillisec();", false,
         "Sound: cannot load '%s': not found"},
        {"global S = Sound(\"\"); S.Play(); global len = S.GetTotalLenMillisec();", false,
         "Sound: cannot load '': the path is empty"},
        {"global R = SoundRecorder(); R.RecordStart(\"/dev/full\"); R.Update(); R.Update(); R.RecordEnd();", false,
         "SoundRecorder: '/dev/full' cannot be written (No space left on device), the recording is incomplete"},
        {"global M = MicrophoneRecorder(\"/dev/full\"); M.RecordStart(); M.Update(); M.RecordEnd();", false,
         "MicrophoneRecorder '/dev/full': the file cannot be written (No space left on device), the recording is "
         "incomplete"},
        {"global M = MicrophoneRecorder(OUT); M.RecordStart(); M.Update(); M.RecordEnd();", true,
         "MicrophoneRecorder '%s': there is no capture device (no microphone or recording input), nothing is "
         "recorded"},
    };
    for (const ScriptFailureCase& c : cases) {
        TearDown();
        SetUp();
        // SetUp has just made a new FakeCapture, so its state is set here for each row. The 500
        // pending frames give M.Update something to write, without which the full device would not
        // be noticed.
        mic->numDevices = c.noCaptureDevice ? 0 : 2;
        mic->pending = 500;
        testing::internal::CaptureStdout();
        const std::string log = Run(std::string(c.call) + "\nglobal g_done = 1;");
        const std::string said = testing::internal::GetCapturedStdout();
        char line[512];
        const std::string named = c.noCaptureDevice ? OutPath() : TempPath("missing.ogg");
        std::snprintf(line, sizeof line, c.said, named.c_str());
        // The whole output is compared, newline included, so a second line or a stray notice fails
        // the row.
        EXPECT_EQ(std::string(line) + "\n", said) << c.call;
        EXPECT_EQ("", log) << c.call;
        EXPECT_EQ(GM_INT, Global("g_done").m_type) << c.call;
        // Only the Sound rows set len. In the recorder rows the global is not an int and the check
        // is skipped.
        if (Global("len").m_type == GM_INT) {
            EXPECT_EQ(0, Global("len").m_int) << c.call;
        }
        // Only the missing microphone keeps its two audio error boxes.
        EXPECT_EQ(c.noCaptureDevice ? 2u : 0u, ErrorBoxes().size()) << c.call;
    }
}

}  // namespace
