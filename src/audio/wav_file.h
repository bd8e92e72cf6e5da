#pragma once
// The 44-byte header of the PCM WAV files the recorders write. It is written
// when recording starts and again over the start of the file when it ends,
// once the data length is known.
#include <array>
#include <cstdint>
#include <cstdio>

namespace velm {

constexpr int kWavHeaderBytes = 44;

// "RIFF", data + 36, "WAVE", "fmt " 16, PCM 1, channels, rate,
// rate * channels * bits / 8, channels * bits / 8, bits, "data", data
// length; little-endian whatever the machine.
std::array<uint8_t, kWavHeaderBytes> WavHeader(int channels, int sampleRate, int bitsPerSample, uint32_t dataLength);

// Writes the header at the start of file and leaves the file position after
// it. Returns false when the write failed.
bool WriteWavHeader(FILE* file, int channels, int sampleRate, int bitsPerSample, uint32_t dataLength);

}  // namespace velm
