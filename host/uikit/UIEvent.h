// A touch event: the touches that changed at one moment, plus the fingers
// still resting on the screen (phase stationary). Sets keep the order in
// which the fingers came down.
#pragma once

#include <vector>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

class UITouch;
class UIView;
class UIWindow;

enum UIEventType : int { UIEventTypeTouches = 0 };

class UIEvent : public NSObject {
public:
    UIEventType type() const { return UIEventTypeTouches; }
    NSTimeInterval timestamp() const { return timestamp_; }
    // Every touch of the event (autoreleased set of UITouch).
    NSSet* allTouches() const;
    // The touches whose view is `view` / whose window is `window`.
    NSSet* touchesForView(const UIView* view) const;
    NSSet* touchesForWindow(const UIWindow* window) const;

    // ---- Host side ----
    static UIEvent* lqMake();  // owned by the caller
    void lqSetTouches(const std::vector<UITouch*>& touches, NSTimeInterval timestamp);
    const std::vector<Ref<UITouch>>& lqTouches() const { return touches_; }

protected:
    ~UIEvent() override;

private:
    std::vector<Ref<UITouch>> touches_;
    NSTimeInterval timestamp_ = 0;
};
