/*
 * Shows an animation's frames on a sprite target by mapping normalised time to a frame index. It
 * can also remember the sprite's frame at start and show it again at stop. The reverse builds a
 * new animation from copies of the frames in opposite order and runs it for the same duration.
 * Non-sprite targets are left alone throughout.
 */
#include "engine/actions/CCActionAnimate.h"

#include "engine/sprites/CCSprite.h"

bool CCAnimate::initWithAnimation(CCAnimation* animation, bool restoreOriginalFrame) {
    // A null animation gives duration 0. Ten frames with a delay of 0.1 give 1 second.
    uint32_t frames = animation ? animation->frames()->count() : 0;
    float delay = animation ? animation->delay() : 0;
    if (!CCActionInterval::initWithDuration(static_cast<float>(frames) * delay)) return false;
    restoreOriginalFrame_ = restoreOriginalFrame;
    animation_ = animation;
    // The remembered frame is filled in only at start.
    origFrame_ = nullptr;
    return true;
}

bool CCAnimate::initWithDuration(ccTime duration, CCAnimation* animation, bool restoreOriginalFrame) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    restoreOriginalFrame_ = restoreOriginalFrame;
    animation_ = animation;
    origFrame_ = nullptr;
    return true;
}

CCAnimate* CCAnimate::copy() const {
    // The stored duration is reused rather than recomputed, so frames added since init do not
    // change the copy's length.
    return ccNewLike<CCAnimate>(
        this, [&](CCAnimate* a) { return a->initWithDuration(duration_, animation_, restoreOriginalFrame_); });
}

void CCAnimate::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    origFrame_ = nullptr;
    if (restoreOriginalFrame_) {
        // Nothing is remembered for non-sprite targets, so stop then leaves them untouched.
        if (CCSprite* sprite = dynamic_cast<CCSprite*>(target)) origFrame_ = sprite->displayedFrame();
    }
}

void CCAnimate::stop() {
    if (restoreOriginalFrame_ && origFrame_) {
        // The frame is restored only when one was captured at start.
        if (CCSprite* sprite = dynamic_cast<CCSprite*>(target_)) sprite->setDisplayFrame(origFrame_);
    }
    CCActionInterval::stop();
}

void CCAnimate::update(ccTime t) {
    CCSprite* sprite = dynamic_cast<CCSprite*>(target_);
    if (!sprite || !animation_) return;
    // Read at every update: frames added while playing are shown from then on.
    CCMutableSpriteFrameArray* frames = animation_->frames();
    // The frame count is read again at each update.
    uint32_t n = frames->count();
    // No frame to show: the sprite keeps what it shows.
    if (n == 0) return;

    // With n = 4: t = 0.3 gives 1.2 and index 1. t = 1 gives 4, which clamps to index 3. A
    // negative t gives index 0.
    float position = t * static_cast<float>(n);
    uint32_t index;
    if (position >= static_cast<float>(n)) index = n - 1;
    else if (position > 0) index = static_cast<uint32_t>(position);
    else index = 0;

    CCSpriteFrame* frame = frames->objectAtIndex(index);
    // The frame is set only when it changes, so a repeated index costs nothing.
    if (!sprite->isFrameDisplayed(frame)) sprite->setDisplayFrame(frame);
}

CCActionInterval* CCAnimate::reverse() const {
    CCMutableSpriteFrameArray* reversed = CCMutableSpriteFrameArray::array();
    if (animation_) {
        CCMutableSpriteFrameArray* frames = animation_->frames();
        for (uint32_t i = frames->count(); i > 0; --i) {
            // Frames whose copy fails are skipped, so the reversed list can be shorter. The
            // release balances the ownership that copy() handed over.
            CCSpriteFrame* copy = frames->objectAtIndex(i - 1)->copy();
            if (!copy) continue;
            reversed->addObject(copy);
            copy->release();
        }
    }
    // The duration is passed explicitly, so the reverse lasts as long as this action even when
    // frames were skipped.
    CCAnimation* animation = CCAnimation::animationWithFrames(reversed, animation_ ? animation_->delay() : 0);
    return ccAutoNewLike<CCAnimate>(
        this, [&](CCAnimate* a) { return a->initWithDuration(duration_, animation, restoreOriginalFrame_); });
}
