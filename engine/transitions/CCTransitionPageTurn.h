// A page turn: the outgoing scene curls away like a page, uncovering the
// incoming one; backwards, the incoming scene uncurls onto the outgoing one.
#pragma once

#include "engine/transitions/CCTransition.h"

class CCActionInterval;

class CCTransitionPageTurn : public CCTransitionScene {
    CC_TRANSITION_CLASS(CCTransitionPageTurn)
public:
    template <class T = CCTransitionPageTurn>
    static T* transitionWithDuration(ccTime duration, CCScene* scene, bool backwards) {
        return lqCreate<T>([&](T* t) { return t->initWithDuration(duration, scene, backwards); });
    }

    using CCTransitionScene::initWithDuration;
    // The direction is known before the base initialiser asks for the scene order.
    virtual bool initWithDuration(ccTime duration, CCScene* scene, bool backwards);
    // The turning page is drawn on top: the incoming scene when backwards.
    void sceneOrder() override;
    void onEnter() override;
    // A page turn of the given size over the whole duration, reversed in time when backwards.
    virtual CCActionInterval* actionWithSize(ccGridSize gridSize);

    bool isBackwards() const { return back_; }

protected:
    ~CCTransitionPageTurn() override = default;

    bool back_ = false;
};
