#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/foundation/LQRandom.h"

namespace {

std::vector<long> drawRandom(int n) {
    std::vector<long> v;
    for (int i = 0; i < n; ++i) v.push_back(lqRandom());
    return v;
}
std::vector<long> drawRand(int n) {
    std::vector<long> v;
    for (int i = 0; i < n; ++i) v.push_back(lqRand());
    return v;
}

TEST(Random, ASeedGivesTheSameSequenceEveryTime) {
    lqSrandom(12345);
    std::vector<long> a = drawRandom(100);
    lqSrandom(12345);
    EXPECT_EQ(drawRandom(100), a);
    lqSrandom(12346);
    EXPECT_NE(drawRandom(100), a);
    for (long v : a) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 0x7fffffffL);
    }
}

TEST(Random, TheTwoGeneratorsAndTheCLibraryAreIndependent) {
    lqSrandom(7);
    lqSrand(7);
    std::vector<long> random7 = drawRandom(50);
    std::vector<long> rand7 = drawRand(50);
    EXPECT_NE(random7, rand7);  // same seed, unrelated sequences

    // Reseeding or drawing from one leaves the other where it was.
    lqSrandom(7);
    lqSrand(7);
    std::vector<long> interleaved;
    for (int i = 0; i < 50; ++i) {
        interleaved.push_back(lqRandom());
        lqRand();
        lqRand();
    }
    EXPECT_EQ(interleaved, random7);
    lqSrand(7);
    lqSrandom(999);
    EXPECT_EQ(drawRand(50), rand7);

    // Neither touches the C library's shared state.
    srandom(3);
    long c1 = random();
    srandom(3);
    lqRandom();
    lqRand();
    lqSrandom(1);
    EXPECT_EQ(random(), c1);
}

TEST(Random, BitsAreSpread) {
    // A broken generator (stuck bits, short cycle) shows here; a good one passes easily.
    lqSrand(0);
    int ones[31] = {};
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        int v = lqRand();
        for (int b = 0; b < 31; ++b) ones[b] += (v >> b) & 1;
    }
    for (int b = 0; b < 31; ++b) {
        EXPECT_GT(ones[b], n * 4 / 10) << "bit " << b;
        EXPECT_LT(ones[b], n * 6 / 10) << "bit " << b;
    }
}

}  // namespace
