/*
 * Steps one process-wide 32-bit state; from 1 the first draw is 41.
 */
#include "script/lib/random.h"

namespace {
uint32_t g_state = 1;
}

int gmRand() {
  g_state = g_state * 214013u + 2531011u;  // wraps modulo 2^32
  return int((g_state >> 16) & 0x7FFFu);
}

void gmSrand(uint32_t a_seed) { g_state = a_seed; }
