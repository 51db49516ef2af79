// The preset emitters: quad renderers that only set parameters (and the
// shared "fire.png" texture). Positions come from the director's window size
// when a preset is made.
#pragma once

#include "engine/particles/CCParticleSystemQuad.h"

// Fireworks: bright sparks thrown up and falling back.
class CCParticleFireworks : public CCParticleSystemQuad {
public:
    // With its default count.
    bool init() override;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

protected:
    ~CCParticleFireworks() override = default;
};

// Fire at the bottom centre of the screen.
class CCParticleFire : public CCParticleSystemQuad {
public:
    // With its default count.
    bool init() override;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

protected:
    ~CCParticleFire() override = default;
};

// A glowing sun at the centre.
class CCParticleSun : public CCParticleSystemQuad {
public:
    // With its default count.
    bool init() override;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

protected:
    ~CCParticleSun() override = default;
};

// A blue spiral galaxy at the centre.
class CCParticleGalaxy : public CCParticleSystemQuad {
public:
    // With its default count.
    bool init() override;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

protected:
    ~CCParticleGalaxy() override = default;
};

// A swirling flower at the centre.
class CCParticleFlower : public CCParticleSystemQuad {
public:
    // With its default count.
    bool init() override;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

protected:
    ~CCParticleFlower() override = default;
};

// A meteor blazing up and to the left.
class CCParticleMeteor : public CCParticleSystemQuad {
public:
    // With its default count.
    bool init() override;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

protected:
    ~CCParticleMeteor() override = default;
};

// A long grey spiral.
class CCParticleSpiral : public CCParticleSystemQuad {
public:
    // With its default count.
    bool init() override;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

protected:
    ~CCParticleSpiral() override = default;
};

// One short burst.
class CCParticleExplosion : public CCParticleSystemQuad {
public:
    // With its default count.
    bool init() override;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

protected:
    ~CCParticleExplosion() override = default;
};

// Smoke rising from the bottom centre.
class CCParticleSmoke : public CCParticleSystemQuad {
public:
    // With its default count.
    bool init() override;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

protected:
    ~CCParticleSmoke() override = default;
};

// Snow falling from the top edge.
class CCParticleSnow : public CCParticleSystemQuad {
public:
    // With its default count.
    bool init() override;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

protected:
    ~CCParticleSnow() override = default;
};

// Rain falling from the top edge.
class CCParticleRain : public CCParticleSystemQuad {
public:
    // With its default count.
    bool init() override;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

protected:
    ~CCParticleRain() override = default;
};
