/*
 * Implements the emitter: reading a definition dictionary, giving each new particle randomised
 * values, and stepping every living particle once per frame. A file load runs initWithFile, then
 * initWithDictionary, which first calls initWithTotalParticles to allocate the pool, reset state
 * and schedule update, and only then overwrites fields from the dictionary and loads the texture.
 * Each update emits by accumulating frame time, then moves and ages the living particles, which
 * always fill the first particleCount_ slots. Dead particles are compacted by moving the last one
 * into their slot. Survivors go to updateQuadWithParticle, and postStep runs once at the end.
 */
#include "engine/particles/CCParticleSystem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/ccMacros.h"
#include "engine/support/CCFileUtils.h"
#include "engine/support/CGPointExtension.h"
#include "engine/support/ZipUtils.h"
#include "engine/support/base64.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSPropertyList.h"
#include "host/foundation/NSString.h"
#include "host/uikit/lqImageBuffer.h"

static_assert(sizeof(sCCParticle) == 84, "a particle is 21 floats");

namespace {

// r in [-1, 1) from the process-wide random() generator.
inline float randMinus1To1() { return static_cast<float>(lqRandom()) * 9.3132257e-10f - 1.0f; }

inline float degreesToRadians(float d) { return d * 0.017453292f; }

// Whatever the key holds, converted as the platform's intValue/floatValue
// would; a missing key (or a value with no number in it) reads as 0.
long long readInteger(const NSDictionary* dict, const char* key) {
    NSObject* v = dict->objectForKey(key);
    if (auto* n = dynamic_cast<NSNumber*>(v)) return n->longLongValue();
    if (auto* s = dynamic_cast<NSString*>(v)) return s->longLongValue();
    return 0;
}

float readFloat(const NSDictionary* dict, const char* key) {
    NSObject* v = dict->objectForKey(key);
    if (auto* n = dynamic_cast<NSNumber*>(v)) return n->floatValue();
    // Strings are parsed as doubles and then narrowed to float.
    if (auto* s = dynamic_cast<NSString*>(v)) return static_cast<float>(s->doubleValue());
    return 0;
}

// Null whenever the value is not a string, so callers check it before calling UTF8String.
const NSString* readString(const NSDictionary* dict, const char* key) {
    return dynamic_cast<NSString*>(dict->objectForKey(key));
}

}  // namespace

// --- Initialisation -------------------------------------------------------------

bool CCParticleSystem::init() { return false; }

bool CCParticleSystem::initWithFile(const std::string& file) {
    std::string path = CCFileUtils::fullPathFromRelativePath(file);
    NSDictionary* dict = CCFileUtils::dictionaryWithContentsOfFile(path);
    // A null dictionary fails here without reaching initWithDictionary.
    return dict && initWithDictionary(dict);
}

bool CCParticleSystem::initWithDictionary(const NSDictionary* dict) {
    if (!dict) return false;
    // Read as long long so that a negative or huge count is caught before it is narrowed; -1 would
    // otherwise become 4294967295.
    long long maxParticles = readInteger(dict, "maxParticles");
    // The pool and the vertex data are allocated whole: a file's count is
    // checked before anything is allocated for it.
    if (maxParticles < 0 || maxParticles > static_cast<long long>(kCCParticleFileMaxParticles)) {
        NSLog("Particle system: maxParticles %lld out of range 0..%u", maxParticles, kCCParticleFileMaxParticles);
        return false;
    }
    // This must come before the keys below, because it resets the blend, duration, emitter mode
    // and counters, and would overwrite any values already read.
    if (!initWithTotalParticles(static_cast<uint32_t>(maxParticles))) return false;

    angle_ = readFloat(dict, "angle");
    angleVar_ = readFloat(dict, "angleVariance");
    duration_ = readFloat(dict, "duration");
    // A missing key gives 0 here. setTexture later replaces this pair only if it still equals the
    // CC_BLEND_SRC/CC_BLEND_DST defaults.
    blendFunc_.src = static_cast<GLenum>(readInteger(dict, "blendFuncSource"));
    blendFunc_.dst = static_cast<GLenum>(readInteger(dict, "blendFuncDestination"));

    readColors(dict);

    startSize_ = readFloat(dict, "startParticleSize");
    startSizeVar_ = readFloat(dict, "startParticleSizeVariance");
    endSize_ = readFloat(dict, "finishParticleSize");
    endSizeVar_ = readFloat(dict, "finishParticleSizeVariance");

    float x = readFloat(dict, "sourcePositionx");
    float y = readFloat(dict, "sourcePositiony");
    // The file's source position becomes the node's position; sourcePosition_ is not read from the
    // file.
    setPosition(ccp(x, y));
    posVar_.x = readFloat(dict, "sourcePositionVariancex");
    posVar_.y = readFloat(dict, "sourcePositionVariancey");

    startSpin_ = readFloat(dict, "rotationStart");
    startSpinVar_ = readFloat(dict, "rotationStartVariance");
    endSpin_ = readFloat(dict, "rotationEnd");
    endSpinVar_ = readFloat(dict, "rotationEndVariance");

    readEmitterMode(dict);

    life_ = readFloat(dict, "particleLifespan");
    lifeVar_ = readFloat(dict, "particleLifespanVariance");

    // The rate fills the pool over one mean lifetime. For example, 200 particles with a life of 2
    // s give 100 particles per second.
    emissionRate_ = static_cast<float>(totalParticles_) / life_;

    if (!loadTexture(dict)) {
        // The scheduler holds us through the update: let go, or we never die.
        unscheduleUpdate();
        return false;
    }
    return true;
}

