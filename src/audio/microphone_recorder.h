#pragma once
// Records the sound card's input into a WAV file: the audio system records
// into a two-second looping buffer, and each Update appends what was
// recorded since the last one. RecordStart, Update every frame, RecordEnd;
// the buffer is released at the end, so a recorder records once.
#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/audio_system.h"
#include "core/handle.h"

namespace velm {

class MicrophoneRecorder : public HandledObj<MicrophoneRecorder> {
public:
    static constexpr uint32_t kBufferBytes = 176400;  // 2 s of 16-bit mono at 44100 Hz
    static constexpr int kRate = 44100;

    // Creates the recording buffer on `system` (the sound system's).
    MicrophoneRecorder(audio::System* system, const std::string& path);
    // Releases the buffer; a file still open gets its final header and is closed.
    ~MicrophoneRecorder();
    MicrophoneRecorder(const MicrophoneRecorder&) = delete;
    MicrophoneRecorder& operator=(const MicrophoneRecorder&) = delete;

    // Starts recording and writes the header with the length so far. Without
    // a capture device it says so in one line before the audio calls fail.
    // A file whose writes fail (here or later, up to closing it) is reported once.
    void RecordStart();
    // Appends the frames recorded since the last Update. Must come more often
    // than every two seconds, or the recording laps the read position.
    void Update();
    // Rewrites the header with the final length, releases the buffer, closes the file.
    void RecordEnd();

    enum class State { kNotStarted, kRecording, kNoFile, kEnded };

    audio::Sound* m_sound = nullptr;  // the recording buffer
    audio::System* m_system = nullptr;
    std::string m_path;
    FILE* m_file = nullptr;
    int m_bytesWritten = 0;      // not reset by RecordStart
    uint32_t m_soundLength = 0;  // frames in the buffer
    uint32_t m_lastPos = 0;
    int m_recordDriver = 0;
    State m_state = State::kNotStarted;

private:
    void Notice(unsigned once, const char* what);
    // A failed write to the file, reported once with the system's words.
    void WriteFailed(int error);
    void FinishFile();

    int m_channels = 0;
    int m_rate = 0;
    int m_bits = 0;
    unsigned m_noticed = 0;  // each kind of misuse is reported once
};

}  // namespace velm
