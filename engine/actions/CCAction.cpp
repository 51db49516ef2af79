/*
 * Implements the base action and three actions built on it. RepeatForever and Speed drive one
 * inner interval action, and Follow moves its node each frame from another node's position. Copies
 * go through ccNewLike, so they keep the receiver's class. The wrapper copies copy their inner
 * action, while Follow's copy shares the followed node. The wrappers pass startWithTarget on to
 * the inner action on the same node, and step is the per-frame entry point. The base step and
 * update only log.
 */
#include "engine/actions/CCAction.h"

#include <cstdio>

#include "engine/actions/CCActionInterval.h"
#include "engine/core/CCDirector.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSLog.h"

// ---------------------------------------------------------------------------
// CCAction

bool CCAction::init() {
    originalTarget_ = target_ = nullptr;
    tag_ = kCCActionTagInvalid;
    return true;
}

std::string CCAction::description() const {
    char buf[64];
    // The buffer holds the pointer and tag text; snprintf truncates anything longer than 63
    // characters.
    std::snprintf(buf, sizeof buf, "%p | Tag = %d", static_cast<const void*>(this), tag_);
    return "<" + className() + " = " + buf + ">";
}

CCAction* CCAction::copy() const {
    // Only the tag is carried over; state a subclass adds is not copied by this version.
    CCAction* c = ccNewLike<CCAction>(this, [](CCAction* a) { return a->init(); });
    if (c) c->tag_ = tag_;
    return c;
}

// Both fields are set here, but stop clears only target_, so originalTarget() still answers after
// the action ends.
void CCAction::startWithTarget(CCNode* target) { originalTarget_ = target_ = target; }

void CCAction::stop() { target_ = nullptr; }

// A bare action counts as finished at once.
bool CCAction::isDone() const { return true; }

void CCAction::step(ccTime dt) {
    (void)dt;
    NSLog("[Action step]. override me");
}

void CCAction::update(ccTime time) {
    (void)time;
    NSLog("[Action update]. override me");
}

// ---------------------------------------------------------------------------
// CCFiniteTimeAction

CCFiniteTimeAction* CCFiniteTimeAction::copy() const {
    CCFiniteTimeAction* c = ccNewLike<CCFiniteTimeAction>(this, [](CCFiniteTimeAction* a) { return a->init(); });
    if (c) c->tag_ = tag_;
    return c;
}

// The base has no opposite, so it reports none with null.
CCFiniteTimeAction* CCFiniteTimeAction::reverse() const { return nullptr; }

// ---------------------------------------------------------------------------
// CCRepeatForever

CCRepeatForever::CCRepeatForever() = default;
CCRepeatForever::~CCRepeatForever() = default;

bool CCRepeatForever::initWithAction(CCActionInterval* action) {
    if (!CCAction::init()) return false;
    innerAction_ = action;
    return true;
}

CCRepeatForever* CCRepeatForever::copy() const {
    // copy() hands over an owned object, which adopt takes without adding a reference. A null
    // inner gives a copy that wraps nothing. The tag is not carried.
    Ref<CCActionInterval> inner = Ref<CCActionInterval>::adopt(innerAction_ ? innerAction_->copy() : nullptr);
    return ccNewLike<CCRepeatForever>(this, [&](CCRepeatForever* a) { return a->initWithAction(inner); });
}

void CCRepeatForever::startWithTarget(CCNode* target) {
    CCAction::startWithTarget(target);
    // The inner action starts on the same node as the wrapper.
    if (innerAction_) innerAction_->startWithTarget(target);
}

void CCRepeatForever::step(ccTime dt) {
    if (!innerAction_) return;
    // Held for the frame: a callback inside may replace the inner action.
    Ref<CCActionInterval> inner = innerAction_;
    inner->step(dt);
    if (inner->isDone()) {
        // The restart's first step rewinds to 0: the next cycle begins in this frame.
        inner->startWithTarget(target_);
        // The new cycle receives the whole dt again; the part of dt that overshot the finished
        // cycle is not subtracted.
        inner->step(dt);
    }
}

// Since it is never done, it runs until something removes it.
bool CCRepeatForever::isDone() const { return false; }

CCRepeatForever* CCRepeatForever::reverse() const {
    // Wraps the inner action's reverse, or null when there is no inner action, in a new
    // autoreleased repeat.
    CCActionInterval* inner = innerAction_ ? innerAction_->reverse() : nullptr;
    return CCRepeatForever::actionWithAction(inner);
}

CCActionInterval* CCRepeatForever::innerAction() const { return innerAction_; }

void CCRepeatForever::setInnerAction(CCActionInterval* action) { innerAction_ = action; }

// ---------------------------------------------------------------------------
// CCSpeed

CCSpeed::CCSpeed() = default;
CCSpeed::~CCSpeed() = default;

bool CCSpeed::initWithAction(CCActionInterval* action, float speed) {
    if (!CCAction::init()) return false;
    innerAction_ = action;
    speed_ = speed;
    return true;
}

