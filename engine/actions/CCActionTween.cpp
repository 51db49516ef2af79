/*
 * Sets a node's float property by name, and animates one through CCActionTween. The setter asks
 * the node's own key table first, then a fixed set of names, and raises for anything else. The
 * tween stores its key and ends at init, takes the span at start, and calls the setter on each
 * update.
 */
#include "engine/actions/CCActionTween.h"

#include "engine/core/CCProtocols.h"
#include "engine/render/CCProgressTimer.h"
#include "host/foundation/NSException.h"

void ccSetFloatValueForKey(CCNode* node, const std::string& key, float value) {
    // A null node is ignored, without raising.
    if (!node) return;
    // A node whose table answers false still gets the built-in keys below.
    if (auto* kv = dynamic_cast<CCKeyValueProtocol*>(node); kv && kv->setFloatValueForKey(key, value)) return;

    if (key == "rotation") return node->setRotation(value);
    if (key == "scale") return node->setScale(value);
    if (key == "scaleX") return node->setScaleX(value);
    if (key == "scaleY") return node->setScaleY(value);
    if (key == "skewX") return node->setSkewX(value);
    if (key == "skewY") return node->setSkewY(value);
    if (key == "vertexZ") return node->setVertexZ(value);
    if (key == "opacity") {
        // Without the protocol, "opacity" and "percentage" fall through to the raise, like an
        // unknown key.
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node)) return rgba->setOpacity(ccOpacityFromFloat(value));
    } else if (key == "percentage") {
        if (auto* timer = dynamic_cast<CCProgressTimerProtocol*>(node)) return timer->setPercentage(value);
    }
    NSException::raise("NSUndefinedKeyException", node->className() + " has no float property named \"" + key + "\"");
}

bool CCActionTween::initWithDuration(ccTime d, const std::string& key, float from, float to) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    key_ = key;
    from_ = from;
    to_ = to;
    return true;
}

CCActionTween* CCActionTween::copy() const {
    return ccNewLike<CCActionTween>(this,
                                    [&](CCActionTween* a) { return a->initWithDuration(duration_, key_, from_, to_); });
}

void CCActionTween::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Taken at start from ends fixed at init, so a copy gets the same span.
    delta_ = to_ - from_;
}

// Written from the end back, so t = 1 gives to_ exactly. Example: from 10 to 30, t = 0.25 gives 30
// - 20 * 0.75 = 15.
void CCActionTween::update(ccTime t) { ccSetFloatValueForKey(target_, key_, to_ - delta_ * (1 - t)); }

CCActionInterval* CCActionTween::reverse() const {
    // Same key and duration with ends swapped: 10 to 30 reverses to 30 to 10.
    return ccAutoNewLike<CCActionTween>(
        this, [&](CCActionTween* a) { return a->initWithDuration(duration_, key_, to_, from_); });
}
