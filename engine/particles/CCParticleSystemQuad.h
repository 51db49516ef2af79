// Particles drawn as textured, rotated squares: one quad of four corners
// (bl, br, tl, tr) per pool slot in a GL buffer object, drawn as triangles
// through fixed 16-bit indices, so at most kCCParticleQuadMaxParticles.
#pragma once

#include <GLES/gl.h>

#include "engine/particles/CCParticleSystem.h"

class CCSpriteFrame;

inline constexpr uint32_t kCCParticleQuadMaxParticles = 16384;

class CCParticleSystemQuad : public CCParticleSystem {
public:
    template <class T = CCParticleSystemQuad>
    static T* particleWithFile(const std::string& file) {
        return CCParticleSystem::particleWithFile<T>(file);
    }

    // False above kCCParticleQuadMaxParticles (16-bit indices).
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

    // Every quad of the pool gets the texture coordinates of the rect (points,
    // image coordinates with y downwards), so the picture shows upright.
    void initTexCoordsWithRect(CGRect rect);
    void setTexture(CCTexture2D* texture, CGRect rect);
    // The whole texture.
    void setTexture(CCTexture2D* texture) override;
    // Takes the frame's texture (whole) when it is not the one in use.
    void setDisplayFrame(CCSpriteFrame* frame);
    void initIndices();

    void updateQuadWithParticle(sCCParticle* particle, CGPoint newPosition) override;
    void postStep() override;
    void draw() override;

    const _ccV2F_C4B_T2F_Quad* quads() const { return quads_; }
    const GLushort* indices() const { return indices_; }
    GLuint quadsID() const { return quadsID_; }

protected:
    ~CCParticleSystemQuad() override;

    _ccV2F_C4B_T2F_Quad* quads_ = nullptr;  // owned (malloc), one per pool slot
    GLushort* indices_ = nullptr;           // owned (malloc), six per slot
    GLuint quadsID_ = 0;
};
