// Actions that last: the interval time base, the composites that drive other
// actions (sequence, spawn, repeat, delay, reverse time) and the actions that
// change one property of a node over time.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/actions/CCAction.h"
#include "engine/core/ccTypes.h"

class CCArray;

// An opacity computed in floats, stored as a byte: truncated toward zero,
// keeping the low 8 bits (an overshooting ease may carry it outside 0..255).
GLubyte ccOpacityFromFloat(float value);
// A colour channel computed in floats: truncated toward zero, held to 0..255.
GLubyte ccColorChannelFromFloat(float value);

// Turns the frame steps it receives into a normalised time from 0 to 1. The
// first step after a start gives 0 and ignores that frame's time.
class CCActionInterval : public CCFiniteTimeAction {
    CC_ACTION_CLASS(CCActionInterval)
public:
    template <class T = CCActionInterval>
    static T* actionWithDuration(ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d); });
    }

    // An interval action needs a duration: plain init refuses.
    bool init() override;
    // A duration of exactly 0 is stored as the float epsilon.
    virtual bool initWithDuration(ccTime d);
    // Same class and duration, no tag.
    CCActionInterval* copy() const override;
    bool isDone() const override;
    void step(ccTime dt) override;
    // Rewinds: containers restart their children this way.
    void startWithTarget(CCNode* target) override;
    CCActionInterval* reverse() const override;

    // The strength of a grid effect, driven by the amplitude actions; only the
    // effects with an amplitude answer it, the rest raise (CCActionGrid.cpp).
    virtual void setAmplitudeRate(float rate);
    virtual float getAmplitudeRate() const;

    ccTime elapsed() const { return elapsed_; }

protected:
    ~CCActionInterval() override = default;

    ccTime elapsed_ = 0;
    bool firstTick_ = false;
};

// Folds a list of actions to the left with T's two-action initialiser:
// ((a1 then a2) then a3) ... A single action comes back as it is.
template <class T>
CCFiniteTimeAction* ccFoldActions(std::initializer_list<CCFiniteTimeAction*> list, bool stopAtNull) {
    auto it = list.begin();
    if (it == list.end() || !*it) return nullptr;
    CCFiniteTimeAction* prev = *it++;
    for (; it != list.end(); ++it) {
        if (!*it && stopAtNull) break;
        CCFiniteTimeAction* next = *it;
        prev = lqCreate<T>([&](T* a) { return a->initOne(prev, next); });
    }
    return prev;
}
// The same over an array; null for an empty one.
CCFiniteTimeAction* ccFoldActionArray(CCArray* array,
                                      CCFiniteTimeAction* (*pair)(CCFiniteTimeAction*, CCFiniteTimeAction*));

// Two actions, one after the other.
class CCSequence : public CCActionInterval {
    CC_ACTION_CLASS(CCSequence)
public:
    template <class T = CCSequence>
    static T* actionOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
        return lqCreate<T>([&](T* a) { return a->initOne(one, two); });
    }
    // The list ends at its first null, as a nil-terminated list does; null
    // when the first is null.
    template <class T = CCSequence, class... A>
    static CCFiniteTimeAction* actions(A*... actions) {
        return ccFoldActions<T>({static_cast<CCFiniteTimeAction*>(actions)...}, true);
    }
    template <class T = CCSequence>
    static CCFiniteTimeAction* actionsWithArray(CCArray* array) {
        return ccFoldActionArray(array, [](CCFiniteTimeAction* a, CCFiniteTimeAction* b) -> CCFiniteTimeAction* {
            return actionOne<T>(a, b);
        });
    }

    using CCActionInterval::initWithDuration;
    virtual bool initOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    CCSequence* copy() const override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

    CCFiniteTimeAction* actionAt(int i) const { return actions_[i]; }
    float split() const { return split_; }

protected:
    ~CCSequence() override = default;

private:
    Ref<CCFiniteTimeAction> actions_[2];
    float split_ = 0;
    int last_ = 0;
};

// An inner action run a number of times.
class CCRepeat : public CCActionInterval {
    CC_ACTION_CLASS(CCRepeat)
public:
    template <class T = CCRepeat>
    static T* actionWithAction(CCFiniteTimeAction* action, uint32_t times) {
        return lqCreate<T>([&](T* a) { return a->initWithAction(action, times); });
    }

