// Turns finger events from a backend (a touch script, the mouse, a touch
// screen) into the platform's touch events and sends them to the application.
//
// Events are taken in order and grouped: events of different fingers go out
// together as one UIEvent; a second event of a finger already in the group
// starts the next UIEvent. Every UIEvent carries all fingers down at that
// moment, those without news in the stationary phase. Each UIEvent is sent
// inside an autorelease pool of its own, drained right after it.
//
// Tap count: a touch that begins within 0.35 s and 20 points of where the
// previous tap ended counts one more tap; a tap is a touch that ended (not
// cancelled) within 20 points of where it began.
#pragma once

#include <cstdint>
#include <vector>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"
#include "host/uikit/UITouch.h"

class UIEvent;

struct lqFingerEvent {
    int64_t finger = 0;
    UITouchPhase phase = UITouchPhaseBegan;
    CGPoint point;  // screen points (landscape), origin top left
};

class lqTouchInput {
public:
    static constexpr NSTimeInterval kTapInterval = 0.35;
    static constexpr float kTapDistance = 20;

    lqTouchInput();
    ~lqTouchInput();
    lqTouchInput(const lqTouchInput&) = delete;
    lqTouchInput& operator=(const lqTouchInput&) = delete;

    // Inconsistent events (a finger that moves or ends without being down)
    // are dropped; a finger that begins while down moves instead.
    void deliver(const std::vector<lqFingerEvent>& events, NSTimeInterval timestamp);
    // Cancels every finger still down, in one event.
    void cancelAll(NSTimeInterval timestamp);

    size_t fingersDown() const { return active_.size(); }
    bool isDown(int64_t finger) const;
    // The touch object of a finger that is down, else null.
    UITouch* touchFor(int64_t finger) const;

private:
    struct Finger {
        int64_t id;
        Ref<UITouch> touch;
        CGPoint start;
    };
    void send(const std::vector<lqFingerEvent>& batch, NSTimeInterval timestamp);

    std::vector<Finger> active_;
    Ref<UIEvent> event_;
    NSTimeInterval lastTapEnd_ = -1;
    CGPoint lastTapPoint_;
    NSUInteger lastTapCount_ = 0;
};
