// One finger on the screen. The same object stands for the finger from began
// to ended or cancelled; its phase, location and timestamp change with each
// event. Locations are kept in the coordinates of the touch's window.
#pragma once

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

class UIView;
class UIWindow;

enum UITouchPhase : int {
    UITouchPhaseBegan = 0,
    UITouchPhaseMoved = 1,
    UITouchPhaseStationary = 2,
    UITouchPhaseEnded = 3,
    UITouchPhaseCancelled = 4,
};

class UITouch : public NSObject {
public:
    UITouchPhase phase() const { return phase_; }
    NSTimeInterval timestamp() const { return timestamp_; }
    // 1 for a single tap; one more for each quick tap at the same place.
    NSUInteger tapCount() const { return tapCount_; }
    // The view hit at began, kept for the touch's life (null when the touch
    // began over no view, or over a view that does not take more touches).
    UIView* view() const { return view_; }
    UIWindow* window() const { return window_; }

    // In the view's coordinates; a null view means window coordinates.
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;

    std::string description() const override;

    // ---- Host side: the backends' touch input drives these. ----
    static UITouch* lqMake();  // owned by the caller
    void lqBegin(UIWindow* window, CGPoint windowPoint, NSTimeInterval t, NSUInteger tapCount);
    void lqMove(CGPoint windowPoint, NSTimeInterval t);
    void lqEnd(CGPoint windowPoint, NSTimeInterval t, bool cancelled);
    void lqSetStationary(NSTimeInterval t);
    void lqSetView(UIView* view);
    // False for a touch no view receives (see view()).
    bool lqDelivered() const { return delivered_; }
    void lqSetDelivered(bool d) { delivered_ = d; }
    bool lqHitTested() const { return hitTested_; }
    void lqSetHitTested() { hitTested_ = true; }

protected:
    ~UITouch() override;

private:
    UITouchPhase phase_ = UITouchPhaseBegan;
    NSTimeInterval timestamp_ = 0;
    NSUInteger tapCount_ = 0;
    CGPoint location_;
    CGPoint previous_;
    Ref<UIView> view_;
    Ref<UIWindow> window_;
    bool delivered_ = true;
    bool hitTested_ = false;
};
