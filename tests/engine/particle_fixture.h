// Emitters for particle tests: a recording renderer, the random draws the
// emitter makes replayed from a seed, and cleanup of every emitter made (the
// scheduler holds each one through its update).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/particles/CCParticleSystem.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSAutoreleasePool.h"

namespace lqtest {

// Records what the emitter hands to its renderer.
class RecordingEmitter : public CCParticleSystem {
public:
    struct Call {
        uint32_t index;
        CGPoint position;
        sCCParticle particle;
    };
    std::vector<Call> calls;
    int postSteps = 0;
    bool* destroyed = nullptr;

    void updateQuadWithParticle(sCCParticle* p, CGPoint newPosition) override {
        calls.push_back({particleIdx(), newPosition, *p});
    }
    void postStep() override { ++postSteps; }

protected:
    ~RecordingEmitter() override {
        if (destroyed) *destroyed = true;
    }
};

// The emitter's variance factor, drawn in the same way from the same generator.
inline float nextRandomMinus1To1() { return static_cast<float>(lqRandom()) * 9.3132257e-10f - 1.0f; }

class ParticleTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& e : made_) e->cleanup();
        made_.clear();
        pool.drain();
    }

    template <class T = RecordingEmitter>
    T* make(uint32_t capacity) {
        T* e = lqCreate<T>([&](T* x) { return x->initWithTotalParticles(capacity); });
        if (e) made_.push_back(e);
        return e;
    }
    // Keeps an emitter made elsewhere until the end of the test.
    void keep(CCParticleSystem* e) {
        if (e) made_.push_back(e);
    }

    // No variance, gravity mode, born at the emitter's origin, moving nowhere.
    static void still(CCParticleSystem* e, float life = 10) {
        e->setLife(life);
        e->setStartColor({1, 1, 1, 1});
        e->setEndColor({1, 1, 1, 1});
        e->setStartSize(10);
        e->setEndSize(kCCParticleSizeUnchanged);
        e->setDuration(kCCParticleForever);
    }

    NSAutoreleasePool pool;

private:
    std::vector<Ref<CCParticleSystem>> made_;
};

}  // namespace lqtest
