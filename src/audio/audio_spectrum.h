#pragma once
// The spectrum of a block of samples: a window, a real FFT (kissfft) and the
// magnitude of each band.
#include "audio/audio_types.h"

namespace velm {
namespace audio {

constexpr int kMinSpectrumValues = 64;
constexpr int kMaxSpectrumValues = 8192;

// The window's N coefficients (symmetric).
void WindowCoefficients(FftWindow window, int n, float* out);

// numValues bands from 2 * numValues samples: band k is centred on
// k * rate / (2 * numValues) Hz, so the bands reach from 0 Hz to half the
// rate. Magnitudes are scaled so that a full-scale sine on a band centre
// gives 1.0 in that band, whatever the window. numValues must be a power of
// two from 64 to 8192.
Result ComputeSpectrum(const float* samples, int numValues, FftWindow window, float* values);

}  // namespace audio
}  // namespace velm
