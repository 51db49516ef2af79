// The three touch protocols: what the GL view calls (EAGLTouchDelegate) and
// the two kinds of handlers the touch dispatcher serves.
//
// Optional callbacks have empty default bodies. Which of them a class really
// implements is answered by a virtual returning kCCTouchBit* bits; the
// dispatcher asks it once, when the handler is made. ccStandardTouchBitsOf<T>()
// and ccTargetedTouchBitsOf<T>() work the bits out from the overrides T (or a
// base between T and the protocol) declares, so a class can answer with them:
//
//     int ccStandardTouchCallbacks() const override { return ccStandardTouchBitsOf<MyLayer>(); }
#pragma once

#include <type_traits>

#include "host/foundation/NSFoundationTypes.h"

class UITouch;
class UIEvent;

enum {
    kCCTouchBitBegan = 1 << 0,
    kCCTouchBitMoved = 1 << 1,
    kCCTouchBitEnded = 1 << 2,
    kCCTouchBitCancelled = 1 << 3,
};

// Touch sets hold UITouch objects (as NSObject). Entry points of the touch
// delegate of the GL view; all required.
class EAGLTouchDelegate {
public:
    virtual ~EAGLTouchDelegate() = default;
    virtual void touchesBegan(NSSet* touches, UIEvent* event) = 0;
    virtual void touchesMoved(NSSet* touches, UIEvent* event) = 0;
    virtual void touchesEnded(NSSet* touches, UIEvent* event) = 0;
    virtual void touchesCancelled(NSSet* touches, UIEvent* event) = 0;
};

// Receives the set of touches no targeted handler swallowed. The object
// adopting it must also be an NSObject (the handler retains it).
class CCStandardTouchDelegate {
public:
    virtual ~CCStandardTouchDelegate() = default;
    virtual void ccTouchesBegan(NSSet* touches, UIEvent* event) {
        (void)touches;
        (void)event;
    }
    virtual void ccTouchesMoved(NSSet* touches, UIEvent* event) {
        (void)touches;
        (void)event;
    }
    virtual void ccTouchesEnded(NSSet* touches, UIEvent* event) {
        (void)touches;
        (void)event;
    }
    virtual void ccTouchesCancelled(NSSet* touches, UIEvent* event) {
        (void)touches;
        (void)event;
    }
    // kCCTouchBit* of the callbacks above this class implements. Calling a
    // callback that is not overridden does nothing, so answering all of them
    // is always safe; a class narrows the set only to save the calls.
    virtual int ccStandardTouchCallbacks() const {
        return kCCTouchBitBegan | kCCTouchBitMoved | kCCTouchBitEnded | kCCTouchBitCancelled;
    }
};

// Receives touches one at a time; answering true from ccTouchBegan claims the
// touch for its later phases. Must also be an NSObject.
class CCTargetedTouchDelegate {
public:
    virtual ~CCTargetedTouchDelegate() = default;
    virtual bool ccTouchBegan(UITouch* touch, UIEvent* event) = 0;
    virtual void ccTouchMoved(UITouch* touch, UIEvent* event) {
        (void)touch;
        (void)event;
    }
    virtual void ccTouchEnded(UITouch* touch, UIEvent* event) {
        (void)touch;
        (void)event;
    }
    virtual void ccTouchCancelled(UITouch* touch, UIEvent* event) {
        (void)touch;
        (void)event;
    }
    // kCCTouchBit* of the callbacks this class implements; as above, all of
    // them unless a class narrows the set.
    virtual int ccTargetedTouchCallbacks() const {
        return kCCTouchBitBegan | kCCTouchBitMoved | kCCTouchBitEnded | kCCTouchBitCancelled;
    }
};

template <class T>
constexpr int ccStandardTouchBitsOf() {
    using P = CCStandardTouchDelegate;
    using F = void (P::*)(NSSet*, UIEvent*);
    int bits = 0;
    if (!std::is_same_v<decltype(&T::ccTouchesBegan), F>) bits |= kCCTouchBitBegan;
    if (!std::is_same_v<decltype(&T::ccTouchesMoved), F>) bits |= kCCTouchBitMoved;
    if (!std::is_same_v<decltype(&T::ccTouchesEnded), F>) bits |= kCCTouchBitEnded;
    if (!std::is_same_v<decltype(&T::ccTouchesCancelled), F>) bits |= kCCTouchBitCancelled;
    return bits;
}

template <class T>
constexpr int ccTargetedTouchBitsOf() {
    using P = CCTargetedTouchDelegate;
    using F = void (P::*)(UITouch*, UIEvent*);
    int bits = kCCTouchBitBegan;
    if (!std::is_same_v<decltype(&T::ccTouchMoved), F>) bits |= kCCTouchBitMoved;
    if (!std::is_same_v<decltype(&T::ccTouchEnded), F>) bits |= kCCTouchBitEnded;
    if (!std::is_same_v<decltype(&T::ccTouchCancelled), F>) bits |= kCCTouchBitCancelled;
    return bits;
}
