// Plays a frame animation on a sprite over a duration and, by default, shows
// the sprite's earlier frame again when it stops.
#pragma once

#include "engine/actions/CCActionInterval.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCSpriteFrame.h"

class CCAnimate : public CCActionInterval {
    CC_ACTION_CLASS(CCAnimate)
public:
    // Lasts the number of frames times the animation's delay.
    template <class T = CCAnimate>
    static T* actionWithAnimation(CCAnimation* animation, bool restoreOriginalFrame = true) {
        return lqCreate<T>([&](T* a) { return a->initWithAnimation(animation, restoreOriginalFrame); });
    }
    // Lasts the given time whatever the frames and delay.
    template <class T = CCAnimate>
    static T* actionWithDuration(ccTime duration, CCAnimation* animation, bool restoreOriginalFrame) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(duration, animation, restoreOriginalFrame); });
    }

    using CCActionInterval::initWithDuration;
    virtual bool initWithAnimation(CCAnimation* animation, bool restoreOriginalFrame = true);
    virtual bool initWithDuration(ccTime duration, CCAnimation* animation, bool restoreOriginalFrame);

    // Shares the animation; no tag.
    CCAnimate* copy() const override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(ccTime t) override;
    // Copies of the frames in reverse order, same delay, duration and flag.
    CCActionInterval* reverse() const override;

    CCAnimation* animation() const { return animation_; }
    void setAnimation(CCAnimation* animation) { animation_ = animation; }
    bool restoreOriginalFrame() const { return restoreOriginalFrame_; }

protected:
    ~CCAnimate() override = default;

    Ref<CCAnimation> animation_;
    Ref<CCSpriteFrame> origFrame_;
    bool restoreOriginalFrame_ = false;
};
