// random.h - the process's one random generator. Every random draw of the
// engine (math library, particles, scenery) comes from here, so that a seed
// set by a script reproduces the whole sequence, whatever the C library does.
//
//   gmRand()        next value, 0..32767 (x = x * 214013 + 2531011 mod 2^32,
//                   value (x >> 16) & 0x7FFF)
//   gmSrand(seed)   sets x; the process starts with x = 1
#pragma once

#include <cstdint>

constexpr int GM_RAND_MAX = 32767;

int gmRand();
void gmSrand(uint32_t a_seed);
