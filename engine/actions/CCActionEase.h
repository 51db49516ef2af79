// Eased actions: an ease wraps one interval action, runs it over the same
// duration and sends it a reshaped time f(t). Curves may leave 0..1 (elastic,
// back); the inner action takes what it is given.
#pragma once

#include "engine/actions/CCActionInterval.h"

// The template defaults to the named class and is redeclared in each class. Without that, a
// subclass would inherit its parent's factory, and CCEaseIn::actionWithAction would build a
// CCEaseRateAction.
#define CC_EASE_FACTORY(Class)                                               \
    template <class T = Class>                                               \
    static T* actionWithAction(CCActionInterval* action) {                   \
        return lqCreate<T>([&](T* e) { return e->initWithAction(action); }); \
    }

// The two-argument form of the factory above, passing a rate to initWithAction.
#define CC_EASE_RATE_FACTORY(Class)                                                \
    template <class T = Class>                                                     \
    static T* actionWithAction(CCActionInterval* action, float rate) {             \
        return lqCreate<T>([&](T* e) { return e->initWithAction(action, rate); }); \
    }

// The plain ease is linear.
class CCActionEase : public CCActionInterval {
    CC_ACTION_CLASS(CCActionEase)
public:
    CC_EASE_FACTORY(CCActionEase)

    using CCActionInterval::initWithDuration;
    // The inner action's duration (0 becomes the float epsilon).
    virtual bool initWithAction(CCActionInterval* action);
    // Same class around a copy of the inner action.
    CCActionEase* copy() const override;
    // Starts itself and then the inner action.
    void startWithTarget(CCNode* target) override;
    // Stops the inner action, then itself.
    void stop() override;
    // Sends t to the inner action unchanged; the curve subclasses call this with their reshaped
    // value.
    void update(ccTime t) override;
    // Same class around the inner action's reverse.
    CCActionInterval* reverse() const override;

    // The ease keeps holding the action returned here.
    CCActionInterval* innerAction() const { return other_; }

protected:
    // Protected, so code outside the class cannot delete instances or make them on the stack; the
    // factories create them.
    ~CCActionEase() override = default;

    // May be null; every use checks for it.
    Ref<CCActionInterval> other_;
};

// Does not override update, so used directly it is linear.
class CCEaseRateAction : public CCActionEase {
    CC_ACTION_CLASS(CCEaseRateAction)
public:
    CC_EASE_RATE_FACTORY(CCEaseRateAction)

    using CCActionEase::initWithAction;
    virtual bool initWithAction(CCActionInterval* action, float rate);
    CCEaseRateAction* copy() const override;
    // Same class around the inner reverse, with rate 1 / rate.
    CCActionInterval* reverse() const override;

    float rate() const { return rate_; }
    // Takes effect at the next update, since each update reads rate_.
    void setRate(float rate) { rate_ = rate; }

protected:
    ~CCEaseRateAction() override = default;

    // Stays 0 when the inherited one-argument init is used; CCEaseIn then sends powf(t, 0) = 1 for
    // every t.
    float rate_ = 0;
};

// t^rate.
class CCEaseIn : public CCEaseRateAction {
    CC_ACTION_CLASS(CCEaseIn)
public:
    CC_EASE_RATE_FACTORY(CCEaseIn)
    void update(ccTime t) override;

protected:
    ~CCEaseIn() override = default;
};

// t^(1 / rate).
class CCEaseOut : public CCEaseRateAction {
    CC_ACTION_CLASS(CCEaseOut)
public:
    CC_EASE_RATE_FACTORY(CCEaseOut)
    void update(ccTime t) override;

protected:
    ~CCEaseOut() override = default;
};

// Rate-power in for the first half, mirrored out for the second.
class CCEaseInOut : public CCEaseRateAction {
    CC_ACTION_CLASS(CCEaseInOut)
public:
    CC_EASE_RATE_FACTORY(CCEaseInOut)
    void update(ccTime t) override;
    // Same rate.
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseInOut() override = default;
};

// 0 at 0, otherwise 2^(10 (t - 1)) - 0.001: it ends at 0.999.
class CCEaseExponentialIn : public CCActionEase {
    // Reverses to the exponential out ease.
    CC_ACTION_CLASS(CCEaseExponentialIn)
public:
    CC_EASE_FACTORY(CCEaseExponentialIn)
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseExponentialIn() override = default;
};

// 1 − 2^(−10t), exactly 0 at the start and pinned to 1 at the end; reverses to the exponential in
// ease.
class CCEaseExponentialOut : public CCActionEase {
    CC_ACTION_CLASS(CCEaseExponentialOut)
public:
    CC_EASE_FACTORY(CCEaseExponentialOut)
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseExponentialOut() override = default;
};

// No special case at the ends: 2^-11 at 0, 1 - 2^-11 at 1.
class CCEaseExponentialInOut : public CCActionEase {
    // Has no reverse of its own, so the plain ease's reverse rebuilds this class around the inner
    // action's reverse.
    CC_ACTION_CLASS(CCEaseExponentialInOut)
public:
    CC_EASE_FACTORY(CCEaseExponentialInOut)
    void update(ccTime t) override;

protected:
    ~CCEaseExponentialInOut() override = default;
};

// 1 − cos(t·π/2); reverses to sine out.
class CCEaseSineIn : public CCActionEase {
    CC_ACTION_CLASS(CCEaseSineIn)
public:
    CC_EASE_FACTORY(CCEaseSineIn)
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseSineIn() override = default;
};

