// Radial wipes: the outgoing scene is captured once and wiped away like a
// clock hand over the live incoming scene.
#pragma once

#include <cstdint>

#include "engine/transitions/CCTransition.h"

// Tag of the progress node the radial transitions put on themselves.
inline constexpr int kCCTransitionRadialTag = 0xC001;

// Wipes counter-clockwise.
class CCTransitionRadialCCW : public CCTransitionScene {
    CC_TRANSITION_CLASS(CCTransitionRadialCCW)
public:
    // The incoming scene is drawn first, below.
    void sceneOrder() override;
    // The progress timer type of the wipe.
    virtual int32_t radialType() const;
    void onEnter() override;
    void onExit() override;

protected:
    ~CCTransitionRadialCCW() override = default;
};

// Wipes clockwise.
class CCTransitionRadialCW : public CCTransitionRadialCCW {
    CC_TRANSITION_CLASS(CCTransitionRadialCW)
public:
    int32_t radialType() const override;

protected:
    ~CCTransitionRadialCW() override = default;
};
