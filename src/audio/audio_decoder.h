#pragma once
// Reads sound files (WAV, OGG, FLAC and whatever else libsndfile knows) as
// 16-bit frames, in blocks, so streams decode only what they are about to play.
#include <sndfile.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_types.h"

namespace velm {
namespace audio {

class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // kErrFileNotFound when there is no readable regular file at path,
    // kErrFileBad when libsndfile does not take it, kErrFormat for a rate or
    // channel count it reports but we cannot play. OpenFailure() then says why.
    Result Open(const std::string& path);

    // Frames of at most two channels: files with more keep their first two
    // (front left and right).
    int Channels() const { return m_channels; }
    int Rate() const { return m_info.samplerate; }
    // As the file's header says; a damaged file may hold fewer.
    int64_t Frames() const { return m_info.frames; }
    SoundType Type() const;

    // Reads up to `frames` interleaved frames of Channels() samples; returns
    // the frames read: fewer at the end of the file, 0 past it or on a
    // decoding error.
    int64_t Read(int16_t* out, int64_t frames);
    bool Seek(int64_t frame);

    // In words, why the last Open failed.
    const std::string& OpenFailure() const { return m_openFailure; }
    // In words, why reading or seeking stopped short: libsndfile's own error,
    // or the file no longer being the one that was opened (written over in
    // place, or removed). Empty when neither is seen: the file just ended.
    std::string ReadFailure() const;

private:
    std::string m_path;
    std::string m_openFailure;
    struct stat m_opened {};  // the file as it was at Open
    SNDFILE* m_file = nullptr;
    SF_INFO m_info{};
    int m_channels = 0;
    std::vector<int16_t> m_wide;  // all of a many-channel file's samples, before folding
};

}  // namespace audio
}  // namespace velm
