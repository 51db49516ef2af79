// The particle emitter: a fixed pool of particles allocated once, emitted at a
// rate for a duration, moved every frame in gravity or radius mode, aged and
// removed. Each living particle is handed with its draw position to a renderer
// subclass (points or quads); this class draws nothing itself. An emitter is
// configured in code or from a particle definition file (a property list),
// which may carry its texture inline.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/CCNode.h"
#include "engine/core/CCProtocols.h"
#include "engine/core/ccTypes.h"
#include "engine/textures/CCTexture2D.h"

class NSDictionary;

// Emits for ever.
inline constexpr float kCCParticleForever = -1;
// As the end size: particles keep their start size.
inline constexpr float kCCParticleSizeUnchanged = -1;
// As the end radius: particles keep their start radius.
inline constexpr float kCCParticleRadiusUnchanged = -1;

// Emitter modes; any value other than gravity behaves as radius mode.
inline constexpr int32_t kCCEmitterGravity = 0;
inline constexpr int32_t kCCEmitterRadius = 1;

// Where living particles are drawn relative to the emitter.
inline constexpr int32_t kCCParticlePositionFree = 0;      // born in the world, stay there
inline constexpr int32_t kCCParticlePositionRelative = 1;  // follow the emitter's position in its parent
inline constexpr int32_t kCCParticlePositionGrouped = 2;   // move with the emitter entirely
using tCCPositionType = int32_t;

// A definition file asking for more particles than this is refused: the pool
// and the renderers' vertex data are allocated whole, up front.
inline constexpr uint32_t kCCParticleFileMaxParticles = 1u << 20;

// One particle: 21 floats. Positions, sizes and speeds are in pixels.
struct sCCParticle {
    CGPoint position;       // relative to the birth reference
    CGPoint startPosition;  // where the emitter was at birth
    _ccColor4F color;
    _ccColor4F deltaColor;  // per second
    float size;
    float deltaSize;      // per second
    float rotation;       // degrees
    float deltaRotation;  // degrees per second
    float timeToLive;     // seconds
    union Mode {
        struct Gravity {
            CGPoint direction;  // pixels per second
            float radialAccel;
            float tangentialAccel;
        } A;
        struct Radius {
            float angle;         // radians
            float angularSpeed;  // radians per second
            float radius;
            float deltaRadius;  // per second
        } B;
        Mode() : A{} {}
    } mode;
};

class CCParticleSystem : public CCNode, public CCTextureProtocol {
public:
    // An emitter of the caller's class from a definition file (autoreleased).
    template <class T = CCParticleSystem>
    static T* particleWithFile(const std::string& file) {
        return lqCreate<T>([&](T* p) { return p->initWithFile(file); });
    }

    // An emitter needs a capacity: plain init refuses.
    bool init() override;
    // Resolves the name as a resource, reads the property list and continues
    // as initWithDictionary. False when the file cannot be read.
    virtual bool initWithFile(const std::string& file);
    // False when the count is unusable or the texture can be had neither from
    // "textureFileName" nor from "textureImageData".
    virtual bool initWithDictionary(const NSDictionary* dictionary);
    // Designated: a zero-filled pool of `numberOfParticles`, update scheduled at priority 1.
    virtual bool initWithTotalParticles(uint32_t numberOfParticles);

    // False when the pool is full.
    bool addParticle();
    void initParticle(sCCParticle* particle);
    // Stops emitting; living particles run out their lives.
    void stopSystem();
    // Emits again; living particles are removed at the next update.
    void resetSystem();
    bool isFull() const { return particleCount_ == totalParticles_; }

    void update(ccTime dt) override;

    // Renderer hooks: each living particle with its draw position in pixels
    // (particleIdx names its slot), then once after the particles of an update.
    virtual void updateQuadWithParticle(sCCParticle* particle, CGPoint newPosition) {
        (void)particle;
        (void)newPosition;
    }
    virtual void postStep() {}

