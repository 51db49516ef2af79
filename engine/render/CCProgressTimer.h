// The progress timer shows part of a texture as a pie or a bar in proportion
// to a percentage. Texture, colour, opacity, flips and blend function come
// from a sprite it holds (not a child, never visited). The percentage actions
// drive it through CCProgressTimerProtocol.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/CCNode.h"
#include "engine/core/ccTypes.h"

class CCSprite;
class CCTexture2D;

class CCProgressTimerProtocol {
public:
    virtual ~CCProgressTimerProtocol() = default;
    // 0 to 100.
    virtual float percentage() const = 0;
    // Clamped to 0..100 by the timer.
    virtual void setPercentage(float percentage) = 0;
};

using CCProgressTimerType = int32_t;
// A pie growing counter-clockwise / clockwise from 12 o'clock.
inline constexpr CCProgressTimerType kCCProgressRadialCounterClockwise = 0;
inline constexpr CCProgressTimerType kCCProgressRadialClockwise = 1;
// A bar growing from one edge.
inline constexpr CCProgressTimerType kCCProgressBarLeftToRight = 2;
inline constexpr CCProgressTimerType kCCProgressBarRightToLeft = 3;
inline constexpr CCProgressTimerType kCCProgressBarBottomToTop = 4;
inline constexpr CCProgressTimerType kCCProgressBarTopToBottom = 5;

class CCProgressTimer : public CCNode, public CCProgressTimerProtocol {
public:
    template <class T = CCProgressTimer>
    static T* progressWithFile(const std::string& file) {
        return lqCreate<T>([&](T* p) { return p->initWithFile(file); });
    }
    template <class T = CCProgressTimer>
    static T* progressWithTexture(CCTexture2D* texture) {
        return lqCreate<T>([&](T* p) { return p->initWithTexture(texture); });
    }

    // The texture from the shared texture cache.
    virtual bool initWithFile(const std::string& file);
    // Anchor (0.5, 0.5), the sprite's content size, radial counter-clockwise at 0 %.
    virtual bool initWithTexture(CCTexture2D* texture);

    float percentage() const override { return percentage_; }
    // A value equal to the stored one (before clamping) changes nothing;
    // any other builds or updates the geometry.
    void setPercentage(float percentage) override;
    CCSprite* sprite() const { return sprite_; }
    // Drops the geometry; the content size stays.
    void setSprite(CCSprite* sprite);
    CCProgressTimerType type() const { return type_; }
    // Drops the geometry; nothing shows until the percentage changes again.
    void setType(CCProgressTimerType type);

    void draw() override;

    // The geometry, for tests and tools: null with count 0 when there is none.
    const _ccV2F_C4B_T2F* vertexData() const { return vertexData_.get(); }
    int vertexDataCount() const { return vertexDataCount_; }

    // A texture coordinate (u 0..maxS, v 0..maxT, v = 0 at the image's top) as
    // a position in pixels.
    _ccVertex2F vertexFromTexCoord(CGPoint texCoord) const;
    // Corner 0 to 3 of the radial types in unit texture coordinates; (0, 0)
    // for any other index or a bar type.
    CGPoint boundaryTexCoord(int8_t index) const;

protected:
    ~CCProgressTimer() override;

    void updateColor();
    void updateProgress();
    void updateRadial();
    void updateBar();

    CCProgressTimerType type_ = 0;
    float percentage_ = 0;
    Ref<CCSprite> sprite_;
    int vertexDataCount_ = 0;
    std::unique_ptr<_ccV2F_C4B_T2F[]> vertexData_;

private:
    void freeVertexData();
    // (maxS, maxT) of the sprite's texture; (0, 0) without one.
    CGPoint textureMax() const;
    // u = maxS - u and v = maxT - v as the sprite is flipped.
    void applyFlips(_ccTex2F& t, CGPoint max) const;
    // Sets a vertex's texture coordinate, its position from it, then the flips.
    void setVertex(int i, CGPoint texCoord, CGPoint max);
};
