// A registration in the touch dispatcher: the delegate (retained), its
// priority and the bits of the callbacks it implements.
#pragma once

#include "engine/core/CCTouchDelegateProtocol.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/NSSet.h"

class CCTouchHandler : public NSObject {
public:
    // Not owned by the caller.
    static CCTouchHandler* handlerWithDelegate(NSObject* delegate, int priority);

    // Retains the delegate; no callback bits yet.
    virtual bool initWithDelegate(NSObject* delegate, int priority);

    NSObject* delegate() const { return delegate_; }
    void setDelegate(NSObject* delegate) { delegate_ = delegate; }
    int priority() const { return priority_; }
    void setPriority(int priority) { priority_ = priority; }
    int enabledSelectors() const { return enabledSelectors_; }
    void setEnabledSelectors(int bits) { enabledSelectors_ = bits; }

protected:
    ~CCTouchHandler() override = default;

    Ref<NSObject> delegate_;
    int priority_ = 0;
    int enabledSelectors_ = 0;
};

class CCStandardTouchHandler : public CCTouchHandler {
public:
    static CCStandardTouchHandler* handlerWithDelegate(CCStandardTouchDelegate* delegate, int priority);

    // The delegate must be an NSObject; false otherwise.
    virtual bool initWithDelegate(CCStandardTouchDelegate* delegate, int priority);
    using CCTouchHandler::initWithDelegate;

    // The delegate seen through its protocol; null if it does not adopt it.
    CCStandardTouchDelegate* standardDelegate() const {
        return dynamic_cast<CCStandardTouchDelegate*>(delegate_.get());
    }

protected:
    ~CCStandardTouchHandler() override = default;
};

class CCTargetedTouchHandler : public CCTouchHandler {
public:
    static CCTargetedTouchHandler* handlerWithDelegate(CCTargetedTouchDelegate* delegate, int priority,
                                                       bool swallowsTouches);

    // The delegate must be an NSObject; false otherwise.
    virtual bool initWithDelegate(CCTargetedTouchDelegate* delegate, int priority, bool swallowsTouches);
    using CCTouchHandler::initWithDelegate;

    CCTargetedTouchDelegate* targetedDelegate() const {
        return dynamic_cast<CCTargetedTouchDelegate*>(delegate_.get());
    }

    bool swallowsTouches() const { return swallowsTouches_; }
    void setSwallowsTouches(bool swallows) { swallowsTouches_ = swallows; }
    // The touches this handler claimed and still follows.
    NSMutableSet* claimedTouches() const { return claimedTouches_; }

protected:
    ~CCTargetedTouchHandler() override = default;

    bool swallowsTouches_ = false;
    Ref<NSMutableSet> claimedTouches_;
};
