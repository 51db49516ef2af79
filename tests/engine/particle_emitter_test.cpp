// The particle emitter's arithmetic: emission rate and duration, the order of
// its random draws, motion in both modes, ageing and removal, position types,
// the content scale factor, and its texture and blend rules.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/CCScheduler.h"
#include "particle_fixture.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"
#include "support/param_names.h"
#include "texture_fixture.h"

namespace {

using lqtest::nextRandomMinus1To1;
using lqtest::RecordingEmitter;

class ParticleEmitter : public lqtest::ParticleTest {};

// A capacity-less emitter is refused outright, while a capacity of 8 gives a pool of 8 with every
// rate, time and count at zero and the premultiplied-alpha blend as the default.
TEST_F(ParticleEmitter, PlainInitIsRefusedAndACapacityGivesAnIdleZeroedEmitter) {
    // Creating through node<> gives no capacity, and the result is null rather than an emitter
    // with an empty pool.
    EXPECT_EQ(CCNode::node<RecordingEmitter>(), nullptr);

    RecordingEmitter* e = make(8);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->active());
    EXPECT_EQ(e->totalParticles(), 8u);
    EXPECT_EQ(e->capacity(), 8u);
    EXPECT_EQ(e->particleCount(), 0u);
    EXPECT_EQ(e->duration(), 0);
    EXPECT_EQ(e->emissionRate(), 0);
    EXPECT_EQ(e->emitterMode(), kCCEmitterGravity);
    EXPECT_EQ(e->positionType(), kCCParticlePositionFree);
    EXPECT_FALSE(e->autoRemoveOnFinish());
    EXPECT_EQ(e->blendFunc(), (_ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    // Every slot starts with no life, so nothing in the pool counts as living before the first
    // emission.
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(e->particleAt(i).timeToLive, 0);
}

// At rate 25 the emission period is 1/25 = 0.04 s; the counter accumulates frame time and spends
// one period per particle while it stays above a period.
TEST_F(ParticleEmitter, EmitsWholeParticlesAndCarriesTheRemainder) {
    RecordingEmitter* e = make(100);
    still(e);
    e->setEmissionRate(25);
    e->update(0.1f);
    // 0.1 exceeds 0.04 twice; 0.02 is left for the next frame.
    EXPECT_EQ(e->particleCount(), 2u);
    EXPECT_NEAR(e->emitCounter(), 0.02f, 1e-6);
    // The 0.02 carried plus 0.03 makes 0.05, which passes one period: a third particle, with 0.01
    // left over.
    e->update(0.03f);
    EXPECT_EQ(e->particleCount(), 3u);

    // Exactly one period pending is not yet a particle (the test is strict).
    RecordingEmitter* f = make(100);
    still(f);
    f->setEmissionRate(4);
    // At rate 4 the period is 0.25, which is exact in binary, so the counter equals the period
    // exactly and the strict comparison emits nothing.
    f->update(0.25f);
    EXPECT_EQ(f->particleCount(), 0u);
}

// Rate 1000 over 1 s asks for 1000 particles, but emission halts when all 5 slots are living, and
// addParticle then reports false.
TEST_F(ParticleEmitter, EmissionStopsAtThePoolAndARateOfZeroEmitsNothing) {
    RecordingEmitter* e = make(5);
    still(e);
    e->setEmissionRate(1000);
    e->update(1);
    EXPECT_EQ(e->particleCount(), 5u);
    EXPECT_TRUE(e->isFull());
    EXPECT_FALSE(e->addParticle());

    RecordingEmitter* idle = make(5);
    still(idle);
    idle->update(1);
    EXPECT_EQ(idle->particleCount(), 0u);
    EXPECT_EQ(idle->elapsed(), 0) << "no rate: time is not counted either";
}

// One duration scenario: the duration set, how many 0.25 s updates run, and the expected active
// flag and living count afterwards.
struct DurationCase {
    float duration;
    int updates;  // of 0.25 s each, at 8 particles a second: 1 particle, then 2 each
    bool activeAfter;
    // Living particles after the updates; with a life of 1000 none die, so this equals the number
    // emitted.
    uint32_t emitted;
};

// Builds the gtest case name: a negative duration (kCCParticleForever) reads "Forever", otherwise
// the whole seconds, e.g. {1, 5, ...} gives "Lasts1_5Updates". The two zero-duration cases differ
// only by their update count, which keeps the names unique.
std::string caseName(const DurationCase& c) {
    std::string lasts =
        c.duration < 0 ? std::string("Forever") : "Lasts" + std::to_string(static_cast<int>(c.duration));
    return lasts + "_" + std::to_string(c.updates) + "Updates";
}
// gtest calls this to print a parameter in failure messages, so a case shows by its name rather
// than as raw bytes.
void PrintTo(const DurationCase& c, std::ostream* os) { *os << caseName(c); }

class EmitterDuration : public lqtest::ParticleTest, public ::testing::WithParamInterface<DurationCase> {};

// Rate 8 means a period of 0.125. The first 0.25 update emits at 0.25, leaves 0.125 (not past a
// period) and carries it; every later update reaches 0.375 and emits twice. Forty updates
// therefore give 1 + 39 × 2 = 79.
TEST_P(EmitterDuration, StopsOnceElapsedExceedsTheDuration) {
    const DurationCase& c = GetParam();
    RecordingEmitter* e = make(1000);
    // A life of 1000 s keeps every particle alive for the whole loop, so the count is the emission
    // total.
    still(e, 1000);
    e->setDuration(c.duration);
    e->setEmissionRate(8);
    for (int i = 0; i < c.updates; ++i) e->update(0.25f);
    EXPECT_EQ(e->active(), c.activeAfter);
    EXPECT_EQ(e->particleCount(), c.emitted);
    // A stopped emitter reports its elapsed time as exactly the duration (1, not the 1.25 reached)
    // and has its emission counter cleared.
    if (!c.activeAfter) {
        EXPECT_EQ(e->elapsed(), c.duration);
        EXPECT_EQ(e->emitCounter(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Durations, EmitterDuration,
                         ::testing::Values(
                             // Never stops.
                             DurationCase{kCCParticleForever, 40, true, 79},
                             // Emits in its first update, then stops.
                             DurationCase{0, 1, false, 1}, DurationCase{0, 3, false, 1},
                             // 1.0 elapsed is not past a duration of 1; 1.25 is.
                             DurationCase{1, 4, true, 7}, DurationCase{1, 5, false, 9}),
                         [](const ::testing::TestParamInfo<DurationCase>& info) { return caseName(info.param); });

// Replays the emitter's random stream: seed, create one particle, then reseed and redraw in the
// expected order to rebuild each field independently.
TEST_F(ParticleEmitter, GravityParticleDrawsItsRandomNumbersInTheDocumentedOrder) {
    RecordingEmitter* e = make(4);
    e->setLife(3), e->setLifeVar(1);
    e->setSourcePosition(ccp(5, 6)), e->setPosVar(ccp(7, 8));
    e->setStartColor({0.5f, 0.4f, 0.3f, 0.9f}), e->setStartColorVar({0.1f, 0.2f, 0.3f, 0.05f});
    e->setEndColor({0.2f, 0.3f, 0.4f, 0.5f}), e->setEndColorVar({0.3f, 0.2f, 0.1f, 0.4f});
    e->setStartSize(20), e->setStartSizeVar(5), e->setEndSize(40), e->setEndSizeVar(6);
    e->setStartSpin(10), e->setStartSpinVar(20), e->setEndSpin(30), e->setEndSpinVar(40);
    e->setAngle(45), e->setAngleVar(30);
    e->setSpeed(100), e->setSpeedVar(50);
    e->setRadialAccel(-7), e->setRadialAccelVar(3);
    e->setTangentialAccel(9), e->setTangentialAccelVar(2);

    lqSrandom(20240601);
    ASSERT_TRUE(e->addParticle());
    // The first draw after the particle's own; seeing the same value after the replay proves both
    // sides consumed the same number of draws.
    long after = lqRandom();
    const sCCParticle& p = e->particleAt(0);

    lqSrandom(20240601);
    // Life is clamped at zero, and every per-second delta below divides by this clamped life.
    float ttl = std::max(0.0f, 3 + 1 * nextRandomMinus1To1());
    EXPECT_FLOAT_EQ(p.timeToLive, ttl);
    EXPECT_FLOAT_EQ(p.position.x, 5 + 7 * nextRandomMinus1To1());
    EXPECT_FLOAT_EQ(p.position.y, 6 + 8 * nextRandomMinus1To1());
    // Start and end colour components are drawn in r, g, b, a order, start before end, each
    // clamped to [0, 1] before the delta is taken.
    float sr = clampf(0.5f + 0.1f * nextRandomMinus1To1(), 0, 1);
    float sg = clampf(0.4f + 0.2f * nextRandomMinus1To1(), 0, 1);
    float sb = clampf(0.3f + 0.3f * nextRandomMinus1To1(), 0, 1);
    float sa = clampf(0.9f + 0.05f * nextRandomMinus1To1(), 0, 1);
    float er = clampf(0.2f + 0.3f * nextRandomMinus1To1(), 0, 1);
    float eg = clampf(0.3f + 0.2f * nextRandomMinus1To1(), 0, 1);
    float eb = clampf(0.4f + 0.1f * nextRandomMinus1To1(), 0, 1);
    float ea = clampf(0.5f + 0.4f * nextRandomMinus1To1(), 0, 1);
    EXPECT_FLOAT_EQ(p.color.r, sr);
    EXPECT_FLOAT_EQ(p.color.g, sg);
    EXPECT_FLOAT_EQ(p.color.b, sb);
    EXPECT_FLOAT_EQ(p.color.a, sa);
    EXPECT_FLOAT_EQ(p.deltaColor.r, (er - sr) / ttl);
    EXPECT_FLOAT_EQ(p.deltaColor.g, (eg - sg) / ttl);
    EXPECT_FLOAT_EQ(p.deltaColor.b, (eb - sb) / ttl);
    EXPECT_FLOAT_EQ(p.deltaColor.a, (ea - sa) / ttl);
    float size0 = std::max(0.0f, 20 + 5 * nextRandomMinus1To1());
    float size1 = std::max(0.0f, 40 + 6 * nextRandomMinus1To1());
    EXPECT_FLOAT_EQ(p.size, size0);
    EXPECT_FLOAT_EQ(p.deltaSize, (size1 - size0) / ttl);
    float spin0 = 10 + 20 * nextRandomMinus1To1();
    float spin1 = 30 + 40 * nextRandomMinus1To1();
    EXPECT_FLOAT_EQ(p.rotation, spin0);
    EXPECT_FLOAT_EQ(p.deltaRotation, (spin1 - spin0) / ttl);
    // 0.017453292 is π/180: the angle is drawn in degrees, converted to radians, and the speed
    // draw scales the unit direction (cos, sin).
    float a = (45 + 30 * nextRandomMinus1To1()) * 0.017453292f;
    float v = 100 + 50 * nextRandomMinus1To1();
    EXPECT_FLOAT_EQ(p.mode.A.direction.x, cosf(a) * v);
    EXPECT_FLOAT_EQ(p.mode.A.direction.y, sinf(a) * v);
    EXPECT_FLOAT_EQ(p.mode.A.radialAccel, -7 + 3 * nextRandomMinus1To1());
    EXPECT_FLOAT_EQ(p.mode.A.tangentialAccel, 9 + 2 * nextRandomMinus1To1());
    // Draw count: life 1, position 2, colours 8, sizes 2, spins 2, angle 1, speed 1, radial 1,
    // tangential 1, for 19 in all.
    EXPECT_EQ(after, lqRandom()) << "the particle took exactly 19 draws";
}

TEST_F(ParticleEmitter, RadiusParticleAlwaysDrawsTheEndRadiusNumber) {
    for (float endRadius : {50.0f, kCCParticleRadiusUnchanged}) {
        SCOPED_TRACE(endRadius);
        RecordingEmitter* e = make(4);
        e->setEmitterMode(kCCEmitterRadius);
        e->setLife(2), e->setLifeVar(0.5f);
        e->setAngle(90), e->setAngleVar(10);
        e->setStartRadius(100), e->setStartRadiusVar(20);
        e->setEndRadius(endRadius), e->setEndRadiusVar(10);
        e->setRotatePerSecond(30), e->setRotatePerSecondVar(15);
        // An unchanged end size takes no draw, so the sizes contribute one number here instead of
        // two.
        e->setEndSize(kCCParticleSizeUnchanged);

        lqSrandom(7);
        ASSERT_TRUE(e->addParticle());
        long after = lqRandom();
        const sCCParticle& p = e->particleAt(0);

        lqSrandom(7);
        float ttl = 2 + 0.5f * nextRandomMinus1To1();
        // Skips 13 draws: position 2, colours 8, the start size 1 and spins 2; the end size is
        // absent because it is unchanged.
        for (int i = 0; i < 2 + 8 + 1 + 2; ++i) nextRandomMinus1To1();  // position, colours, size, spins
        float a = (90 + 10 * nextRandomMinus1To1()) * 0.017453292f;
        float radius = 100 + 20 * nextRandomMinus1To1();
        // The end-radius number is drawn in both passes, and is used only when the end radius is
        // not kCCParticleRadiusUnchanged; otherwise deltaRadius is 0.
        float r2 = nextRandomMinus1To1();
        EXPECT_FLOAT_EQ(p.timeToLive, ttl);
        EXPECT_FLOAT_EQ(p.mode.B.radius, radius);
        EXPECT_FLOAT_EQ(p.mode.B.deltaRadius,
                        endRadius == kCCParticleRadiusUnchanged ? 0 : ((50 + 10 * r2) - radius) / ttl);
        EXPECT_FLOAT_EQ(p.mode.B.angle, a);
        EXPECT_FLOAT_EQ(p.mode.B.angularSpeed, (30 + 15 * nextRandomMinus1To1()) * 0.017453292f);
        EXPECT_EQ(after, lqRandom()) << "an unchanged end size skips its draw; the end radius never does";
    }
}

TEST_F(ParticleEmitter, GravityStepAppliesTheNewDirectionToThePosition) {
    RecordingEmitter* e = make(4);
    still(e);
    e->setSpeed(100);
    e->setGravity(ccp(0, -10));
    ASSERT_TRUE(e->addParticle());
    e->update(0.5f);
    // direction (100, 0) + (0, -10) x 0.5, then position += direction x 0.5.
    ASSERT_EQ(e->calls.size(), 1u);
    EXPECT_FLOAT_EQ(e->particleAt(0).mode.A.direction.x, 100);
    EXPECT_FLOAT_EQ(e->particleAt(0).mode.A.direction.y, -5);
    EXPECT_FLOAT_EQ(e->calls[0].position.x, 50);
    EXPECT_FLOAT_EQ(e->calls[0].position.y, -2.5f);
    // postStep ran once, after the particle loop.
    EXPECT_EQ(e->postSteps, 1);
}

// Source (0, 10) gives the radial unit (0, 1) scaled by 4 and the tangential unit (-1, 0) (the
// radial unit turned a quarter left) scaled by 2. Starting from rest, one second makes the
// direction (-2, 4) and moves the particle from (0, 10) to (-2, 14).
TEST_F(ParticleEmitter, RadialAndTangentialAccelerationFollowThePositionsDirection) {
    RecordingEmitter* e = make(4);
    still(e);
    e->setSourcePosition(ccp(0, 10));
    e->setRadialAccel(4);
    e->setTangentialAccel(2);
    ASSERT_TRUE(e->addParticle());
    e->update(1);
    // radial (0, 1), tangential (-1, 0): acceleration (-2, 4).
    EXPECT_FLOAT_EQ(e->calls[0].position.x, -2);
    EXPECT_FLOAT_EQ(e->calls[0].position.y, 14);

    // At the origin there is no radial direction: only gravity acts.
    RecordingEmitter* f = make(4);
    still(f);
    f->setRadialAccel(4);
    f->setTangentialAccel(2);
    f->setGravity(ccp(1, 0));
    ASSERT_TRUE(f->addParticle());
    f->update(1);
    EXPECT_FLOAT_EQ(f->calls[0].position.x, 1);
    EXPECT_FLOAT_EQ(f->calls[0].position.y, 0);
}

// With life 2, an end radius of 20 gives deltaRadius (20 - 10) / 2 = 5, so the radius is 15 after
// 1 s; an unchanged end radius keeps 10. The angle advances by 90° per second.
TEST_F(ParticleEmitter, RadiusModeTurnsAboutTheEmitterAndGrowsTheRadius) {
    struct Case {
        float endRadius;
        float radiusAfter;
    } cases[] = {{20, 15}, {kCCParticleRadiusUnchanged, 10}};
    for (const Case& c : cases) {
        RecordingEmitter* e = make(4);
        still(e, 2);
        e->setEmitterMode(kCCEmitterRadius);
        e->setStartRadius(10);
        e->setEndRadius(c.endRadius);
        e->setRotatePerSecond(90);
        ASSERT_TRUE(e->addParticle());
        e->update(1);
        const sCCParticle& p = e->particleAt(0);
        float angle = 90 * 0.017453292f;
        EXPECT_FLOAT_EQ(p.mode.B.angle, angle);
        EXPECT_FLOAT_EQ(p.mode.B.radius, c.radiusAfter);
        // The drawn position is the negated (cos, sin) of the angle times the radius; cos of π/2
        // in float is not exactly 0, hence the tolerance.
        EXPECT_NEAR(e->calls[0].position.x, -cosf(angle) * c.radiusAfter, 1e-5);
        EXPECT_FLOAT_EQ(e->calls[0].position.y, -c.radiusAfter);
    }
}

// With life 2, one second is half the life, so each quantity sits halfway between its start and
// end: colour components 0.5, size 15, rotation 45.
TEST_F(ParticleEmitter, ColourSizeAndSpinMoveLinearlyOverTheLife) {
    RecordingEmitter* e = make(4);
    still(e, 2);
    e->setStartColor({1, 0, 0, 1});
    e->setEndColor({0, 0, 1, 0});
    e->setStartSize(10);
    e->setEndSize(20);
    e->setStartSpin(0);
    e->setEndSpin(90);
    ASSERT_TRUE(e->addParticle());
    e->update(1);
    // The particle as handed to the draw, which reflects this update's changes.
    const sCCParticle& p = e->calls[0].particle;
    EXPECT_FLOAT_EQ(p.color.r, 0.5f);
    EXPECT_FLOAT_EQ(p.color.b, 0.5f);
    EXPECT_FLOAT_EQ(p.color.a, 0.5f);
    EXPECT_FLOAT_EQ(p.size, 15);
    EXPECT_FLOAT_EQ(p.rotation, 45);

    // Unchanged end size: no change; an end size of 0 shrinks linearly.
    RecordingEmitter* f = make(4);
    still(f, 2);
    ASSERT_TRUE(f->addParticle());
    f->update(1.5f);
    EXPECT_FLOAT_EQ(f->calls[0].particle.size, 10);
    RecordingEmitter* g = make(4);
    still(g, 1);
    g->setEndSize(0);
    ASSERT_TRUE(g->addParticle());
    g->update(0.5f);
    EXPECT_FLOAT_EQ(g->calls[0].particle.size, 5);
}

TEST_F(ParticleEmitter, AParticleWithoutLifeGoesAtTheNextUpdate) {
    RecordingEmitter* e = make(4);
    // A life of -1 clamps to 0, so the particle is born dead but still counted until the next
    // update.
    still(e, -1);
    ASSERT_TRUE(e->addParticle());
    EXPECT_EQ(e->particleAt(0).timeToLive, 0);
    EXPECT_EQ(e->particleCount(), 1u);
    // Even a zero-length step removes it, since only a positive remaining life survives; it is
    // never drawn, but postStep still runs.
    e->update(0);
    EXPECT_EQ(e->particleCount(), 0u);
    EXPECT_TRUE(e->calls.empty());
    EXPECT_EQ(e->postSteps, 1);
}

// Three particles sit at x = 1, 2, 3; only the first (life 0.5) dies during the 1 s update.
TEST_F(ParticleEmitter, TheLastLivingParticleFillsADeadOnesSlotInTheSameUpdate) {
    RecordingEmitter* e = make(4);
    still(e);
    const float lives[] = {0.5f, 5, 5};
    for (int i = 0; i < 3; ++i) {
        e->setLife(lives[i]);
        e->setSourcePosition(ccp(static_cast<float>(i + 1), 0));
        ASSERT_TRUE(e->addParticle());
    }
    e->update(1);
    ASSERT_EQ(e->particleCount(), 2u);
    ASSERT_EQ(e->calls.size(), 2u);
    EXPECT_EQ(e->calls[0].index, 0u);
    // The dead slot 0 is filled by copying the last living particle into it, and that particle is
    // updated and drawn as slot 0 in the same pass; the living count then drops to 2.
    EXPECT_EQ(e->calls[0].position.x, 3) << "the third particle moved into slot 0";
    EXPECT_EQ(e->calls[1].index, 1u);
    EXPECT_EQ(e->calls[1].position.x, 2);
    EXPECT_EQ(e->particleIdx(), 2u);
}

TEST_F(ParticleEmitter, ResetRemovesTheLivingAtTheNextUpdateAndEmitsAsRoomAppears) {
    RecordingEmitter* e = make(4);
    still(e);
    e->setEmissionRate(100);
    e->update(0.1f);
    ASSERT_EQ(e->particleCount(), 4u);
    // Stopping clears the active flag but leaves the four living particles in place.
    e->stopSystem();
    EXPECT_FALSE(e->active());

    e->resetSystem();
    EXPECT_TRUE(e->active());
    EXPECT_EQ(e->elapsed(), 0);
    // Reset restarts the clock but does not empty the pool at once: all four particles still count
    // as living here.
    EXPECT_EQ(e->particleIdx(), 4u);
    e->calls.clear();
    e->update(0.05f);
    // The full pool took nothing in; then all four were removed.
    EXPECT_EQ(e->particleCount(), 0u);
    EXPECT_TRUE(e->calls.empty());
    e->update(0.05f);
    // Once the pool is empty, the next 0.05 s at rate 100 emits again, stopping at the 4 slots.
    EXPECT_EQ(e->particleCount(), 4u);
}

TEST_F(ParticleEmitter, AutoRemoveLeavesTheParentWhenTheLastParticleDies) {
    for (bool autoRemove : {true, false}) {
        SCOPED_TRACE(autoRemove);
        CCNode* parent = CCNode::node();
        RecordingEmitter* e = make(4);
        // Life 0.5 means the 1 s tick below kills the only particle.
        still(e, 0.5f);
        e->setAutoRemoveOnFinish(autoRemove);
        parent->addChild(e);
        parent->onEnter();
        ASSERT_TRUE(e->addParticle());

        CCScheduler::sharedScheduler()->tick(1);
        EXPECT_EQ(e->particleCount(), 0u);
        EXPECT_EQ(e->parent() != nullptr, !autoRemove);
        // An auto-removing emitter detaches from its parent once no particles remain and skips
        // postStep for that step; a kept emitter counts one postStep.
        EXPECT_EQ(e->postSteps, autoRemove ? 0 : 1) << "removal ends the step before postStep";

        // Only the emitter that stayed keeps its update.
        CCScheduler::sharedScheduler()->tick(1);
        EXPECT_EQ(e->postSteps, autoRemove ? 0 : 2);
        // Undoes this pass's onEnter before the next pass builds fresh nodes.
        parent->onExit();
        parent->cleanup();
    }
}

TEST_F(ParticleEmitter, UpdatesAtPriorityOneAfterThePriorityZeroUpdates) {
    struct Probe : CCNode {
        RecordingEmitter* emitter = nullptr;
        int emitterPostStepsSeen = -1;
        // Records how many postSteps the emitter had completed when the probe's own update ran.
        void update(ccTime) override { emitterPostStepsSeen = emitter->postSteps; }
    };
    RecordingEmitter* e = make(4);
    e->onEnter();
    Probe* probe = CCNode::node<Probe>();
    probe->emitter = e;
    probe->onEnter();
    probe->scheduleUpdate();  // priority 0, scheduled after the emitter's
    CCScheduler::sharedScheduler()->tick(0.1f);
    // Seeing 0 means the probe ran first even though it was scheduled later: the emitter's
    // priority of 1 puts it after priority 0.
    EXPECT_EQ(probe->emitterPostStepsSeen, 0);
    EXPECT_EQ(e->postSteps, 1);
    probe->onExit();
    probe->cleanup();
    e->onExit();
}

struct PositionTypeCase {
    tCCPositionType type;
    CGPoint drawn;  // after the parent moved by (0, 40) and the emitter by (50, 0)
};

// Names for the gtest cases; a value outside the three known types falls through to "Type" plus
// its number.
std::string caseName(const PositionTypeCase& c) {
    switch (c.type) {
        case kCCParticlePositionFree: return "Free";
        case kCCParticlePositionRelative: return "Relative";
        case kCCParticlePositionGrouped: return "Grouped";
    }
    return "Type" + std::to_string(static_cast<int>(c.type));
}
void PrintTo(const PositionTypeCase& c, std::ostream* os) { *os << caseName(c); }

class EmitterPositionType : public lqtest::ParticleTest, public ::testing::WithParamInterface<PositionTypeCase> {};

// The particle is born with the emitter at (100, 0) under a parent at the origin; then the parent
// moves to (0, 40) and the emitter to (150, 0). Free: (100, 0) - (150, 40) = (-50, -40). Relative:
// parent motion cancels, giving (-50, 0). Grouped: (0, 0).
TEST_P(EmitterPositionType, DrawPositionCompensatesWhatTheTypeLeavesBehind) {
    CCNode* parent = CCNode::node();
    RecordingEmitter* e = make(4);
    still(e);
    e->setPositionType(GetParam().type);
    e->setPosition(ccp(100, 0));
    parent->addChild(e);
    ASSERT_TRUE(e->addParticle());

    parent->setPosition(ccp(0, 40));
    e->setPosition(ccp(150, 0));
    // A zero step leaves no motion, so only the position-type offset shows in the drawn position.
    e->update(0);
    ASSERT_EQ(e->calls.size(), 1u);
    EXPECT_FLOAT_EQ(e->calls[0].position.x, GetParam().drawn.x);
    EXPECT_FLOAT_EQ(e->calls[0].position.y, GetParam().drawn.y);
}

INSTANTIATE_TEST_SUITE_P(Types, EmitterPositionType,
                         ::testing::Values(
                             // Free: stays where it was born in the world.
                             PositionTypeCase{kCCParticlePositionFree, {-50, -40}},
                             // Relative: stays in the parent, moves with it.
                             PositionTypeCase{kCCParticlePositionRelative, {-50, 0}},
                             // Grouped: moves with the emitter.
                             PositionTypeCase{kCCParticlePositionGrouped, {0, 0}}),
                         [](const ::testing::TestParamInfo<PositionTypeCase>& info) { return caseName(info.param); });

TEST_F(ParticleEmitter, ContentScaleTwoScalesLengthsButNotGravity) {
    // Sets the content scale to 2 for this test's lifetime.
    lqtest::ContentScale scale(2);
    RecordingEmitter* e = make(4);
    still(e);
    e->setSourcePosition(ccp(10, 0));
    e->setSpeed(100);
    e->setGravity(ccp(0, -10));
    ASSERT_TRUE(e->addParticle());
    // Lengths are scaled at birth: source x 10 and start size 10 both become 20, while gravity
    // stays in points.
    EXPECT_FLOAT_EQ(e->particleAt(0).position.x, 20);
    EXPECT_FLOAT_EQ(e->particleAt(0).size, 20);
    e->update(0.5f);
    // direction (200, 0) + (0, -10) x 0.5 = (200, -5); position (20, 0) + (100, -2.5).
    EXPECT_FLOAT_EQ(e->calls[0].position.x, 120);
    EXPECT_FLOAT_EQ(e->calls[0].position.y, -2.5f);

    // The emitter's own position enters free particles in pixels.
    RecordingEmitter* f = make(4);
    still(f);
    f->setPosition(ccp(30, 0));
    ASSERT_TRUE(f->addParticle());
    // The emitter's node position 30 also enters the free particle's start position in pixels, as
    // 60.
    EXPECT_FLOAT_EQ(f->particleAt(0).startPosition.x, 60);
}

// Radius-mode and gravity-mode setters write the same storage, so each value set here reads back
// through the other mode's getter: startRadius as gravity.x, startRadiusVar as gravity.y,
// endRadius as speed, rotatePerSecond as tangentialAccel.
TEST_F(ParticleEmitter, ModeParametersShareOneStorageWhateverTheMode) {
    RecordingEmitter* e = make(1);
    e->setStartRadius(7);
    e->setStartRadiusVar(8);
    e->setEndRadius(9);
    e->setRotatePerSecond(11);
    EXPECT_EQ(e->gravity().x, 7);
    EXPECT_EQ(e->gravity().y, 8);
    EXPECT_EQ(e->speed(), 9);
    EXPECT_EQ(e->tangentialAccel(), 11);
    e->setRadialAccelVar(3);  // past the radius members: touches none of them
    EXPECT_EQ(e->rotatePerSecondVar(), 0);
}

TEST_F(ParticleEmitter, TheLimitCannotPassThePoolAndALoweredLimitStopsAdding) {
    RecordingEmitter* e = make(4);
    still(e);
    e->setTotalParticles(1000);
    EXPECT_EQ(e->totalParticles(), 4u) << "clamped to the pool";
    e->setEmissionRate(1000);
    e->update(1);
    EXPECT_EQ(e->particleCount(), 4u);

    // Lowering the limit below the living count only blocks new particles; the four already alive
    // are kept.
    e->setTotalParticles(2);
    EXPECT_FALSE(e->addParticle()) << "4 living against a limit of 2";
    e->update(0.1f);
    EXPECT_EQ(e->particleCount(), 4u);
}

class ParticleEmitterGL : public lqtest::GLTest {
protected:
    // Lives for the whole test, so objects autoreleased during it stay valid until the fixture
    // goes.
    NSAutoreleasePool pool;
};

// With the default blend, a texture without premultiplied alpha switches it to (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA); premultiplied textures, no texture, or a blend already changed leave it as
// it is.
TEST_F(ParticleEmitterGL, TextureAndAdditiveBlendFollowPremultipliedAlpha) {
    CCTexture2D* premultiplied = lqtest::solidTexture(4, 4, lqtest::kWhite, true);
    CCTexture2D* straight = lqtest::solidTexture(4, 4, lqtest::kWhite, false);
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    ASSERT_FALSE(straight->hasPremultipliedAlpha());
    const _ccBlendFunc normal{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, alpha{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        additive{GL_SRC_ALPHA, GL_ONE};

    struct Case {
        CCTexture2D* texture;
        _ccBlendFunc before, after;
    } cases[] = {
        {premultiplied, normal, normal},
        {straight, normal, alpha},
        {straight, additive, additive},  // a changed blend is left alone
        {nullptr, normal, normal},
    };
    for (const Case& c : cases) {
        RecordingEmitter* e =
            lqCreate<RecordingEmitter>([](RecordingEmitter* x) { return x->initWithTotalParticles(1); });
        e->setBlendFunc(c.before);
        e->setTexture(c.texture);
        EXPECT_EQ(e->texture(), c.texture);
        EXPECT_EQ(e->blendFunc(), c.after);
        e->cleanup();
    }

    RecordingEmitter* e = lqCreate<RecordingEmitter>([](RecordingEmitter* x) { return x->initWithTotalParticles(1); });
    e->setBlendAdditive(true);
    EXPECT_EQ(e->blendFunc(), additive);
    EXPECT_TRUE(e->blendAdditive());
    e->setBlendAdditive(false);
    // Turning additive off picks the blend from the texture; with none set, that is the
    // premultiplied default.
    EXPECT_EQ(e->blendFunc(), normal) << "no texture";
    e->setTexture(straight);
    e->setBlendAdditive(false);
    EXPECT_EQ(e->blendFunc(), alpha);
    EXPECT_FALSE(e->blendAdditive());
    uint32_t held = straight->retainCount();
    e->setTexture(straight);
    // Setting the texture already held must not add a retain, or the count would drift upward on
    // each repeat.
    EXPECT_EQ(straight->retainCount(), held) << "the same texture again is kept, not retained twice";
    e->cleanup();
}

}  // namespace
