#include "audio/sound_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "audio/sound_system.h"
#include "audio/wav_file.h"
#include "host/virtual_machine.h"

namespace velm {

SoundRecorder::~SoundRecorder() {
    RecordEnd();
}

void SoundRecorder::RecordStart(const std::string& path) {
    if (m_file) {
        ConsoleNotice("SoundRecorder: RecordStart('%s') while recording to '%s': that recording ends first", path.c_str(),
                    m_path.c_str());
        RecordEnd();
    }
    m_bytesWritten = 0;
    m_path = path;
    m_writeFailed = false;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        ConsoleNotice("SoundRecorder: '%s' cannot be opened for writing, nothing is recorded", path.c_str());
        return;
    }
    // Unbuffered: each Update hands over a whole block anyway, and a write
    // that fails then fails in the call that made it, with its cause (a
    // buffered one could fail later in anyone's flush, and be lost there).
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    m_rate = 0;
    m_channels = 0;
    if (m_system) m_system->GetSoftwareFormat(&m_rate, nullptr, &m_channels, nullptr, nullptr, nullptr);
    if (!WriteWavHeader(m_file, m_channels, m_rate, 16, 0)) WriteFailed(errno);
}

void SoundRecorder::WriteFailed(int error) {
    if (m_writeFailed) return;
    m_writeFailed = true;
    ConsoleNotice("SoundRecorder: '%s' cannot be written (%s), the recording is incomplete", m_path.c_str(),
                std::strerror(error ? error : EIO));
}

void SoundRecorder::Update() {
    if (!m_file) return;
    float left[kFramesPerUpdate] = {0};
    float right[kFramesPerUpdate] = {0};
    if (m_system) {
        m_system->GetWaveData(left, kFramesPerUpdate, 0);
        m_system->GetWaveData(right, kFramesPerUpdate, 1);
    }
    int16_t frames[kFramesPerUpdate * 2];
    // Clipped first: a mix louder than full scale must not wrap around.
    for (int i = 0; i < kFramesPerUpdate; ++i) {
        frames[2 * i] = static_cast<int16_t>(std::clamp(left[i], -1.0f, 1.0f) * 32767.0f);
        frames[2 * i + 1] = static_cast<int16_t>(std::clamp(right[i], -1.0f, 1.0f) * 32767.0f);
    }
    if (std::fwrite(frames, sizeof frames[0], kFramesPerUpdate * 2, m_file) != kFramesPerUpdate * 2)
        WriteFailed(errno);
    m_bytesWritten += static_cast<int>(sizeof frames);
}

void SoundRecorder::RecordEnd() {
    if (!m_file) return;
    if (!WriteWavHeader(m_file, m_channels, m_rate, 16, static_cast<uint32_t>(m_bytesWritten))) WriteFailed(errno);
    if (std::fclose(m_file) != 0) WriteFailed(errno);
    m_file = nullptr;
}

}  // namespace velm