    using CCActionInterval::initWithDuration;
    virtual bool initWithAction(CCFiniteTimeAction* action, uint32_t times);
    CCRepeat* copy() const override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(ccTime t) override;
    // Done when every repeat was counted.
    bool isDone() const override;
    CCActionInterval* reverse() const override;

    CCFiniteTimeAction* innerAction() const { return innerAction_; }
    void setInnerAction(CCFiniteTimeAction* action) { innerAction_ = action; }
    uint32_t times() const { return times_; }
    uint32_t total() const { return total_; }

protected:
    ~CCRepeat() override = default;

private:
    uint32_t times_ = 0;
    uint32_t total_ = 0;
    Ref<CCFiniteTimeAction> innerAction_;
};

// Two actions run together; the shorter is padded with a delay so both see
// the same time.
class CCSpawn : public CCActionInterval {
    CC_ACTION_CLASS(CCSpawn)
public:
    template <class T = CCSpawn>
    static T* actionOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
        return lqCreate<T>([&](T* a) { return a->initOne(one, two); });
    }
    template <class T = CCSpawn, class... A>
    static CCFiniteTimeAction* actions(A*... actions) {
        return ccFoldActions<T>({static_cast<CCFiniteTimeAction*>(actions)...}, true);
    }
    template <class T = CCSpawn>
    static CCFiniteTimeAction* actionsWithArray(CCArray* array) {
        return ccFoldActionArray(array, [](CCFiniteTimeAction* a, CCFiniteTimeAction* b) -> CCFiniteTimeAction* {
            return actionOne<T>(a, b);
        });
    }

    using CCActionInterval::initWithDuration;
    virtual bool initOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    CCSpawn* copy() const override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

    CCFiniteTimeAction* one() const { return one_; }
    CCFiniteTimeAction* two() const { return two_; }

protected:
    ~CCSpawn() override = default;

private:
    Ref<CCFiniteTimeAction> one_;
    Ref<CCFiniteTimeAction> two_;
};

// Only takes time.
class CCDelayTime : public CCActionInterval {
    CC_ACTION_CLASS(CCDelayTime)
public:
    template <class T = CCDelayTime>
    static T* actionWithDuration(ccTime d) {
        return CCActionInterval::actionWithDuration<T>(d);
    }
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCDelayTime() override = default;
};

// Runs an action backwards in time.
class CCReverseTime : public CCActionInterval {
    CC_ACTION_CLASS(CCReverseTime)
public:
    template <class T = CCReverseTime>
    static T* actionWithAction(CCFiniteTimeAction* action) {
        return lqCreate<T>([&](T* a) { return a->initWithAction(action); });
    }

    using CCActionInterval::initWithDuration;
    virtual bool initWithAction(CCFiniteTimeAction* action);
    CCReverseTime* copy() const override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(ccTime t) override;
    // A copy of the action it reverses.
    CCActionInterval* reverse() const override;

    CCFiniteTimeAction* innerAction() const { return other_; }

protected:
    ~CCReverseTime() override = default;

private:
    Ref<CCFiniteTimeAction> other_;
};

// --- Property actions ---------------------------------------------------------
// An absolute action (To) reads the node's property at every start and goes to
// the given value; a relative one (By) changes it by the given amount.

// Turns the short way, at most half a turn.
class CCRotateTo : public CCActionInterval {
    CC_ACTION_CLASS(CCRotateTo)
public:
    template <class T = CCRotateTo>
    static T* actionWithDuration(ccTime d, float angle) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, angle); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, float angle);
    CCRotateTo* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    ~CCRotateTo() override = default;

private:
    float dstAngle_ = 0, startAngle_ = 0, diffAngle_ = 0;
};

class CCRotateBy : public CCActionInterval {
    CC_ACTION_CLASS(CCRotateBy)
public:
    template <class T = CCRotateBy>
    static T* actionWithDuration(ccTime d, float angle) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, angle); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, float angle);
    CCRotateBy* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCRotateBy() override = default;

private:
    float angle_ = 0, startAngle_ = 0;
};

