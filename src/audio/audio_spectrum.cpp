/*
 * Turns a block of samples into band magnitudes. ComputeSpectrum weights the samples with
 * WindowCoefficients, runs them through a cached kissfft plan and divides by the window's sum, so
 * that results from different windows can be compared.
 */
#include "audio/audio_spectrum.h"

#include <kiss_fftr.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace velm {
namespace audio {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct FftDeleter {
    void operator()(kiss_fftr_state* cfg) const { kiss_fftr_free(cfg); }
};

// One plan per size, kept for the process: the mixer and scripts ask for the
// same few sizes every frame.
kiss_fftr_cfg Plan(int n) {
    static std::map<int, std::unique_ptr<kiss_fftr_state, FftDeleter>> plans;
    auto& plan = plans[n];
    // The 0 selects the forward transform, and the null arguments make kissfft allocate the plan
    // itself; FftDeleter hands it back.
    if (!plan) plan.reset(kiss_fftr_alloc(n, 0, nullptr, nullptr));
    return plan.get();
}

bool IsPowerOfTwo(int v) {
    // v & (v - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64.
    return v > 0 && (v & (v - 1)) == 0;
}

}  // namespace

void WindowCoefficients(FftWindow window, int n, float* out) {
    // Dividing by n - 1 makes the first and last coefficients mirror each other; a single
    // coefficient uses 1 to avoid dividing by zero.
    const double m = n > 1 ? n - 1 : 1;
    for (int i = 0; i < n; ++i) {
        const double x = 2.0 * kPi * i / m;
        double w = 1.0;
        switch (window) {
        case kWindowRect: w = 1.0; break;
        // Dividing by n / 2 rather than m / 2 keeps the ends above zero: n = 4 gives 0.25, 0.75,
        // 0.75, 0.25.
        case kWindowTriangle: w = 1.0 - std::fabs((i - m / 2.0) / (n / 2.0)); break;
        case kWindowHamming: w = 0.54 - 0.46 * std::cos(x); break;
        case kWindowHanning: w = 0.5 - 0.5 * std::cos(x); break;
        case kWindowBlackman: w = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x); break;
        case kWindowBlackmanHarris:
            w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
            break;
        }
        out[i] = static_cast<float>(w);
    }
}

Result ComputeSpectrum(const float* samples, int numValues, FftWindow window, float* values) {
    if (!samples || !values || !IsPowerOfTwo(numValues) || numValues < kMinSpectrumValues ||
        numValues > kMaxSpectrumValues || window < kWindowRect || window > kWindowBlackmanHarris)
        return kErrInvalidParam;
    const int n = 2 * numValues;
    std::vector<float> w(static_cast<size_t>(n));
    WindowCoefficients(window, n, w.data());
    double sum = 0.0;
    std::vector<kiss_fft_scalar> in(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        in[i] = samples[i] * w[i];
        sum += w[i];
    }
    // A real FFT of n samples yields n / 2 + 1 bins; the last, at half the rate, is computed but
    // not returned.
    std::vector<kiss_fft_cpx> out(static_cast<size_t>(numValues + 1));
    kiss_fftr(Plan(n), in.data(), out.data());
    // A sine of amplitude A on a bin centre gives |X| = A * sum(w) / 2 there.
    const double scale = sum > 0.0 ? 2.0 / sum : 0.0;
    for (int k = 0; k < numValues; ++k) {
        const double mag = std::hypot(static_cast<double>(out[k].r), static_cast<double>(out[k].i));
        // Band 0 has no mirrored negative frequency sharing its energy, so it takes half the
        // scale: a constant A gives A * sum, and dividing by sum returns A.
        values[k] = static_cast<float>(mag * (k == 0 ? scale / 2.0 : scale));
    }
    return kOk;
}

}  // namespace audio
}  // namespace velm
