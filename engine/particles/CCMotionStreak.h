// A node that leaves a fading trail behind it as it moves: it owns a ribbon
// and feeds it its own world position every frame.
#pragma once

#include <string>

#include "engine/core/CCNode.h"
#include "engine/core/CCProtocols.h"
#include "engine/particles/CCRibbon.h"

class CCMotionStreak : public CCNode, public CCTextureProtocol {
public:
    static CCMotionStreak* streakWithFade(float fade, float minSeg, const std::string& image, float width, float length,
                                          _ccColor4B color);

    // fade: seconds a point takes to fade; minSeg: points moved before a new
    // point is added; width: the strip's width (unscaled); length: strip per
    // texture repeat.
    virtual bool initWithFade(float fade, float minSeg, const std::string& image, float width, float length,
                              _ccColor4B color);

    // Every frame: keeps the ribbon's points fixed on the screen, adds a point
    // once the streak moved far enough, and ages the ribbon.
    void update(ccTime dt) override;

    // Passed on to the ribbon.
    CCTexture2D* texture() const override { return ribbon_ ? ribbon_->texture() : nullptr; }
    void setTexture(CCTexture2D* texture) override;
    _ccBlendFunc blendFunc() const override;
    void setBlendFunc(_ccBlendFunc blendFunc) override;

    CCRibbon* ribbon() const { return ribbon_; }

protected:
    ~CCMotionStreak() override = default;

    CCRibbon* ribbon_ = nullptr;  // a child; the tree keeps it
    float segThreshold_ = 0;
    float width_ = 0;
    CGPoint lastLocation_;  // world points
};