CCSpeed* CCSpeed::copy() const {
    Ref<CCActionInterval> inner = Ref<CCActionInterval>::adopt(innerAction_ ? innerAction_->copy() : nullptr);
    // The copy keeps the current speed factor along with a copy of the inner action.
    return ccNewLike<CCSpeed>(this, [&](CCSpeed* a) { return a->initWithAction(inner, speed_); });
}

void CCSpeed::startWithTarget(CCNode* target) {
    CCAction::startWithTarget(target);
    if (innerAction_) innerAction_->startWithTarget(target);
}

void CCSpeed::stop() {
    // The inner action stops while the wrapper still has its target, and then the wrapper's own
    // target is cleared.
    if (innerAction_) innerAction_->stop();
    CCAction::stop();
}

void CCSpeed::step(ccTime dt) {
    // The temporary Ref keeps the inner action alive through its step. With speed 2 and dt 0.016,
    // the inner action advances 0.032; speed 0 freezes it.
    if (innerAction_) Ref<CCActionInterval>(innerAction_)->step(dt * speed_);
}

// Without an inner action it never reports done.
bool CCSpeed::isDone() const { return innerAction_ && innerAction_->isDone(); }

CCSpeed* CCSpeed::reverse() const {
    CCActionInterval* inner = innerAction_ ? innerAction_->reverse() : nullptr;
    return CCSpeed::actionWithAction(inner, speed_);
}

CCActionInterval* CCSpeed::innerAction() const { return innerAction_; }

void CCSpeed::setInnerAction(CCActionInterval* action) { innerAction_ = action; }

// ---------------------------------------------------------------------------
// CCFollow

bool CCFollow::initWithTarget(CCNode* followed) {
    if (!CCAction::init()) return false;
    followedNode_ = followed;
    boundarySet_ = false;
    boundaryFullyCovered_ = false;
    // The window size is read once here; the offsets below keep using it even if the size changes
    // later.
    CGSize win = CCDirector::sharedDirector()->winSize();
    fullScreenSize_ = CGPointMake(win.width, win.height);
    halfScreenSize_ = ccpMult(fullScreenSize_, 0.5f);
    return true;
}

bool CCFollow::initWithTarget(CCNode* followed, CGRect rect) {
    if (!initWithTarget(followed)) return false;
    boundarySet_ = true;
    // The bounds limit the target's position, which is the negated scroll offset. With a 480-wide
    // screen and a world at x 0, width 1000, left = -(1000 - 480) = -520 and right = 0.
    leftBoundary_ = -((rect.origin.x + rect.size.width) - fullScreenSize_.x);
    rightBoundary_ = -rect.origin.x;
    topBoundary_ = -rect.origin.y;
    bottomBoundary_ = -((rect.origin.y + rect.size.height) - fullScreenSize_.y);
    // A world narrower (or lower) than the screen: both bounds meet in the middle.
    if (rightBoundary_ < leftBoundary_) rightBoundary_ = leftBoundary_ = (leftBoundary_ + rightBoundary_) / 2;
    // A world 300 wide on a 480 screen gives left 180 and right 0, which meet at 90.
    if (topBoundary_ < bottomBoundary_) topBoundary_ = bottomBoundary_ = (topBoundary_ + bottomBoundary_) / 2;
    // When both axes collapse, the position never changes, and step returns at once.
    if (topBoundary_ == bottomBoundary_ && leftBoundary_ == rightBoundary_) boundaryFullyCovered_ = true;
    return true;
}

CCFollow* CCFollow::copy() const {
    CCFollow* c = ccNewLike<CCFollow>(this, [&](CCFollow* a) {
        // Runs only the base init and copies the fields, so the window size is not read again and
        // the copy matches the original.
        if (!a->CCAction::init()) return false;
        a->followedNode_ = followedNode_;
        a->boundarySet_ = boundarySet_;
        a->boundaryFullyCovered_ = boundaryFullyCovered_;
        a->halfScreenSize_ = halfScreenSize_;
        a->fullScreenSize_ = fullScreenSize_;
        a->leftBoundary_ = leftBoundary_;
        a->rightBoundary_ = rightBoundary_;
        a->topBoundary_ = topBoundary_;
        a->bottomBoundary_ = bottomBoundary_;
        return true;
    });
    if (c) c->tag_ = tag_;
    return c;
}

void CCFollow::step(ccTime dt) {
    (void)dt;
    if (!target_) return;
    // With no followed node, the origin is kept centred.
    CGPoint followed = followedNode_ ? followedNode_->position() : CGPointZero;
    if (boundarySet_) {
        if (boundaryFullyCovered_) return;
        // halfScreen minus the followed position puts that node at mid-screen. A node at (600,200)
        // with half-size (240,160) places the target at (-360,-40) before clamping.
        CGPoint p = ccpSub(halfScreenSize_, followed);
        target_->setPosition(
            ccp(clampf(p.x, leftBoundary_, rightBoundary_), clampf(p.y, bottomBoundary_, topBoundary_)));
    } else {
        target_->setPosition(ccpSub(halfScreenSize_, followed));
    }
}

// Without a followed node there is nothing to follow: done at once.
bool CCFollow::isDone() const { return !followedNode_ || !followedNode_->isRunning(); }

void CCFollow::stop() {
    target_ = nullptr;
    CCAction::stop();
}