void CCParticleSystem::readColors(const NSDictionary* dict) {
    startColor_.r = readFloat(dict, "startColorRed");
    startColor_.g = readFloat(dict, "startColorGreen");
    startColor_.b = readFloat(dict, "startColorBlue");
    startColor_.a = readFloat(dict, "startColorAlpha");
    startColorVar_.r = readFloat(dict, "startColorVarianceRed");
    startColorVar_.g = readFloat(dict, "startColorVarianceGreen");
    startColorVar_.b = readFloat(dict, "startColorVarianceBlue");
    startColorVar_.a = readFloat(dict, "startColorVarianceAlpha");
    endColor_.r = readFloat(dict, "finishColorRed");
    endColor_.g = readFloat(dict, "finishColorGreen");
    endColor_.b = readFloat(dict, "finishColorBlue");
    endColor_.a = readFloat(dict, "finishColorAlpha");
    endColorVar_.r = readFloat(dict, "finishColorVarianceRed");
    endColorVar_.g = readFloat(dict, "finishColorVarianceGreen");
    endColorVar_.b = readFloat(dict, "finishColorVarianceBlue");
    endColorVar_.a = readFloat(dict, "finishColorVarianceAlpha");
}

// The type, and the settings of that type's mode (the other mode's keys are ignored).
void CCParticleSystem::readEmitterMode(const NSDictionary* dict) {
    long long emitterType = readInteger(dict, "emitterType");
    // The raw type is stored even when it is neither constant. In that case no mode keys are read,
    // and update runs radius mode with whatever mode_ already holds.
    emitterMode_ = static_cast<int32_t>(emitterType);
    if (emitterType == kCCEmitterRadius) {
        // The file's maximum radius is where particles start and its minimum is where they end.
        // The end variance is always 0.
        mode_.B.startRadius = readFloat(dict, "maxRadius");
        mode_.B.startRadiusVar = readFloat(dict, "maxRadiusVariance");
        mode_.B.endRadius = readFloat(dict, "minRadius");
        mode_.B.endRadiusVar = 0;
        mode_.B.rotatePerSecond = readFloat(dict, "rotatePerSecond");
        mode_.B.rotatePerSecondVar = readFloat(dict, "rotatePerSecondVariance");
    } else if (emitterType == kCCEmitterGravity) {
        mode_.A.gravity.x = readFloat(dict, "gravityx");
        mode_.A.gravity.y = readFloat(dict, "gravityy");
        mode_.A.speed = readFloat(dict, "speed");
        mode_.A.speedVar = readFloat(dict, "speedVariance");
        mode_.A.radialAccel = readFloat(dict, "radialAcceleration");
        mode_.A.radialAccelVar = readFloat(dict, "radialAccelVariance");
        mode_.A.tangentialAccel = readFloat(dict, "tangentialAcceleration");
        mode_.A.tangentialAccelVar = readFloat(dict, "tangentialAccelVariance");
    }
}

