#pragma once
// Records what the engine plays into a WAV file: each Update appends the
// latest 800 frames of the mix (left and right, 16-bit), whatever the frame
// time. RecordStart(path), Update every frame, RecordEnd; it can start again.
#include <cstdio>
#include <string>

#include "audio/audio_system.h"
#include "core/handle.h"

namespace velm {

class SoundRecorder : public HandledObj<SoundRecorder> {
public:
    static constexpr int kFramesPerUpdate = 800;

    explicit SoundRecorder(audio::System* system) : m_system(system) {}
    // A file still open gets its final header and is closed.
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    // Opens path and writes the header (the mixer's channels and rate, 16 bits).
    // A file whose writes fail (here or later, up to closing it) is reported
    // once per recording with the system's words for the cause.
    void RecordStart(const std::string& path);
    // Appends 800 frames of the mix; nothing when not recording.
    void Update();
    // Rewrites the header with the final length and closes the file.
    void RecordEnd();

    audio::System* m_system = nullptr;
    FILE* m_file = nullptr;
    int m_bytesWritten = 0;

private:
    void WriteFailed(int error);

    std::string m_path;
    bool m_writeFailed = false;  // reported for this recording
    int m_channels = 0;
    int m_rate = 0;
};

}  // namespace velm
