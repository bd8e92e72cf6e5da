#pragma once
// The high-resolution counter: ticks of a monotonic clock and their rate.
#include <cstdint>

namespace velm {

int64_t CounterTicks();
int64_t CounterFrequency();

// Milliseconds between two counter readings, as the engine reports durations.
float CounterMs(int64_t from, int64_t to);

// Whole milliseconds in one step at `fps`: the reciprocal is rounded to single
// precision, then scaled and truncated, so 50 gives 19 and 100 gives 9.
// A zero, negative or absurd rate gives 0 (no waiting).
int StepMs(int fps);

}  // namespace velm