// The named image is tried through the texture cache first. Otherwise the inline data is
// base64-decoded, inflated and decoded as an image. Each buffer is freed as soon as the next stage
// has been produced.
bool CCParticleSystem::loadTexture(const NSDictionary* dict) {
    const NSString* nameObj = readString(dict, "textureFileName");
    const char* key = nameObj ? nameObj->UTF8String() : nullptr;
    // An empty name is treated like a missing one and goes straight to the inline data.
    if (key && *key) {
        if (CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage(key)) {
            setTexture(tex);
            return true;
        }
    }

    const NSString* data = readString(dict, "textureImageData");
    if (!data || data->length() == 0) {
        NSLog("Particle system: no texture \"%s\" and no image data", key ? key : "");
        return false;
    }
    unsigned char* decoded = nullptr;
    int decodedLen = base64Decode(reinterpret_cast<const unsigned char*>(data->UTF8String()),
                                  static_cast<unsigned int>(data->length()), &decoded);
    if (decodedLen <= 0 || !decoded) {
        // The buffer is freed on failure too, in case the decoder allocated it before failing.
        std::free(decoded);
        NSLog("Particle system: textureImageData is not base64");
        return false;
    }
    unsigned char* inflated = nullptr;
    int inflatedLen = ccInflateMemory(decoded, static_cast<unsigned int>(decodedLen), &inflated);
    std::free(decoded);
    if (inflatedLen <= 0 || !inflated) {
        std::free(inflated);
        NSLog("Particle system: textureImageData does not inflate");
        return false;
    }
    lqImageBuffer image;
    std::string error;
    bool decodedImage = lqDecodeImage(inflated, static_cast<size_t>(inflatedLen), image, nullptr, &error);
    std::free(inflated);
    if (!decodedImage) {
        NSLog("Particle system: textureImageData is not an image (%s)", error.c_str());
        return false;
    }
    CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addCGImage(image, key);
    if (!tex) {
        NSLog("Particle system: textureImageData makes no texture");
        return false;
    }
    setTexture(tex);
    return true;
}

bool CCParticleSystem::initWithTotalParticles(uint32_t numberOfParticles) {
    // On success, the node state is set up before any particle state.
    if (!CCNode::init()) return false;

    totalParticles_ = numberOfParticles;
    // One slot at least, so an empty emitter still has a pool to point at.
    particles_ = static_cast<sCCParticle*>(std::calloc(numberOfParticles ? numberOfParticles : 1, sizeof(sCCParticle)));
    if (!particles_) {
        NSLog("Particle system: not enough memory");
        return false;
    }
    // This records the requested count, not the single spare slot. With 0 requested, addParticle
    // refuses every time and the spare slot is never written.
    allocatedParticles_ = numberOfParticles;

    active_ = true;
    blendFunc_ = {CC_BLEND_SRC, CC_BLEND_DST};
    positionType_ = kCCParticlePositionFree;
    emitterMode_ = kCCEmitterGravity;
    autoRemoveOnFinish_ = false;
    duration_ = elapsed_ = 0;
    emissionRate_ = emitCounter_ = 0;
    particleCount_ = particleIdx_ = 0;

    // From here the scheduler calls update every frame. That is why later failure paths in
    // initWithDictionary must unschedule.
    scheduleUpdateWithPriority(1);
    return true;
}

CCParticleSystem::~CCParticleSystem() {
    std::free(particles_);
    particles_ = nullptr;
    // Dropping the Ref releases the texture.
    texture_ = nullptr;
}

// --- Particles --------------------------------------------------------------------

bool CCParticleSystem::addParticle() {
    // Also refuses when the limit was lowered below the living count, so a
    // slot past the pool is never written.
    if (isFull() || particleCount_ >= totalParticles_ || particleCount_ >= allocatedParticles_) return false;
    // The new particle goes at the end of the living run, which keeps the first particleCount_
    // slots live.
    initParticle(&particles_[particleCount_]);
    ++particleCount_;
    return true;
}