// sin(t·π/2); reverses to sine in.
class CCEaseSineOut : public CCActionEase {
    CC_ACTION_CLASS(CCEaseSineOut)
public:
    CC_EASE_FACTORY(CCEaseSineOut)
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseSineOut() override = default;
};

// (1 − cos πt) / 2, symmetric about t = 0.5; reverse is inherited.
class CCEaseSineInOut : public CCActionEase {
    CC_ACTION_CLASS(CCEaseSineInOut)
public:
    CC_EASE_FACTORY(CCEaseSineInOut)
    void update(ccTime t) override;

protected:
    ~CCEaseSineInOut() override = default;
};

// Overshoots and swings back; the period (default 0.3) must not be 0 for the
// in and out forms.
class CCEaseElastic : public CCActionEase {
    CC_ACTION_CLASS(CCEaseElastic)
public:
    // The one-argument factory gets period 0.3 from the one-argument init.
    CC_EASE_FACTORY(CCEaseElastic)
    template <class T = CCEaseElastic>
    static T* actionWithAction(CCActionInterval* action, float period) {
        return lqCreate<T>([&](T* e) { return e->initWithAction(action, period); });
    }

    // Period 0.3.
    bool initWithAction(CCActionInterval* action) override;
    virtual bool initWithAction(CCActionInterval* action, float period);
    // The copy keeps the current period.
    CCEaseElastic* copy() const override;
    // None.
    CCActionInterval* reverse() const override;

    float period() const { return period_; }
    // Takes effect at the next update.
    void setPeriod(float period) { period_ = period; }

protected:
    ~CCEaseElastic() override = default;

    // The in and out forms divide by this value, and the in-out form replaces 0.
    float period_ = 0;
};

// Both the one-argument and the period factory are redeclared, so that each elastic class's
// factories return that class.
#define CC_EASE_ELASTIC_FACTORIES(Class)                                             \
    CC_EASE_FACTORY(Class)                                                           \
    template <class T = Class>                                                       \
    static T* actionWithAction(CCActionInterval* action, float period) {             \
        return lqCreate<T>([&](T* e) { return e->initWithAction(action, period); }); \
    }

// Reverses to elastic out with the same period.
class CCEaseElasticIn : public CCEaseElastic {
    CC_ACTION_CLASS(CCEaseElasticIn)
public:
    CC_EASE_ELASTIC_FACTORIES(CCEaseElasticIn)
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseElasticIn() override = default;
};

// Reverses to elastic in with the same period.
class CCEaseElasticOut : public CCEaseElastic {
    CC_ACTION_CLASS(CCEaseElasticOut)
public:
    CC_EASE_ELASTIC_FACTORIES(CCEaseElasticOut)
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseElasticOut() override = default;
};

// A period of 0 is replaced, at the first update between the ends, by 0.45.
class CCEaseElasticInOut : public CCEaseElastic {
    CC_ACTION_CLASS(CCEaseElasticInOut)
public:
    CC_EASE_ELASTIC_FACTORIES(CCEaseElasticInOut)
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseElasticInOut() override = default;
};

// Bounces against the end value.
class CCEaseBounce : public CCActionEase {
    // Has no update, so used directly it is linear; its subclasses share bounceTime.
    CC_ACTION_CLASS(CCEaseBounce)
public:
    CC_EASE_FACTORY(CCEaseBounce)
    // The bounce-out curve.
    float bounceTime(float t) const;

protected:
    ~CCEaseBounce() override = default;
};

// 1 − bounceTime(1 − t); reverses to bounce out.
class CCEaseBounceIn : public CCEaseBounce {
    CC_ACTION_CLASS(CCEaseBounceIn)
public:
    CC_EASE_FACTORY(CCEaseBounceIn)
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseBounceIn() override = default;
};

// bounceTime(t); reverses to bounce in.
class CCEaseBounceOut : public CCEaseBounce {
    CC_ACTION_CLASS(CCEaseBounceOut)
public:
    CC_EASE_FACTORY(CCEaseBounceOut)
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseBounceOut() override = default;
};

// Reverse is inherited from the plain ease.
class CCEaseBounceInOut : public CCEaseBounce {
    CC_ACTION_CLASS(CCEaseBounceInOut)
public:
    CC_EASE_FACTORY(CCEaseBounceInOut)
    void update(ccTime t) override;

protected:
    ~CCEaseBounceInOut() override = default;
};

// Backs off first, then goes.
class CCEaseBackIn : public CCActionEase {
    CC_ACTION_CLASS(CCEaseBackIn)
public:
    CC_EASE_FACTORY(CCEaseBackIn)
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseBackIn() override = default;
};

// Overshoots past the end value, then settles at it; reverses to back in.
class CCEaseBackOut : public CCActionEase {
    CC_ACTION_CLASS(CCEaseBackOut)
public:
    CC_EASE_FACTORY(CCEaseBackOut)
    void update(ccTime t) override;
    CCActionInterval* reverse() const override;

protected:
    ~CCEaseBackOut() override = default;
};

// Dips below the start and overshoots past the end, using the larger constant; reverse is
// inherited.
class CCEaseBackInOut : public CCActionEase {
    CC_ACTION_CLASS(CCEaseBackInOut)
public:
    CC_EASE_FACTORY(CCEaseBackInOut)
    void update(ccTime t) override;

protected:
    ~CCEaseBackInOut() override = default;
};