    // CCTextureProtocol.
    CCTexture2D* texture() const override { return texture_; }
    void setTexture(CCTexture2D* texture) override;
    _ccBlendFunc blendFunc() const override { return blendFunc_; }
    void setBlendFunc(_ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }

    // (SRC_ALPHA, ONE) when on.
    bool blendAdditive() const;
    void setBlendAdditive(bool additive);

    // Mode parameters: both modes share storage and no mode is checked, so
    // setting startRadius changes gravity x.
    float tangentialAccel() const { return mode_.A.tangentialAccel; }
    void setTangentialAccel(float v) { mode_.A.tangentialAccel = v; }
    float tangentialAccelVar() const { return mode_.A.tangentialAccelVar; }
    void setTangentialAccelVar(float v) { mode_.A.tangentialAccelVar = v; }
    float radialAccel() const { return mode_.A.radialAccel; }
    void setRadialAccel(float v) { mode_.A.radialAccel = v; }
    float radialAccelVar() const { return mode_.A.radialAccelVar; }
    void setRadialAccelVar(float v) { mode_.A.radialAccelVar = v; }
    // Pixels per second², applied without the content scale factor.
    CGPoint gravity() const { return mode_.A.gravity; }
    void setGravity(CGPoint g) { mode_.A.gravity = g; }
    float speed() const { return mode_.A.speed; }
    void setSpeed(float v) { mode_.A.speed = v; }
    float speedVar() const { return mode_.A.speedVar; }
    void setSpeedVar(float v) { mode_.A.speedVar = v; }
    float startRadius() const { return mode_.B.startRadius; }
    void setStartRadius(float v) { mode_.B.startRadius = v; }
    float startRadiusVar() const { return mode_.B.startRadiusVar; }
    void setStartRadiusVar(float v) { mode_.B.startRadiusVar = v; }
    float endRadius() const { return mode_.B.endRadius; }
    void setEndRadius(float v) { mode_.B.endRadius = v; }
    float endRadiusVar() const { return mode_.B.endRadiusVar; }
    void setEndRadiusVar(float v) { mode_.B.endRadiusVar = v; }
    float rotatePerSecond() const { return mode_.B.rotatePerSecond; }
    void setRotatePerSecond(float v) { mode_.B.rotatePerSecond = v; }
    float rotatePerSecondVar() const { return mode_.B.rotatePerSecondVar; }
    void setRotatePerSecondVar(float v) { mode_.B.rotatePerSecondVar = v; }

