/*
 * Keeps one touch's state as backend input moves it through its phases. lqBegin records the window
 * and sets both current and previous location to the same point, lqMove and lqEnd shift the
 * current location into previous before storing the new one, and lqSetStationary copies current
 * into previous so the touch reports no motion. Locations stay in window coordinates until
 * locationInView converts them.
 */
#include "host/uikit/UITouch.h"

#include <cstdio>

#include "host/uikit/UIView.h"
#include "host/uikit/UIWindow.h"

UITouch::~UITouch() = default;

UITouch* UITouch::lqMake() { return new UITouch(); }

CGPoint UITouch::locationInView(const UIView* view) const {
    // Without a window there is nothing to convert from, so the stored window point comes back
    // unchanged, as it does for a null view.
    if (!view || !window_) return location_;
    return view->convertPointFromView(location_, window_);
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
    if (!view || !window_) return previous_;
    return view->convertPointFromView(previous_, window_);
}

void UITouch::lqBegin(UIWindow* window, CGPoint p, NSTimeInterval t, NSUInteger tapCount) {
    window_ = window;
    phase_ = UITouchPhaseBegan;
    location_ = previous_ = p;
    timestamp_ = t;
    tapCount_ = tapCount;
}

void UITouch::lqMove(CGPoint p, NSTimeInterval t) {
    phase_ = UITouchPhaseMoved;
    previous_ = location_;
    location_ = p;
    timestamp_ = t;
}

void UITouch::lqEnd(CGPoint p, NSTimeInterval t, bool cancelled) {
    phase_ = cancelled ? UITouchPhaseCancelled : UITouchPhaseEnded;
    previous_ = location_;
    location_ = p;
    timestamp_ = t;
}

void UITouch::lqSetStationary(NSTimeInterval t) {
    phase_ = UITouchPhaseStationary;
    // The location is left as it is: previous equals current, so the movement since the last event
    // reads as zero.
    previous_ = location_;
    timestamp_ = t;
}

void UITouch::lqSetView(UIView* view) { view_ = view; }

std::string UITouch::description() const {
    static const char* const names[] = {"began", "moved", "stationary", "ended", "cancelled"};
    char buf[128];
    std::snprintf(buf, sizeof buf, " phase %s, tap count %u, location (%g, %g)>", names[phase_], tapCount_, location_.x,
                  location_.y);
    std::string base = NSObject::description();
    // Drops the last character of the base description so the phase details end up inside it,
    // closed by this string's own '>'.
    base.pop_back();
    return base + buf;
}
