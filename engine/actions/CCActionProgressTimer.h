// Actions on a progress timer's percentage.
#pragma once

#include "engine/actions/CCActionInterval.h"

// From the timer's percentage (0 when it is at 100) to the given one.
class CCProgressTo : public CCActionInterval {
    CC_ACTION_CLASS(CCProgressTo)
public:
    // T lets a subclass build itself through the same init, which lqCreate calls on the new
    // object.
    template <class T = CCProgressTo>
    static T* actionWithDuration(ccTime d, float percent) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, percent); });
    }
    using CCActionInterval::initWithDuration;
    // Overloads the base initWithDuration, which stays callable through the using-declaration but
    // leaves to_ at 0.
    virtual bool initWithDuration(ccTime d, float percent);
    CCProgressTo* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    ~CCProgressTo() override = default;

private:
    // to_ is set at init; from_ is filled only by startWithTarget.
    float to_ = 0, from_ = 0;
};

// Both ends fixed at init; with no startWithTarget override, it never reads the timer's current
// percentage.
class CCProgressFromTo : public CCActionInterval {
    CC_ACTION_CLASS(CCProgressFromTo)
public:
    template <class T = CCProgressFromTo>
    static T* actionWithDuration(ccTime d, float from, float to) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, from, to); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, float from, float to);
    CCProgressFromTo* copy() const override;
    // From and to swapped.
    CCActionInterval* reverse() const override;
    void update(ccTime t) override;

    float from() const { return from_; }
    float to() const { return to_; }

protected:
    ~CCProgressFromTo() override = default;

private:
    float to_ = 0, from_ = 0;
};
