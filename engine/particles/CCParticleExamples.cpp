/*
 * Sets up eleven gravity-mode particle presets. Each class's init passes a fixed particle count to
 * initWithTotalParticles. That call runs the base init and then apply, which copies one Preset
 * table onto the system. apply also places the system from the current window size, derives the
 * emission rate, loads fire.png and sets additive blending.
 */
#include "engine/particles/CCParticleExamples.h"

#include "engine/core/CCDirector.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTextureCache.h"

namespace {

// PerLife emits totalParticles per mean life, so the pool refills once per life. PerDuration emits
// the whole pool within the duration. Fixed uses fixedRate per second.
enum class Rate { PerLife, PerDuration, Fixed };

// Where a preset sits, from the window size in points.
using Placement = CGPoint (*)(CGSize win);

CGPoint centre(CGSize w) { return ccp(w.width / 2, w.height / 2); }
CGPoint fireBase(CGSize w) { return ccp(w.width / 2, 60); }
CGPoint bottomCentre(CGSize w) { return ccp(w.width / 2, 0); }
CGPoint aboveTop(CGSize w) { return ccp(w.width / 2, w.height + 10); }
CGPoint topCentre(CGSize w) { return ccp(w.width / 2, w.height); }
CGPoint none(CGSize) { return CGPointZero; }
CGPoint fireSpread(CGSize) { return ccp(40, 20); }
CGPoint smokeSpread(CGSize) { return ccp(20, 0); }
// Used as a position variance around a centred x, this spans the whole width. Example: a window
// 480 wide gives x 240 ± 240, that is 0 to 480.
CGPoint acrossWidth(CGSize w) { return ccp(w.width / 2, 0); }

// Fields are listed in the order apply sets them. fixedRate is read only for Rate::Fixed.
struct Preset {
    float duration;
    CGPoint gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    float tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    Placement position, posVar;
    float life, lifeVar;
    Rate rate;
    float fixedRate;
    float startSize, startSizeVar;
    _ccColor4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
};

constexpr _ccColor4F kNoColour{0, 0, 0, 0};
constexpr _ccColor4F kFireColour{0.76f, 0.25f, 0.12f, 1};
constexpr _ccColor4F kBlackOpaque{0, 0, 0, 1};
constexpr _ccColor4F kHalfGrey{0.5f, 0.5f, 0.5f, 1};
constexpr _ccColor4F kHalfGreyVar{0.5f, 0.5f, 0.5f, 0};

// Emission rate: 1500 / 3.5 ≈ 428.6 particles per second.
const Preset kFireworks{-1,
                        {0, -90},
                        180,
                        50,
                        0,
                        0,
                        0,
                        0,
                        90,
                        20,
                        centre,
                        none,
                        3.5f,
                        1,
                        Rate::PerLife,
                        0,
                        8,
                        2,
                        kHalfGrey,
                        {0.5f, 0.5f, 0.5f, 0.1f},
                        {0.1f, 0.1f, 0.1f, 0.2f},
                        {0.1f, 0.1f, 0.1f, 0.2f},
                        false};
// Spread by (40,20) around a point 60 points above the bottom centre; 250 / 3 ≈ 83.3 per second,
// with additive blending.
const Preset kFire{-1,          {0, 0},    60,
                   20,          0,         0,
                   0,           0,         90,
                   10,          fireBase,  fireSpread,
                   3,           0.25f,     Rate::PerLife,
                   0,           54,        10,
                   kFireColour, kNoColour, kBlackOpaque,
                   kNoColour,   true};
// 350 / 1 = 350 per second, with particles thrown in any direction (angle variance 360).
const Preset kSun{-1,          {0, 0},    20,
                  5,           0,         0,
                  0,           0,         90,
                  360,         centre,    none,
                  1,           0.5f,      Rate::PerLife,
                  0,           30,        10,
                  kFireColour, kNoColour, kBlackOpaque,
                  kNoColour,   true};
// The negative radial acceleration pulls particles toward the emitter, and the tangential 80 makes
// them swirl around it; 200 / 4 = 50 per second.
const Preset kGalaxy{-1,
                     {0, 0},
                     60,
                     10,
                     -80,
                     0,
                     80,
                     0,
                     90,
                     360,
                     centre,
                     none,
                     4,
                     1,
                     Rate::PerLife,
                     0,
                     37,
                     10,
                     {0.12f, 0.25f, 0.76f, 1},
                     kNoColour,
                     kBlackOpaque,
                     kNoColour,
                     true};
// 250 / 4 = 62.5 per second.
const Preset kFlower{-1,           {0, 0},    80,  10, -60,           0, 15, 0,  90,        360,
                     centre,       none,      4,   1,  Rate::PerLife, 0, 30, 10, kHalfGrey, {0.5f, 0.5f, 0.5f, 0.5f},
                     kBlackOpaque, kNoColour, true};
// Gravity (-200,200) pushes particles up and to the left; 150 / 2 = 75 per second.
const Preset kMeteor{-1,
                     {-200, 200},
                     15,
                     5,
                     0,
                     0,
                     0,
                     0,
                     90,
                     360,
                     centre,
                     none,
                     2,
                     1,
                     Rate::PerLife,
                     0,
                     60,
                     10,
                     {0.2f, 0.4f, 0.7f, 1},
                     {0, 0, 0.2f, 0.1f},
                     kBlackOpaque,
                     kNoColour,
                     true};
// A strong inward radial pull with a small tangential push and no variance in speed or life; 500 /
// 12 ≈ 41.7 per second.
const Preset kSpiral{-1,        {0, 0},       150,  0, -380,          0, 45, 0, 90,        0,
                     centre,    none,         12,   0, Rate::PerLife, 0, 20, 0, kHalfGrey, kHalfGreyVar,
                     kHalfGrey, kHalfGreyVar, false};
// The only preset rated by duration: 700 / 0.1 = 7000 per second, so the whole pool is emitted
// within 0.1 seconds.
const Preset kExplosion{0.1f,
                        {0, 0},
                        70,
                        40,
                        0,
                        0,
                        0,
                        0,
                        90,
                        360,
                        centre,
                        none,
                        5,
                        2,
                        Rate::PerDuration,
                        0,
                        15,
                        10,
                        {0.7f, 0.1f, 0.2f, 1},
                        kHalfGreyVar,
                        kHalfGreyVar,
                        kHalfGreyVar,
                        false};
// Spread 20 points either side of the bottom centre; 200 / 4 = 50 per second.
const Preset kSmoke{-1,
                    {0, 0},
                    25,
                    10,
                    0,
                    0,
                    0,
                    0,
                    90,
                    5,
                    bottomCentre,
                    smokeSpread,
                    4,
                    1,
                    Rate::PerLife,
                    0,
                    60,
                    10,
                    {0.8f, 0.8f, 0.8f, 1},
                    {0.02f, 0.02f, 0.02f, 0},
                    kBlackOpaque,
                    kNoColour,
                    false};
// A fixed 10 per second, aimed downward (angle -90), starting 10 points above the window across
// its whole width, with a 45-second life.
const Preset kSnow{-1,           {0, -1},     5,    1,  0,           1,  0,  1, -90,          5,
                   aboveTop,     acrossWidth, 45,   15, Rate::Fixed, 10, 10, 5, {1, 1, 1, 1}, kNoColour,
                   {1, 1, 1, 0}, kNoColour,   false};
// A fixed 20 per second from the top edge across the width; the gravity (10,-10) slants the drops.
const Preset kRain{-1,
                   {10, -10},
                   130,
                   30,
                   0,
                   1,
                   0,
                   1,
                   -90,
                   5,
                   topCentre,
                   acrossWidth,
                   4.5f,
                   0,
                   Rate::Fixed,
                   20,
                   4,
                   2,
                   {0.7f, 0.8f, 1, 1},
                   kNoColour,
                   {0.7f, 0.8f, 1, 0.5f},
                   kNoColour,
                   false};

// Always returns true so that it can be chained with && after the base init.
bool apply(CCParticleSystemQuad* p, const Preset& v) {
    p->setDuration(v.duration);
    p->setEmitterMode(kCCEmitterGravity);
    p->setGravity(v.gravity);
    p->setSpeed(v.speed);
    p->setSpeedVar(v.speedVar);
    p->setRadialAccel(v.radialAccel);
    p->setRadialAccelVar(v.radialAccelVar);
    p->setTangentialAccel(v.tangentialAccel);
    p->setTangentialAccelVar(v.tangentialAccelVar);
    p->setAngle(v.angle);
    p->setAngleVar(v.angleVar);

    // Read on every call, so two systems built at different window sizes are placed differently.
    CGSize win = CCDirector::sharedDirector()->winSize();
    p->setPosition(v.position(win));
    p->setPosVar(v.posVar(win));

    p->setLife(v.life);
    p->setLifeVar(v.lifeVar);
    p->setStartSize(v.startSize);
    p->setStartSizeVar(v.startSizeVar);
    // Every preset sets its end size to kCCParticleSizeUnchanged.
    p->setEndSize(kCCParticleSizeUnchanged);

    // Uses the count actually given to initWithTotalParticles. Example: CCParticleFire built with
    // 500 particles emits 500 / 3 ≈ 166.7 per second instead of 83.3.
    const float n = static_cast<float>(p->totalParticles());
    switch (v.rate) {
        // Every preset rated this way has a nonzero life (from 1 to 12).
        case Rate::PerLife: p->setEmissionRate(n / v.life); break;
        case Rate::PerDuration: p->setEmissionRate(n / v.duration); break;
        case Rate::Fixed: p->setEmissionRate(v.fixedRate); break;
    }

    p->setStartColor(v.startColor);
    p->setStartColorVar(v.startColorVar);
    p->setEndColor(v.endColor);
    p->setEndColorVar(v.endColorVar);

    // All presets share this one texture through the texture cache.
    p->setTexture(CCTextureCache::sharedTextureCache()->addImage("fire.png"));
    p->setBlendAdditive(v.additive);
    return true;
}

}  // namespace