class CCMoveTo : public CCActionInterval {
    CC_ACTION_CLASS(CCMoveTo)
public:
    template <class T = CCMoveTo>
    static T* actionWithDuration(ccTime d, CGPoint position) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, position); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, CGPoint position);
    CCMoveTo* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    ~CCMoveTo() override = default;

    CGPoint endPosition_;
    CGPoint startPosition_;
    CGPoint delta_;
};

// The point is the displacement.
class CCMoveBy : public CCMoveTo {
    CC_ACTION_CLASS(CCMoveBy)
public:
    template <class T = CCMoveBy>
    static T* actionWithDuration(ccTime d, CGPoint delta) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, delta); });
    }
    using CCMoveTo::initWithDuration;
    bool initWithDuration(ccTime d, CGPoint delta) override;
    CCMoveBy* copy() const override;
    void startWithTarget(CCNode* target) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCMoveBy() override = default;
};

// Skew X folds by half a turn, skew Y by a whole one.
class CCSkewTo : public CCActionInterval {
    CC_ACTION_CLASS(CCSkewTo)
public:
    template <class T = CCSkewTo>
    static T* actionWithDuration(ccTime d, float sx, float sy) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, sx, sy); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, float sx, float sy);
    CCSkewTo* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    ~CCSkewTo() override = default;

    float skewX_ = 0, skewY_ = 0;  // the amounts of a skew-by
    float startSkewX_ = 0, startSkewY_ = 0;
    float endSkewX_ = 0, endSkewY_ = 0;
    float deltaX_ = 0, deltaY_ = 0;
};

class CCSkewBy : public CCSkewTo {
    CC_ACTION_CLASS(CCSkewBy)
public:
    template <class T = CCSkewBy>
    static T* actionWithDuration(ccTime d, float sx, float sy) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, sx, sy); });
    }
    using CCSkewTo::initWithDuration;
    bool initWithDuration(ccTime d, float sx, float sy) override;
    // The amounts, whether or not it ran (a start overwrites the end skews).
    CCSkewBy* copy() const override;
    void startWithTarget(CCNode* target) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCSkewBy() override = default;
};

// Parabolic hops of the given height along a straight line.
class CCJumpBy : public CCActionInterval {
    CC_ACTION_CLASS(CCJumpBy)
public:
    template <class T = CCJumpBy>
    static T* actionWithDuration(ccTime d, CGPoint position, float height, uint32_t jumps) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, position, height, jumps); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, CGPoint position, float height, uint32_t jumps);
    CCJumpBy* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCJumpBy() override = default;

    CGPoint startPosition_;
    CGPoint delta_;
    float height_ = 0;
    uint32_t jumps_ = 0;
};

// The point is the destination; it is kept, so a restarted or copied jump
// goes to the same point.
class CCJumpTo : public CCJumpBy {
    CC_ACTION_CLASS(CCJumpTo)
public:
    template <class T = CCJumpTo>
    static T* actionWithDuration(ccTime d, CGPoint position, float height, uint32_t jumps) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, position, height, jumps); });
    }
    using CCJumpBy::initWithDuration;
    bool initWithDuration(ccTime d, CGPoint position, float height, uint32_t jumps) override;
    CCJumpTo* copy() const override;
    void startWithTarget(CCNode* target) override;
    // None: where it came from is known only once it ran.
    CCActionInterval* reverse() const override;

protected:
    ~CCJumpTo() override = default;

private:
    CGPoint endPosition_;
};

// A cubic curve; the configuration is relative to the start.
class CCBezierBy : public CCActionInterval {
    CC_ACTION_CLASS(CCBezierBy)
public:
    template <class T = CCBezierBy>
    static T* actionWithDuration(ccTime d, _ccBezierConfig c) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, c); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, _ccBezierConfig c);
    CCBezierBy* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCBezierBy() override = default;

    _ccBezierConfig config_;
    CGPoint startPosition_;
};

