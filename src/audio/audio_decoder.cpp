/*
 * Opens one sound file at a time through libsndfile and hands it out as 16-bit frames of one or
 * two channels. Open resolves the path, checks the file before libsndfile sees it, and ends with
 * either a ready handle or a worded reason. Read and Seek share that handle's position, so a Read
 * goes on where the last Read or Seek left it. ReadFailure compares the file on disk with the
 * state kept at Open.
 */
#include "audio/audio_decoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/data_path.h"
#include "core/path_problem.h"

namespace velm {
namespace audio {

Decoder::~Decoder() {
    if (m_file) sf_close(m_file);
}

Result Decoder::Open(const std::string& asked) {
    const std::string path = DataPath(asked);
    // The old file goes first, so an Open that fails leaves no handle and Read then returns 0
    // instead of the earlier sound's frames.
    if (m_file) {
        sf_close(m_file);
        m_file = nullptr;
    }
    m_path = path;
    m_openFailure.clear();
    // Tell a missing file from one libsndfile cannot read: a directory or an
    // unreadable file is "not found", anything that opens but does not decode is "bad".
    auto notFound = [this](const std::string& why) {
        m_openFailure = why;
        return kErrFileNotFound;
    };
    if (path.empty()) return notFound("the path is empty");
    struct stat st;
    const std::string problem = PathProblem(path.c_str(), &st);
    if (!problem.empty()) return notFound(problem);
    if (!S_ISREG(st.st_mode)) return notFound("not a regular file");
    // File details can be had without the right to read the file; the trial open keeps a
    // permission error out of the kErrFileBad case below.
    if (FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else
        return notFound(std::strerror(errno));

    m_info = SF_INFO{};
    m_file = sf_open(path.c_str(), SFM_READ, &m_info);
    if (!m_file) {
        if (st.st_size == 0) {
            m_openFailure = "the file is empty";
        } else {
            // libsndfile's words, without their closing full stop.
            std::string words = sf_strerror(nullptr);
            while (!words.empty() && (words.back() == '.' || words.back() == ' ')) words.pop_back();
            m_openFailure = "not a readable sound file (" + words + ")";
        }
        return kErrFileBad;
    }
    if (m_info.channels < 1 || m_info.samplerate < 1 || m_info.samplerate > 768000 || m_info.frames < 0) {
        m_openFailure = "an unplayable format (" + std::to_string(m_info.channels) + " channels at " +
                        std::to_string(m_info.samplerate) + " Hz)";
        // Read, Seek and ReadFailure take a null m_file as the sign that nothing is open.
        sf_close(m_file);
        m_file = nullptr;
        return kErrFormat;
    }
    m_opened = st;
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
    // With 6 channels, frame 2 starts at sample 12 of m_wide: samples 12 and 13 go to out[4] and
    // out[5], the other four are dropped.
    for (sf_count_t f = 0; f < got; ++f)
        for (int c = 0; c < m_channels; ++c) out[f * m_channels + c] = m_wide[f * m_info.channels + c];
    return got;
}

bool Decoder::Seek(int64_t frame) {
    // sf_seek returns the new position, or -1 on failure, which cannot equal a valid frame.
    return m_file && sf_seek(m_file, frame, SEEK_SET) == frame;
}

std::string Decoder::ReadFailure() const {
    if (!m_file) return m_openFailure;
    if (sf_error(m_file) != SF_ERR_NO_ERROR) return sf_strerror(m_file);
    // An open file reads on when it is replaced by another or unlinked; one
    // written over in place runs out from under the reader.
    struct stat now;
    if (stat(m_path.c_str(), &now) != 0) return "the file was removed while it was read";
    // Another inode or device means the path now names a different file; size and modification
    // time show a rewrite of the same one.
    if (now.st_ino != m_opened.st_ino || now.st_dev != m_opened.st_dev || now.st_size != m_opened.st_size ||
        now.st_mtim.tv_sec != m_opened.st_mtim.tv_sec || now.st_mtim.tv_nsec != m_opened.st_mtim.tv_nsec)
        return "the file was changed while it was read";
    return std::string();
}

}  // namespace audio
}  // namespace velm
