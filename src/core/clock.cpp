#include "core/clock.h"

#include <time.h>

#include <cmath>

namespace velm {

int64_t CounterTicks() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t CounterFrequency() { return 1000000000; }

float CounterMs(int64_t from, int64_t to) {
    return static_cast<float>(static_cast<double>(to - from) * 1000.0 /
                              static_cast<double>(CounterFrequency()));
}

int StepMs(int fps) {
    float reciprocal = 1.0f / static_cast<float>(fps);
    // The product is formed in double: in single precision 1/50 * 1000 would
    // round up to exactly 20 before the truncation.
    double ms = static_cast<double>(reciprocal) * 1000.0;
    if (!std::isfinite(ms) || ms <= 0.0 || ms > 2147483647.0) return 0;
    return static_cast<int>(ms);
}

}  // namespace velm