void CCParticleSystem::initParticle(sCCParticle* p) {
    const float s = CC_CONTENT_SCALE_FACTOR();

    // Draws happen one per statement, in this order: tests replay them by seed.
    p->timeToLive = std::max(0.0f, life_ + lifeVar_ * randMinus1To1());

    // Values are in points and are scaled to pixels. With a scale of 2, a source x of 10 and no
    // variance, x becomes 20.
    p->position.x = (sourcePosition_.x + posVar_.x * randMinus1To1()) * s;
    p->position.y = (sourcePosition_.y + posVar_.y * randMinus1To1()) * s;

    _ccColor4F start, end;
    // Each channel is clamped to [0, 1] after the variance is applied.
    start.r = clampf(startColor_.r + startColorVar_.r * randMinus1To1(), 0, 1);
    start.g = clampf(startColor_.g + startColorVar_.g * randMinus1To1(), 0, 1);
    start.b = clampf(startColor_.b + startColorVar_.b * randMinus1To1(), 0, 1);
    start.a = clampf(startColor_.a + startColorVar_.a * randMinus1To1(), 0, 1);
    end.r = clampf(endColor_.r + endColorVar_.r * randMinus1To1(), 0, 1);
    end.g = clampf(endColor_.g + endColorVar_.g * randMinus1To1(), 0, 1);
    end.b = clampf(endColor_.b + endColorVar_.b * randMinus1To1(), 0, 1);
    end.a = clampf(endColor_.a + endColorVar_.a * randMinus1To1(), 0, 1);
    p->color = start;
    // The deltas are per second, so the colour reaches its end value as life runs out. Start alpha
    // 1, end 0 and a life of 2 s give -0.5 per second.
    p->deltaColor.r = (end.r - start.r) / p->timeToLive;
    p->deltaColor.g = (end.g - start.g) / p->timeToLive;
    p->deltaColor.b = (end.b - start.b) / p->timeToLive;
    p->deltaColor.a = (end.a - start.a) / p->timeToLive;

    float startS = std::max(0.0f, startSize_ + startSizeVar_ * randMinus1To1()) * s;
    p->size = startS;
    // The end-size draw is taken only when an end size is set, so the -1 sentinel changes how many
    // random draws a particle uses.
    if (endSize_ == kCCParticleSizeUnchanged) {
        p->deltaSize = 0;
    } else {
        float endS = std::max(0.0f, endSize_ + endSizeVar_ * randMinus1To1()) * s;
        p->deltaSize = (endS - startS) / p->timeToLive;
    }

    float startA = startSpin_ + startSpinVar_ * randMinus1To1();
    float endA = endSpin_ + endSpinVar_ * randMinus1To1();
    p->rotation = startA;
    p->deltaRotation = (endA - startA) / p->timeToLive;

    // startPosition is the emitter's pixel position at birth. Grouped mode leaves it unset, and
    // update does not read it in that mode.
    if (positionType_ == kCCParticlePositionFree) p->startPosition = ccpMult(convertToWorldSpace(CGPointZero), s);
    else if (positionType_ == kCCParticlePositionRelative) p->startPosition = ccpMult(position_, s);

    // One angle serves both modes: it is the launch direction under gravity and the starting angle
    // in radius mode.
    float a = degreesToRadians(angle_ + angleVar_ * randMinus1To1());

    if (emitterMode_ == kCCEmitterGravity) {
        float v = (mode_.A.speed + mode_.A.speedVar * randMinus1To1()) * s;
        // direction holds a velocity, not a unit vector. At 90° with a speed of 100 and a scale of
        // 1, it is about (0, 100).
        p->mode.A.direction = ccp(cosf(a) * v, sinf(a) * v);
        p->mode.A.radialAccel = (mode_.A.radialAccel + mode_.A.radialAccelVar * randMinus1To1()) * s;
        p->mode.A.tangentialAccel = (mode_.A.tangentialAccel + mode_.A.tangentialAccelVar * randMinus1To1()) * s;
    } else {
        float startR = (mode_.B.startRadius + mode_.B.startRadiusVar * randMinus1To1()) * s;
        // This is drawn before the branch, so the draw sequence is the same whether or not an end
        // radius is set.
        float r2 = randMinus1To1();
        p->mode.B.radius = startR;
        if (mode_.B.endRadius == kCCParticleRadiusUnchanged) {
            p->mode.B.deltaRadius = 0;
        } else {
            float endR = (mode_.B.endRadius + mode_.B.endRadiusVar * r2) * s;
            p->mode.B.deltaRadius = (endR - startR) / p->timeToLive;
        }
        p->mode.B.angle = a;
        p->mode.B.angularSpeed =
            degreesToRadians(mode_.B.rotatePerSecond + mode_.B.rotatePerSecondVar * randMinus1To1());
    }
}

void CCParticleSystem::stopSystem() {
    active_ = false;
    // Setting elapsed to the duration makes the system count as finished. Clearing the counter
    // stops leftover time from causing a burst on restart.
    elapsed_ = duration_;
    emitCounter_ = 0;
}

void CCParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    // Zero life makes the next update remove each of these particles through the normal death
    // path. emitCounter_ is left as it was.
    for (particleIdx_ = 0; particleIdx_ < particleCount_; ++particleIdx_) particles_[particleIdx_].timeToLive = 0;
}

void CCParticleSystem::setTotalParticles(uint32_t n) {
    // For example, with 100 slots allocated, a request of 500 becomes 100.
    totalParticles_ = n > allocatedParticles_ ? allocatedParticles_ : n;
}

// --- The per-frame step ------------------------------------------------------------