// The && skips apply when the base init fails, so a failed system is never configured.
#define LQ_PARTICLE_PRESET(Class, count, preset)                                                       \
    bool Class::init() { return initWithTotalParticles(count); }                                       \
    bool Class::initWithTotalParticles(uint32_t numberOfParticles) {                                   \
        return CCParticleSystemQuad::initWithTotalParticles(numberOfParticles) && apply(this, preset); \
    }

// The counts here are the pool sizes that each class's plain init uses.
LQ_PARTICLE_PRESET(CCParticleFireworks, 1500, kFireworks)
LQ_PARTICLE_PRESET(CCParticleFire, 250, kFire)
LQ_PARTICLE_PRESET(CCParticleSun, 350, kSun)
LQ_PARTICLE_PRESET(CCParticleGalaxy, 200, kGalaxy)
LQ_PARTICLE_PRESET(CCParticleFlower, 250, kFlower)
LQ_PARTICLE_PRESET(CCParticleMeteor, 150, kMeteor)
LQ_PARTICLE_PRESET(CCParticleSpiral, 500, kSpiral)
LQ_PARTICLE_PRESET(CCParticleExplosion, 700, kExplosion)
LQ_PARTICLE_PRESET(CCParticleSmoke, 200, kSmoke)
LQ_PARTICLE_PRESET(CCParticleSnow, 700, kSnow)
LQ_PARTICLE_PRESET(CCParticleRain, 1000, kRain)

#undef LQ_PARTICLE_PRESET
