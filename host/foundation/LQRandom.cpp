/*
 * Backs the four random functions with two generators that are built on first use and never
 * destroyed, one per stream. Each call locks that generator's mutex, advances its 64-bit state and
 * returns 32 output bits shifted right by one, so results fall in 0..0x7fffffff. Seeding rebuilds
 * the state from zero in two steps, so the same seed restarts the same sequence on that stream.
 */
#include "host/foundation/LQRandom.h"

#include <mutex>

namespace {

// PCG-XSH-RR 64/32: small state, good statistics, cheap.
class Generator {
public:
    // inc_ must be odd, so the stream is shifted left and its low bit set. Seeding with 1 here
    // makes an unseeded generator match one seeded with 1.
    explicit Generator(uint64_t stream) : inc_((stream << 1u) | 1u) { seed(1); }

    void seed(unsigned int s) {
        std::lock_guard<std::mutex> lock(m_);
        state_ = 0;
        step();
        state_ += s;
        step();
    }
    uint32_t next() {
        std::lock_guard<std::mutex> lock(m_);
        return step();
    }

private:
    uint32_t step() {
        uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + inc_;
        // The output is taken from the old state, not the new one.
        auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        // The top 5 bits pick a rotation of 0..31. The & 31 below keeps the left shift under 32
        // when rot is 0, since a shift by 32 would be undefined.
        auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    std::mutex m_;
    uint64_t state_ = 0;
    const uint64_t inc_;
};

// Different streams: the same seed gives the two generators unrelated sequences.
Generator& randomGenerator() {
    // Allocated and never deleted, so calls made while static objects are being destroyed still
    // find it.
    static Generator* g = new Generator(0x5eed0001u);
    return *g;
}
Generator& randGenerator() {
    static Generator* g = new Generator(0x5eed0002u);
    return *g;
}

}  // namespace

// The shift drops the top bit: 0xffffffff becomes 0x7fffffff, the largest value returned.
long lqRandom() { return static_cast<long>(randomGenerator().next() >> 1); }
void lqSrandom(unsigned int seed) { randomGenerator().seed(seed); }
int lqRand() { return static_cast<int>(randGenerator().next() >> 1); }
void lqSrand(unsigned int seed) { randGenerator().seed(seed); }
