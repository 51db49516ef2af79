/*
 * Builds the three kinds of handler the touch dispatcher keeps. Each factory runs the matching
 * init through lqCreate. Each subclass init first checks that the delegate is also an NSObject,
 * and only then does the base init store it and the priority. After that the subclass asks the
 * delegate once which callbacks it implements and keeps only the began, moved, ended and cancelled
 * bits. A targeted handler also gets its own empty set of claimed touches and its swallow flag.
 */
#include "engine/core/CCTouchHandler.h"

CCTouchHandler* CCTouchHandler::handlerWithDelegate(NSObject* delegate, int priority) {
    return lqCreate<CCTouchHandler>([&](CCTouchHandler* h) { return h->initWithDelegate(delegate, priority); });
}

bool CCTouchHandler::initWithDelegate(NSObject* delegate, int priority) {
    delegate_ = delegate;
    priority_ = priority;
    // Starts at zero so a plain base handler reports no callbacks; the subclass inits overwrite
    // this after the base call returns.
    enabledSelectors_ = 0;
    return true;
}

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(CCStandardTouchDelegate* delegate, int priority) {
    return lqCreate<CCStandardTouchHandler>(
        [&](CCStandardTouchHandler* h) { return h->initWithDelegate(delegate, priority); });
}

bool CCStandardTouchHandler::initWithDelegate(CCStandardTouchDelegate* delegate, int priority) {
    // The handler keeps the delegate alive, so it must be a counted object.
    NSObject* object = dynamic_cast<NSObject*>(delegate);
    if (!object || !CCTouchHandler::initWithDelegate(object, priority)) return false;
    // Asked once: the bits stand for the handler's life.
    enabledSelectors_ = delegate->ccStandardTouchCallbacks() &
                        (kCCTouchBitBegan | kCCTouchBitMoved | kCCTouchBitEnded | kCCTouchBitCancelled);
    return true;
}

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(CCTargetedTouchDelegate* delegate, int priority,
                                                                    bool swallowsTouches) {
    return lqCreate<CCTargetedTouchHandler>(
        [&](CCTargetedTouchHandler* h) { return h->initWithDelegate(delegate, priority, swallowsTouches); });
}

bool CCTargetedTouchHandler::initWithDelegate(CCTargetedTouchDelegate* delegate, int priority, bool swallowsTouches) {
    NSObject* object = dynamic_cast<NSObject*>(delegate);
    if (!object || !CCTouchHandler::initWithDelegate(object, priority)) return false;
    // Owned outright, so that handlers can be made with no autorelease pool in place.
    claimedTouches_ = Ref<NSMutableSet>::adopt(new NSMutableSet());
    swallowsTouches_ = swallowsTouches;
    // Masked the same way as the standard handler: a delegate that answers with extra bits still
    // gets only the four touch-type bits.
    enabledSelectors_ = delegate->ccTargetedTouchCallbacks() &
                        (kCCTouchBitBegan | kCCTouchBitMoved | kCCTouchBitEnded | kCCTouchBitCancelled);
    return true;
}
