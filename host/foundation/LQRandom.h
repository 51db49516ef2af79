// The two process-wide random generators the engine and game expect: one in
// place of random/srandom (game, particles, arrays) and one in place of
// rand/srand (tile effects). They are independent of each other and of the C
// library's shared state. Each is deterministic for a seed and starts as if
// seeded with 1, but the sequences are our own (a permuted congruential
// generator), not the C library's. Safe to call from any thread.
#pragma once

#include <cstdint>

inline constexpr int LQ_RAND_MAX = 0x7fffffff;

// 0 .. 0x7fffffff (31 bits), as random().
long lqRandom();
void lqSrandom(unsigned int seed);

// 0 .. LQ_RAND_MAX, as rand().
int lqRand();
void lqSrand(unsigned int seed);