void CCParticleSystem::update(ccTime dt) {
    // A zero rate emits nothing and also stops elapsed_ from advancing, so the duration never
    // expires.
    if (active_ && emissionRate_ != 0) {
        // rate is seconds per particle. At 100 per second it is 0.01, so a 0.033 s frame adds 3
        // particles and keeps 0.003 s for the next frame.
        float rate = 1.0f / emissionRate_;
        emitCounter_ += dt;
        while (particleCount_ < totalParticles_ && emitCounter_ > rate) {
            // A pool smaller than the limit cannot take more: stop trying.
            if (!addParticle()) break;
            emitCounter_ -= rate;
        }
        elapsed_ += dt;
        // -1 never stops; any other duration stops once elapsed_ passes it.
        if (duration_ != kCCParticleForever && duration_ < elapsed_) stopSystem();
    }

    // The cursor is a member so that renderer hooks can read which slot they were handed.
    particleIdx_ = 0;
    const float s = CC_CONTENT_SCALE_FACTOR();
    CGPoint currentPosition = CGPointZero;
    // This is the same reference frame that initParticle stored in startPosition, so the two can
    // be subtracted below.
    if (positionType_ == kCCParticlePositionFree) currentPosition = ccpMult(convertToWorldSpace(CGPointZero), s);
    else if (positionType_ == kCCParticlePositionRelative) currentPosition = ccpMult(position_, s);

    while (particleIdx_ < particleCount_) {
        sCCParticle* p = &particles_[particleIdx_];
        p->timeToLive -= dt;

        if (p->timeToLive > 0) {
            if (emitterMode_ == kCCEmitterGravity) {
                CGPoint radial = CGPointZero;
                // A particle at the origin gets no radial push, which avoids normalising a zero
                // vector.
                if (p->position.x != 0 || p->position.y != 0) radial = ccpNormalize(p->position);
                // This is the radial direction turned a quarter turn anticlockwise.
                CGPoint tangential = ccp(-radial.y, radial.x);
                radial = ccpMult(radial, p->mode.A.radialAccel);
                tangential = ccpMult(tangential, p->mode.A.tangentialAccel);
                // Gravity is added unscaled, while the other accelerations were scaled at birth.
                CGPoint accel = ccpAdd(ccpAdd(radial, tangential), mode_.A.gravity);
                p->mode.A.direction = ccpAdd(p->mode.A.direction, ccpMult(accel, dt));
                p->position = ccpAdd(p->position, ccpMult(p->mode.A.direction, dt));
            } else {
                p->mode.B.angle += p->mode.B.angularSpeed * dt;
                p->mode.B.radius += p->mode.B.deltaRadius * dt;
                // The position is rebuilt from the angle and radius each frame. An angle of 0 with
                // a radius of 10 gives (-10, 0).
                p->position.x = -cosf(p->mode.B.angle) * p->mode.B.radius;
                p->position.y = -sinf(p->mode.B.angle) * p->mode.B.radius;
            }

            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            CGPoint newPos = p->position;
            // Subtracting the emitter's movement since birth leaves free and relative particles in
            // place as it moves. Born with the emitter at (100, 0) and now at (130, 0), a particle
            // at (5, 0) is drawn at (-25, 0). Grouped particles are drawn as they are.
            if (positionType_ == kCCParticlePositionFree || positionType_ == kCCParticlePositionRelative) {
                CGPoint diff = ccpSub(currentPosition, p->startPosition);
                newPos = ccpSub(p->position, diff);
            }
            updateQuadWithParticle(p, newPos);
            ++particleIdx_;
        } else {
            // The last living particle takes the slot and is processed next.
            if (particleIdx_ != particleCount_ - 1) particles_[particleIdx_] = particles_[particleCount_ - 1];
            --particleCount_;
            // Auto-removal fires only when a death in this step empties the pool.
            if (particleCount_ == 0 && autoRemoveOnFinish_) {
                unscheduleUpdate();
                // The parent may hold the last reference: nothing of ours is touched after this.
                if (CCNode* parent = parent_) parent->removeChild(this, true);
                return;
            }
        }
    }
    // This is skipped when the system removed itself above.
    postStep();
}

// --- Texture and blending --------------------------------------------------------------

void CCParticleSystem::setTexture(CCTexture2D* texture) {
    texture_ = texture;
    // Straight alpha is chosen only while the blend is still at its defaults, so a blend set
    // explicitly or read from a file is kept.
    if (texture && !texture->hasPremultipliedAlpha() && blendFunc_.src == CC_BLEND_SRC &&
        blendFunc_.dst == CC_BLEND_DST) {
        blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

bool CCParticleSystem::blendAdditive() const { return blendFunc_.src == GL_SRC_ALPHA && blendFunc_.dst == GL_ONE; }

void CCParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        blendFunc_ = {GL_SRC_ALPHA, GL_ONE};
    } else if (!texture_ || texture_->hasPremultipliedAlpha()) {
        blendFunc_ = {CC_BLEND_SRC, CC_BLEND_DST};
    } else {
        blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}
