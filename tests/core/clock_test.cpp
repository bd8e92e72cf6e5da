/*
 * Pins how a frame rate becomes a step in milliseconds and how counter ticks are scaled.
 */
#include "core/clock.h"

#include <gtest/gtest.h>

// As a float, 1/50 falls just below 0.02, so 1000 times it truncates to 19, not 20.
TEST(StepMs, SinglePrecisionReciprocalTruncated) {
    struct {
        int fps;
        int ms;
    } cases[] = {{60, 16}, {30, 33}, {1000, 1}, {50, 19}, {100, 9}, {1, 1000}, {25, 39}, {120, 8}};
    for (auto c : cases) EXPECT_EQ(velm::StepMs(c.fps), c.ms) << c.fps << " fps";
}

TEST(StepMs, ZeroOrNegativeRateMeansNoWaiting) {
    EXPECT_EQ(velm::StepMs(0), 0);
    EXPECT_EQ(velm::StepMs(-60), 0);
}

TEST(Counter, MonotonicWithNanosecondRate) {
    int64_t a = velm::CounterTicks();
    int64_t b = velm::CounterTicks();
    EXPECT_LE(a, b);
    EXPECT_EQ(velm::CounterFrequency(), 1000000000);
    EXPECT_FLOAT_EQ(velm::CounterMs(0, 2500000), 2.5f);
}
