/*
 * Builds the header of a PCM WAV file in memory and writes it at the start of an open file.
 * Recorders call it once with a provisional length and again when the final length is known.
 */
#include "audio/wav_file.h"

#include <cstring>

namespace velm {

namespace {

// Shifting stores the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56
// 34 12.
void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::array<uint8_t, kWavHeaderBytes> WavHeader(int channels, int sampleRate, int bitsPerSample, uint32_t dataLength) {
    std::array<uint8_t, kWavHeaderBytes> h{};
    const uint32_t ch = static_cast<uint32_t>(channels);
    const uint32_t rate = static_cast<uint32_t>(sampleRate);
    const uint32_t bits = static_cast<uint32_t>(bitsPerSample);
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so 3200 bytes of data give 3236.
    Put32(&h[4], dataLength + 36);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    Put32(&h[16], 16);
    Put16(&h[20], 1);
    Put16(&h[22], ch);
    Put32(&h[24], rate);
    // Bytes per second, then bytes per frame: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
    Put32(&h[28], rate * ch * bits / 8);
    Put16(&h[32], ch * bits / 8);
    Put16(&h[34], bits);
    std::memcpy(&h[36], "data", 4);
    Put32(&h[40], dataLength);
    return h;
}

bool WriteWavHeader(FILE* file, int channels, int sampleRate, int bitsPerSample, uint32_t dataLength) {
    if (!file) return false;
    const auto header = WavHeader(channels, sampleRate, bitsPerSample, dataLength);
    // Leaves the position just after the header, so a rewrite must follow the last append.
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    return std::fwrite(header.data(), 1, header.size(), file) == header.size();
}

}  // namespace velm
