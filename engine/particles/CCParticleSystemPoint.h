// Particles drawn as textured point sprites: one 16-byte record per pool slot
// (position, colour, size) in a GL buffer object. Point sprites show no
// rotation, so the spins have no effect here.
#pragma once

#include <GLES/gl.h>

#include "engine/particles/CCParticleSystem.h"

class CCParticleSystemPoint : public CCParticleSystem {
public:
    template <class T = CCParticleSystemPoint>
    static T* particleWithFile(const std::string& file) {
        return CCParticleSystem::particleWithFile<T>(file);
    }

    bool initWithTotalParticles(uint32_t numberOfParticles) override;

    void updateQuadWithParticle(sCCParticle* particle, CGPoint newPosition) override;
    void postStep() override;
    void draw() override;

    // Kept for the emitter's interface; forwarded unchanged (no rotation shown).
    void setStartSpin(float v) { CCParticleSystem::setStartSpin(v); }
    void setStartSpinVar(float v) { CCParticleSystem::setStartSpinVar(v); }
    void setEndSpin(float v) { CCParticleSystem::setEndSpin(v); }
    void setEndSpinVar(float v) { CCParticleSystem::setEndSpinVar(v); }
    void setStartSize(float v) { CCParticleSystem::setStartSize(v); }
    void setEndSize(float v) { CCParticleSystem::setEndSize(v); }

    const _ccPointSprite* vertices() const { return vertices_; }
    GLuint verticesID() const { return verticesID_; }

protected:
    ~CCParticleSystemPoint() override;

    _ccPointSprite* vertices_ = nullptr;  // owned (malloc), one per pool slot
    GLuint verticesID_ = 0;
};
