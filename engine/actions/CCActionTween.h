// Drives any float property of a node, named by a key, from one value to
// another: to - (1 - t) * (to - from).
#pragma once

#include <string>

#include "engine/actions/CCActionInterval.h"

// Float properties of a node class beyond those the tween knows: a node that
// adopts this is asked first and answers whether it has the key.
class CCKeyValueProtocol {
public:
    virtual ~CCKeyValueProtocol() = default;
    virtual bool setFloatValueForKey(const std::string& key, float value) = 0;
};

// Sets a float property of a node by name: the node's own keys first, then
// "rotation", "scale", "scaleX", "scaleY", "skewX", "skewY", "vertexZ",
// "opacity" (nodes with colour and opacity) and "percentage" (progress
// timers). A key the node does not have raises "NSUndefinedKeyException".
void ccSetFloatValueForKey(CCNode* node, const std::string& key, float value);

class CCActionTween : public CCActionInterval {
    CC_ACTION_CLASS(CCActionTween)
public:
    template <class T = CCActionTween>
    static T* actionWithDuration(ccTime d, const std::string& key, float from, float to) {
        return lqCreate<T>([&](T* a) { return a->initWithDuration(d, key, from, to); });
    }
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(ccTime d, const std::string& key, float from, float to);
    // Same duration, key, from and to.
    CCActionTween* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    // From and to swapped.
    CCActionInterval* reverse() const override;

    const std::string& key() const { return key_; }
    float from() const { return from_; }
    float to() const { return to_; }

protected:
    ~CCActionTween() override = default;

private:
    std::string key_;
    float from_ = 0, to_ = 0, delta_ = 0;
};
