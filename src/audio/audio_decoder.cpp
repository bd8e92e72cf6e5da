#include "audio/audio_decoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace velm {
namespace audio {

Decoder::~Decoder() {
    if (m_file) sf_close(m_file);
}

Result Decoder::Open(const std::string& path) {
    if (m_file) {
        sf_close(m_file);
        m_file = nullptr;
    }
    // Tell a missing file from one libsndfile cannot read: a directory or an
    // unreadable file is "not found", anything that opens but does not decode is "bad".
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kErrFileNotFound;
    if (FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else
        return kErrFileNotFound;

    m_info = SF_INFO{};
    m_file = sf_open(path.c_str(), SFM_READ, &m_info);
    if (!m_file) return kErrFileBad;
    if (m_info.channels < 1 || m_info.samplerate < 1 || m_info.samplerate > 768000 || m_info.frames < 0) {
        sf_close(m_file);
        m_file = nullptr;
        return kErrFormat;
    }
    m_channels = std::min(m_info.channels, 2);
    return kOk;
}

SoundType Decoder::Type() const {
    switch (m_info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64: return kTypeWav;
    case SF_FORMAT_OGG: return kTypeOgg;
    case SF_FORMAT_FLAC: return kTypeFlac;
    case SF_FORMAT_AIFF: return kTypeAiff;
#ifdef SF_FORMAT_MPEG
    case SF_FORMAT_MPEG: return kTypeMpeg;
#endif
    default: return kTypeOther;
    }
}

int64_t Decoder::Read(int16_t* out, int64_t frames) {
    if (!m_file || frames <= 0) return 0;
    if (m_info.channels == m_channels) {
        sf_count_t got = sf_readf_short(m_file, out, frames);
        return got > 0 ? got : 0;
    }
    m_wide.resize(static_cast<size_t>(frames) * static_cast<size_t>(m_info.channels));
    sf_count_t got = sf_readf_short(m_file, m_wide.data(), frames);
    if (got <= 0) return 0;
    for (sf_count_t f = 0; f < got; ++f)
        for (int c = 0; c < m_channels; ++c) out[f * m_channels + c] = m_wide[f * m_info.channels + c];
    return got;
}

bool Decoder::Seek(int64_t frame) {
    return m_file && sf_seek(m_file, frame, SEEK_SET) == frame;
}

}  // namespace audio
}  // namespace velm
