// Transitions that change the picture rather than the scenes' places: the
// cross-fade of two captured pictures, and those that run a grid effect on a
// scene or on the transition itself (tiles switching off, columns or rows
// splitting apart, tiles fading out). The grid ones end with a finish and then
// switch the grid off.
#pragma once

#include "engine/transitions/CCTransition.h"

class CCActionInterval;

// Both scenes are captured once when it starts; the outgoing picture fades
// away over the incoming one. Neither scene is drawn live meanwhile.
class CCTransitionCrossFade : public CCTransitionScene {
    CC_TRANSITION_CLASS(CCTransitionCrossFade)
public:
    // Only the transition's children (the two pictures) are drawn.
    void draw() override;
    void onEnter() override;
    void onExit() override;

protected:
    ~CCTransitionCrossFade() override = default;
};

// The outgoing scene's tiles switch off in a fixed order (rand seeded with 0),
// uncovering the incoming scene beneath.
class CCTransitionTurnOffTiles : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_CLASS(CCTransitionTurnOffTiles)
public:
    // The incoming scene is drawn first, below.
    void sceneOrder() override;
    void onEnter() override;
    // The action itself.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;

protected:
    ~CCTransitionTurnOffTiles() override = default;
};

// The outgoing scene's columns slide apart, then the incoming scene's slide
// together; the grid lies on the transition, which draws both scenes.
class CCTransitionSplitCols : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_CLASS(CCTransitionSplitCols)
public:
    void onEnter() override;
    // Three columns over half the duration.
    virtual CCActionInterval* action();
    // Ease in and out, rate 3.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;

protected:
    ~CCTransitionSplitCols() override = default;
};

// The same with rows.
class CCTransitionSplitRows : public CCTransitionSplitCols {
    CC_TRANSITION_CLASS(CCTransitionSplitRows)
public:
    // Three rows over half the duration.
    CCActionInterval* action() override;

protected:
    ~CCTransitionSplitRows() override = default;
};

// The outgoing scene's tiles shrink away from the bottom-left corner towards
// the top right, uncovering the incoming scene beneath.
class CCTransitionFadeTR : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_CLASS(CCTransitionFadeTR)
public:
    // The incoming scene is drawn first, below.
    void sceneOrder() override;
    void onEnter() override;
    // The tile effect of the given size over the whole duration.
    virtual CCActionInterval* actionWithSize(ccGridSize gridSize);
    // The action itself.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;

protected:
    ~CCTransitionFadeTR() override = default;
};

// From the top right towards the bottom left.
class CCTransitionFadeBL : public CCTransitionFadeTR {
    CC_TRANSITION_CLASS(CCTransitionFadeBL)
public:
    CCActionInterval* actionWithSize(ccGridSize gridSize) override;

protected:
    ~CCTransitionFadeBL() override = default;
};

// Rows from the bottom up.
class CCTransitionFadeUp : public CCTransitionFadeTR {
    CC_TRANSITION_CLASS(CCTransitionFadeUp)
public:
    CCActionInterval* actionWithSize(ccGridSize gridSize) override;

protected:
    ~CCTransitionFadeUp() override = default;
};

// Rows from the top down.
class CCTransitionFadeDown : public CCTransitionFadeTR {
    CC_TRANSITION_CLASS(CCTransitionFadeDown)
public:
    CCActionInterval* actionWithSize(ccGridSize gridSize) override;

protected:
    ~CCTransitionFadeDown() override = default;
};
