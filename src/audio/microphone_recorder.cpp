/*
 * Records mono 16-bit sound into a looping buffer and copies each newly recorded stretch to a WAV
 * file. RecordStart opens the file and writes a first header, repeated Update calls append
 * samples, and RecordEnd writes the header again with the final byte count. m_state enforces that
 * order, and a call out of turn is ignored with a notice. Update sees only the buffer position, so
 * it must run more often than the device takes to fill the whole buffer.
 */
#include "audio/microphone_recorder.h"

#include <cerrno>
#include <cstring>

#include "audio/sound_system.h"
#include "audio/wav_file.h"
#include "host/virtual_machine.h"

namespace velm {

namespace {

// One bit per kind of message, collected in m_noticed so that each is printed at most once per
// recorder.
enum : unsigned {
    kUpdateBeforeStart = 1u << 0,
    kUpdateAfterEnd = 1u << 1,
    kEndBeforeStart = 1u << 2,
    kEndTwice = 1u << 3,
    kStartTwice = 1u << 4,
    kStartAfterEnd = 1u << 5,
    kNoBuffer = 1u << 6,
    kNoDevice = 1u << 7,
    kWriteFailed = 1u << 8,
};

// One channel of 16 bits; it must agree with the SoundInfo filled in below, since Update turns
// frame positions into byte offsets with it.
constexpr uint32_t kBytesPerFrame = 2;

}  // namespace

MicrophoneRecorder::MicrophoneRecorder(audio::System* system, const std::string& path)
    : m_system(system), m_path(path) {
    if (!m_system) return;
    audio::SoundInfo info;
    info.length = kBufferBytes;
    info.numChannels = 1;
    info.defaultFrequency = kRate;
    info.format = audio::kFormatPcm16;
    CheckAudio(
        m_system->CreateSound(nullptr, audio::kModeOpenUser | audio::kModeSoftware | audio::kMode2d, &info, &m_sound),
        "fmodSys->createSound(0, flags, &exinfo, &m_fmodsnd)");
}

// Covers a recorder destroyed without RecordEnd, which otherwise has already nulled both pointers.
MicrophoneRecorder::~MicrophoneRecorder() {
    if (m_file) FinishFile();
    if (m_sound) m_sound->Release();
}

void MicrophoneRecorder::Notice(unsigned once, const char* what) {
    if (m_noticed & once) return;
    m_noticed |= once;
    ConsoleNotice("MicrophoneRecorder '%s': %s", m_path.c_str(), what);
}

// Reports the first failure only, as a full disk would fail again on every Update. A zero errno is
// shown as a general I/O error.
void MicrophoneRecorder::WriteFailed(int error) {
    if (m_noticed & kWriteFailed) return;
    m_noticed |= kWriteFailed;
    ConsoleNotice("MicrophoneRecorder '%s': the file cannot be written (%s), the recording is incomplete",
                m_path.c_str(), std::strerror(error ? error : EIO));
}

void MicrophoneRecorder::FinishFile() {
    if (!WriteWavHeader(m_file, m_channels, m_rate, m_bits, static_cast<uint32_t>(m_bytesWritten)))
        WriteFailed(errno);
    // The stream is gone even when fclose fails, so the pointer is cleared either way.
    if (std::fclose(m_file) != 0) WriteFailed(errno);
    m_file = nullptr;
}

void MicrophoneRecorder::RecordStart() {
    switch (m_state) {
    case State::kRecording:
    case State::kNoFile: Notice(kStartTwice, "RecordStart while recording is ignored"); return;
    case State::kEnded:
        Notice(kStartAfterEnd, "RecordStart after RecordEnd is ignored (a recorder records once)");
        return;
    case State::kNotStarted: break;
    }
    if (!m_system || !m_sound) {
        Notice(kNoBuffer, "there is no recording buffer, nothing is recorded");
        return;
    }
    // The checked calls below fail without a device, and their boxes only
    // name the calls: the plain cause comes first.
    int devices = 0;
    if (m_system->GetRecordNumDrivers(&devices) == audio::kOk && devices == 0)
        Notice(kNoDevice, "there is no capture device (no microphone or recording input), nothing is recorded");
    char name[256] = {0};
    CheckAudio(m_system->GetRecordDriverInfo(1, name, 256), "m_fmodsys->getRecordDriverInfo(1, name, 256, 0)");
    m_recordDriver = 0;
    CheckAudio(m_system->RecordStart(m_recordDriver, m_sound, true),
               "m_fmodsys->recordStart(m_recordDriver, m_fmodsnd, true)");

    m_file = std::fopen(m_path.c_str(), "wb");
    if (!m_file) {
        // The device is already recording by now, so it is stopped before giving up.
        m_system->RecordStop(m_recordDriver);
        m_state = State::kNoFile;
        ConsoleNotice("MicrophoneRecorder '%s': the file cannot be opened for writing, nothing is recorded",
                    m_path.c_str());
        return;
    }
    // Unbuffered: each Update hands over what was recorded in one write, and
    // a write that fails then fails in the call that made it, with its cause
    // (a buffered one could fail later in anyone's flush, and be lost there).
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    float frequency = 0.0f;
    // Read back from the sound, so the header describes the buffer as created.
    m_sound->GetFormat(nullptr, nullptr, &m_channels, &m_bits);
    m_sound->GetDefaults(&frequency);
    m_rate = static_cast<int>(frequency);
    // Takes up the header's place ahead of the samples; the byte count is only final in
    // FinishFile.
    if (!WriteWavHeader(m_file, m_channels, m_rate, m_bits, static_cast<uint32_t>(m_bytesWritten)))
        WriteFailed(errno);
    // In frames, the unit of the record position, because Update adds it when the position wraps.
    CheckAudio(m_sound->GetLength(&m_soundLength, audio::kTimePcm),
               "m_fmodsnd->getLength(&m_soundLength, FMOD_TIMEUNIT_PCM)");
    m_lastPos = 0;
    m_state = State::kRecording;
}

void MicrophoneRecorder::Update() {
    switch (m_state) {
    case State::kNotStarted: Notice(kUpdateBeforeStart, "Update before RecordStart is ignored"); return;
    case State::kEnded: Notice(kUpdateAfterEnd, "Update after RecordEnd is ignored"); return;
    case State::kNoFile: return;  // reported at RecordStart
    case State::kRecording: break;
    }
    uint32_t pos = 0;
    m_system->GetRecordPosition(m_recordDriver, &pos);
    if (pos != m_lastPos) {
        // Signed 64-bit, since an unsigned difference could not go negative to show a wrap. With a
        // 1000-frame buffer, going from 900 to 100 gives -800, then 200 frames, or 400 bytes from
        // offset 1800.
        int64_t n = static_cast<int64_t>(pos) - static_cast<int64_t>(m_lastPos);
        if (n < 0) n += m_soundLength;  // the write position wrapped
        void* ptr1 = nullptr;
        void* ptr2 = nullptr;
        uint32_t len1 = 0, len2 = 0;
        if (m_sound->Lock(m_lastPos * kBytesPerFrame, static_cast<uint32_t>(n) * kBytesPerFrame, &ptr1, &ptr2, &len1,
                          &len2) == audio::kOk) {
            size_t written = std::fwrite(ptr1, 1, len1, m_file);
            // A stretch that runs past the buffer's end comes as two pieces, the older one first.
            if (ptr2) written += std::fwrite(ptr2, 1, len2, m_file);
            if (written != len1 + (ptr2 ? len2 : 0)) WriteFailed(errno);
            // Counts what reached the file, not what was asked for, so the final header matches
            // after a short write.
            m_bytesWritten += static_cast<int>(written);
            m_sound->Unlock(ptr1, ptr2, len1, len2);
        }
    }
    m_lastPos = pos;
}

void MicrophoneRecorder::RecordEnd() {
    switch (m_state) {
    case State::kNotStarted: Notice(kEndBeforeStart, "RecordEnd before RecordStart is ignored"); return;
    case State::kEnded: Notice(kEndTwice, "RecordEnd after RecordEnd is ignored"); return;
    // Without a file there is nothing to finish, but the sound still has to be released.
    case State::kNoFile:
    case State::kRecording: break;
    }
    if (m_file) FinishFile();
    if (m_sound) {
        CheckAudio(m_sound->Release(), "m_fmodsnd->release()");
        m_sound = nullptr;
    }
    m_state = State::kEnded;
}

}  // namespace velm