// Absolute points; they are kept, so a restarted or copied curve ends on the
// same point.
class CCBezierTo : public CCBezierBy {
    CC_ACTION_CLASS(CCBezierTo)
public:
    template <class T = CCBezierTo>
    static T* actionWithDuration(ccTime d, _ccBezierConfig c) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, c); });
    }
    using CCBezierBy::initWithDuration;
    bool initWithDuration(ccTime d, _ccBezierConfig c) override;
    CCBezierTo* copy() const override;
    void startWithTarget(CCNode* target) override;
    // None: where it came from is known only once it ran.
    CCActionInterval* reverse() const override;

protected:
    ~CCBezierTo() override = default;

private:
    _ccBezierConfig toConfig_;
};

class CCScaleTo : public CCActionInterval {
    CC_ACTION_CLASS(CCScaleTo)
public:
    template <class T = CCScaleTo>
    static T* actionWithDuration(ccTime d, float s) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, s); });
    }
    template <class T = CCScaleTo>
    static T* actionWithDuration(ccTime d, float sx, float sy) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, sx, sy); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, float s);
    virtual bool initWithDuration(ccTime d, float sx, float sy);
    CCScaleTo* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    ~CCScaleTo() override = default;

    float startScaleX_ = 0, startScaleY_ = 0;
    float endScaleX_ = 0, endScaleY_ = 0;
    float deltaX_ = 0, deltaY_ = 0;
};

// The end scales hold the factors.
class CCScaleBy : public CCScaleTo {
    CC_ACTION_CLASS(CCScaleBy)
public:
    template <class T = CCScaleBy>
    static T* actionWithDuration(ccTime d, float s) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, s); });
    }
    template <class T = CCScaleBy>
    static T* actionWithDuration(ccTime d, float sx, float sy) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, sx, sy); });
    }
    void startWithTarget(CCNode* target) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCScaleBy() override = default;
};

// Visible in the second half of each of `blinks` slices. Tests its own time:
// run by the manager, its last step sets nothing.
class CCBlink : public CCActionInterval {
    CC_ACTION_CLASS(CCBlink)
public:
    template <class T = CCBlink>
    static T* actionWithDuration(ccTime d, uint32_t blinks) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, blinks); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, uint32_t blinks);
    CCBlink* copy() const override;
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCBlink() override = default;

private:
    uint32_t times_ = 0;
};

// Opacity and colour act on nodes that adopt CCRGBAProtocol; others are left alone.
class CCFadeIn : public CCActionInterval {
    CC_ACTION_CLASS(CCFadeIn)
public:
    template <class T = CCFadeIn>
    static T* actionWithDuration(ccTime d) {
        return CCActionInterval::actionWithDuration<T>(d);
    }
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCFadeIn() override = default;
};

class CCFadeOut : public CCActionInterval {
    CC_ACTION_CLASS(CCFadeOut)
public:
    template <class T = CCFadeOut>
    static T* actionWithDuration(ccTime d) {
        return CCActionInterval::actionWithDuration<T>(d);
    }
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCFadeOut() override = default;
};

class CCFadeTo : public CCActionInterval {
    CC_ACTION_CLASS(CCFadeTo)
public:
    template <class T = CCFadeTo>
    static T* actionWithDuration(ccTime d, GLubyte opacity) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, opacity); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, GLubyte opacity);
    CCFadeTo* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    ~CCFadeTo() override = default;

private:
    GLubyte toOpacity_ = 0, fromOpacity_ = 0;
};

class CCTintTo : public CCActionInterval {
    CC_ACTION_CLASS(CCTintTo)
public:
    template <class T = CCTintTo>
    static T* actionWithDuration(ccTime d, GLubyte r, GLubyte g, GLubyte b) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, r, g, b); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, GLubyte r, GLubyte g, GLubyte b);
    CCTintTo* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    ~CCTintTo() override = default;

private:
    _ccColor3B to_, from_;
};

class CCTintBy : public CCActionInterval {
    CC_ACTION_CLASS(CCTintBy)
public:
    template <class T = CCTintBy>
    static T* actionWithDuration(ccTime d, int16_t r, int16_t g, int16_t b) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, r, g, b); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, int16_t r, int16_t g, int16_t b);
    CCTintBy* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCTintBy() override = default;

private:
    int16_t deltaR_ = 0, deltaG_ = 0, deltaB_ = 0;
    int16_t fromR_ = 0, fromG_ = 0, fromB_ = 0;
};