    bool active() const { return active_; }
    float duration() const { return duration_; }
    void setDuration(float v) { duration_ = v; }
    CGPoint sourcePosition() const { return sourcePosition_; }
    void setSourcePosition(CGPoint p) { sourcePosition_ = p; }
    CGPoint posVar() const { return posVar_; }
    void setPosVar(CGPoint p) { posVar_ = p; }
    uint32_t particleCount() const { return particleCount_; }
    float life() const { return life_; }
    void setLife(float v) { life_ = v; }
    float lifeVar() const { return lifeVar_; }
    void setLifeVar(float v) { lifeVar_ = v; }
    float angle() const { return angle_; }
    void setAngle(float v) { angle_ = v; }
    float angleVar() const { return angleVar_; }
    void setAngleVar(float v) { angleVar_ = v; }
    _ccColor4F startColor() const { return startColor_; }
    void setStartColor(_ccColor4F c) { startColor_ = c; }
    _ccColor4F startColorVar() const { return startColorVar_; }
    void setStartColorVar(_ccColor4F c) { startColorVar_ = c; }
    _ccColor4F endColor() const { return endColor_; }
    void setEndColor(_ccColor4F c) { endColor_ = c; }
    _ccColor4F endColorVar() const { return endColorVar_; }
    void setEndColorVar(_ccColor4F c) { endColorVar_ = c; }
    float startSpin() const { return startSpin_; }
    void setStartSpin(float v) { startSpin_ = v; }
    float startSpinVar() const { return startSpinVar_; }
    void setStartSpinVar(float v) { startSpinVar_ = v; }
    float endSpin() const { return endSpin_; }
    void setEndSpin(float v) { endSpin_ = v; }
    float endSpinVar() const { return endSpinVar_; }
    void setEndSpinVar(float v) { endSpinVar_ = v; }
    float emissionRate() const { return emissionRate_; }
    void setEmissionRate(float v) { emissionRate_ = v; }
    uint32_t totalParticles() const { return totalParticles_; }
    // Only the limit: the pool keeps the capacity it was made with, so a
    // value above that capacity is clamped to it.
    void setTotalParticles(uint32_t n);
    float startSize() const { return startSize_; }
    void setStartSize(float v) { startSize_ = v; }
    float startSizeVar() const { return startSizeVar_; }
    void setStartSizeVar(float v) { startSizeVar_ = v; }
    float endSize() const { return endSize_; }
    void setEndSize(float v) { endSize_ = v; }
    float endSizeVar() const { return endSizeVar_; }
    void setEndSizeVar(float v) { endSizeVar_ = v; }
    tCCPositionType positionType() const { return positionType_; }
    void setPositionType(tCCPositionType t) { positionType_ = t; }
    bool autoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    void setAutoRemoveOnFinish(bool v) { autoRemoveOnFinish_ = v; }
    int32_t emitterMode() const { return emitterMode_; }
    void setEmitterMode(int32_t m) { emitterMode_ = m; }

    // The pool's capacity, fixed at initialisation.
    uint32_t capacity() const { return allocatedParticles_; }
    // Slot i of the pool (living particles occupy the first particleCount).
    const sCCParticle& particleAt(uint32_t i) const { return particles_[i]; }
    // The slot being handed to the renderer hook; after an update, how many were.
    uint32_t particleIdx() const { return particleIdx_; }
    float elapsed() const { return elapsed_; }
    float emitCounter() const { return emitCounter_; }

protected:
    ~CCParticleSystem() override;

    bool active_ = false;
    float duration_ = 0;
    float elapsed_ = 0;
    CGPoint sourcePosition_;
    CGPoint posVar_;
    float angle_ = 0, angleVar_ = 0;
    int32_t emitterMode_ = 0;
    union EmitterMode {
        struct Gravity {
            CGPoint gravity;
            float speed, speedVar;
            float tangentialAccel, tangentialAccelVar;
            float radialAccel, radialAccelVar;
        } A;
        struct Radius {
            float startRadius, startRadiusVar;
            float endRadius, endRadiusVar;
            float rotatePerSecond, rotatePerSecondVar;
        } B;
        EmitterMode() : A{} {}
    } mode_;
    float startSize_ = 0, startSizeVar_ = 0, endSize_ = 0, endSizeVar_ = 0;
    float life_ = 0, lifeVar_ = 0;
    _ccColor4F startColor_, startColorVar_, endColor_, endColorVar_;
    float startSpin_ = 0, startSpinVar_ = 0, endSpin_ = 0, endSpinVar_ = 0;
    sCCParticle* particles_ = nullptr;  // owned (malloc)
    uint32_t totalParticles_ = 0;
    uint32_t particleCount_ = 0;
    float emissionRate_ = 0;
    float emitCounter_ = 0;
    Ref<CCTexture2D> texture_;
    _ccBlendFunc blendFunc_;
    tCCPositionType positionType_ = 0;
    bool autoRemoveOnFinish_ = false;
    uint32_t particleIdx_ = 0;
    uint32_t allocatedParticles_ = 0;

private:
    // Steps of initWithDictionary.
    void readColors(const NSDictionary* dictionary);
    void readEmitterMode(const NSDictionary* dictionary);
    bool loadTexture(const NSDictionary* dictionary);
};
