// The action model: an action changes one node over time. The shared action
// manager starts it on its node, steps it once per frame and stops it when it
// is done; containers drive their children directly. Actions hold their node
// without retaining it.
#pragma once

#include <string>
#include <utility>

#include "engine/core/CCNode.h"
#include "engine/core/ccTypes.h"
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

class CCActionInterval;

inline constexpr int kCCActionTagInvalid = -1;

// Copies and reverses are made of the receiver's class: every action class
// names itself with this line so that a subclass's copy is of the subclass.
// It also gives the class its plain `action()` factory.
#define CC_ACTION_CLASS(Class)                                     \
public:                                                            \
    CCAction* newInstance() const override { return new Class(); } \
    template <class T = Class>                                     \
    static T* action() {                                           \
        return lqCreate<T>([](T* a) { return a->init(); });        \
    }

class CCAction : public NSObject {
public:
    // Plain init; autoreleased.
    template <class T = CCAction>
    static T* action() {
        return lqCreate<T>([](T* a) { return a->init(); });
    }

    // A new, uninitialised object of the receiver's class.
    virtual CCAction* newInstance() const { return new CCAction(); }

    // Tag -1, no target.
    virtual bool init();
    // Class name, address and tag.
    std::string description() const override;
    // Owned by the caller: same class, plain init, same tag.
    virtual CCAction* copy() const;

    // Sets the target and the original target.
    virtual void startWithTarget(CCNode* target);
    // Clears the target; the original target stays.
    virtual void stop();
    virtual bool isDone() const;
    // The frame's time in seconds.
    virtual void step(ccTime dt);
    // A normalised time (0 at the start, 1 at the end; containers and eases may go outside).
    virtual void update(ccTime time);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    CCNode* target() const { return target_; }
    CCNode* originalTarget() const { return originalTarget_; }

protected:
    ~CCAction() override = default;

    CCNode* originalTarget_ = nullptr;  // not retained; kept after stop
    CCNode* target_ = nullptr;          // not retained; null before start and after stop
    int tag_ = 0;
};

// A fresh object of the class of `like` (T when that class did not name
// itself), initialised by `init`. Owned; null when init refuses.
template <class T, class Init>
T* ccNewLike(const CCAction* like, Init&& init) {
    CCAction* raw = like->newInstance();
    T* o = dynamic_cast<T*>(raw);
    if (!o) {
        lqRelease(raw);
        o = new T();
    }
    if (!std::forward<Init>(init)(o)) {
        o->release();
        return nullptr;
    }
    return o;
}

// The same, autoreleased: reverses are handed out this way.
template <class T, class Init>
T* ccAutoNewLike(const CCAction* like, Init&& init) {
    return lqAutorelease(ccNewLike<T>(like, std::forward<Init>(init)));
}

// An action with a duration and an optional reverse.
class CCFiniteTimeAction : public CCAction {
    CC_ACTION_CLASS(CCFiniteTimeAction)
public:
    CCFiniteTimeAction* copy() const override;
    // A new autoreleased action doing the opposite; null where there is none.
    virtual CCFiniteTimeAction* reverse() const;

    ccTime duration() const { return duration_; }
    void setDuration(ccTime duration) { duration_ = duration; }

protected:
    ~CCFiniteTimeAction() override = default;

    ccTime duration_ = 0;
};

// Repeats an interval action until it is removed; never done.
class CCRepeatForever : public CCAction {
    CC_ACTION_CLASS(CCRepeatForever)
public:
    template <class T = CCRepeatForever>
    static T* actionWithAction(CCActionInterval* action) {
        return lqCreate<T>([&](T* a) { return a->initWithAction(action); });
    }

    virtual bool initWithAction(CCActionInterval* action);
    CCRepeatForever* copy() const override;
    void startWithTarget(CCNode* target) override;
    void step(ccTime dt) override;
    bool isDone() const override;
    virtual CCRepeatForever* reverse() const;

    CCActionInterval* innerAction() const;
    void setInnerAction(CCActionInterval* action);

    // Out of line: the inner action's type is complete only in the source.
    CCRepeatForever();

protected:
    ~CCRepeatForever() override;

private:
    Ref<CCActionInterval> innerAction_;
};

// Runs an interval action at a changeable speed factor.
class CCSpeed : public CCAction {
    CC_ACTION_CLASS(CCSpeed)
public:
    template <class T = CCSpeed>
    static T* actionWithAction(CCActionInterval* action, float speed) {
        return lqCreate<T>([&](T* a) { return a->initWithAction(action, speed); });
    }

    virtual bool initWithAction(CCActionInterval* action, float speed);
    CCSpeed* copy() const override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void step(ccTime dt) override;
    bool isDone() const override;
    virtual CCSpeed* reverse() const;

    float speed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }
    CCActionInterval* innerAction() const;
    void setInnerAction(CCActionInterval* action);

    CCSpeed();

protected:
    ~CCSpeed() override;

private:
    Ref<CCActionInterval> innerAction_;
    float speed_ = 0;
};

// Keeps its node (typically a layer) placed so that the followed node stays
// at the centre of the screen, optionally inside a world rectangle. Done when
// the followed node stops running.
class CCFollow : public CCAction {
    CC_ACTION_CLASS(CCFollow)
public:
    template <class T = CCFollow>
    static T* actionWithTarget(CCNode* followed) {
        return lqCreate<T>([&](T* a) { return a->initWithTarget(followed); });
    }
    // The world rectangle in points.
    template <class T = CCFollow>
    static T* actionWithTarget(CCNode* followed, CGRect worldBoundary) {
        return lqCreate<T>([&](T* a) { return a->initWithTarget(followed, worldBoundary); });
    }

    virtual bool initWithTarget(CCNode* followed);
    virtual bool initWithTarget(CCNode* followed, CGRect worldBoundary);
    // Carries the tag.
    CCFollow* copy() const override;
    void step(ccTime dt) override;
    bool isDone() const override;
    void stop() override;

    bool boundarySet() const { return boundarySet_; }
    void setBoundarySet(bool set) { boundarySet_ = set; }
    bool boundaryFullyCovered() const { return boundaryFullyCovered_; }
    CCNode* followedNode() const { return followedNode_; }
    float leftBoundary() const { return leftBoundary_; }
    float rightBoundary() const { return rightBoundary_; }
    float topBoundary() const { return topBoundary_; }
    float bottomBoundary() const { return bottomBoundary_; }

protected:
    ~CCFollow() override = default;

private:
    Ref<CCNode> followedNode_;
    bool boundarySet_ = false;
    bool boundaryFullyCovered_ = false;
    CGPoint halfScreenSize_;
    CGPoint fullScreenSize_;
    float leftBoundary_ = 0, rightBoundary_ = 0, topBoundary_ = 0, bottomBoundary_ = 0;
};
