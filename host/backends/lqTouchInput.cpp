/*
 * Each call to deliver cuts its event list into batches that hold at most one event per finger,
 * and send turns each batch into one dispatch of a single reused UIEvent. send first marks every
 * live touch stationary, then applies the batch: it creates touches for began events and moves or
 * ends the others. It dispatches the event with every active finger, and only then removes the
 * fingers that ended, so the event still carries them in their final phase. The tap state (last
 * end time, point and count) lives between calls and links one tap to the next.
 */
#include "host/backends/lqTouchInput.h"

#include <cmath>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UIWindow.h"

namespace {

float distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A touch keeps window points; backends speak screen points.
CGPoint screenToWindow(const UITouch* t, CGPoint p) {
    UIWindow* w = t->window();
    if (!w) return p;
    CGRect f = w->frame(), b = w->bounds();
    // Example: a window whose frame origin is (100,0) and whose bounds origin is (0,0) maps screen
    // (150,40) to window (50,40); without a window the point passes unchanged.
    return {p.x - f.origin.x + b.origin.x, p.y - f.origin.y + b.origin.y};
}

CGPoint windowToScreen(const UITouch* t) {
    // A null view asks for the touch's window coordinates, which this then shifts back into screen
    // points, the inverse of screenToWindow.
    CGPoint p = t->locationInView(nullptr);
    UIWindow* w = t->window();
    if (!w) return p;
    CGRect f = w->frame(), b = w->bounds();
    return {p.x + f.origin.x - b.origin.x, p.y + f.origin.y - b.origin.y};
}

}  // namespace

lqTouchInput::lqTouchInput() : event_(Ref<UIEvent>::adopt(UIEvent::lqMake())) {}

lqTouchInput::~lqTouchInput() = default;

bool lqTouchInput::isDown(int64_t finger) const { return touchFor(finger) != nullptr; }

UITouch* lqTouchInput::touchFor(int64_t finger) const {
    for (const Finger& f : active_)
        if (f.id == finger) return f.touch.get();
    return nullptr;
}

void lqTouchInput::deliver(const std::vector<lqFingerEvent>& events, NSTimeInterval timestamp) {
    std::vector<lqFingerEvent> batch;
    // Taken by copy so its phase can be rewritten below without touching the caller's list.
    for (lqFingerEvent e : events) {
        for (const lqFingerEvent& b : batch) {
            // A second event for a finger already batched flushes the batch first; for example [1
            // moved, 2 moved, 1 ended] goes out as [1 moved, 2 moved] and then [1 ended].
            if (b.finger == e.finger) {
                send(batch, timestamp);
                batch.clear();
                break;
            }
        }
        // The batch holds nothing of this finger now, so active_ tells its state.
        bool down = isDown(e.finger);
        if (e.phase == UITouchPhaseBegan && down) e.phase = UITouchPhaseMoved;
        if (e.phase != UITouchPhaseBegan && !down) continue;
        batch.push_back(e);
    }
    if (!batch.empty()) send(batch, timestamp);
}

void lqTouchInput::cancelAll(NSTimeInterval timestamp) {
    if (active_.empty()) return;
    std::vector<lqFingerEvent> batch;
    // Points are turned back into screen points because send converts every non-began point from
    // screen to window.
    for (const Finger& f : active_) batch.push_back({f.id, UITouchPhaseCancelled, windowToScreen(f.touch)});
    send(batch, timestamp);
}

void lqTouchInput::send(const std::vector<lqFingerEvent>& batch, NSTimeInterval timestamp) {
    NSAutoreleasePool pool;
    std::vector<int64_t> finishing;
    // Every live touch starts as stationary, so only the fingers named in the batch get a new
    // phase in this event.
    for (Finger& f : active_) f.touch->lqSetStationary(timestamp);
    for (const lqFingerEvent& e : batch) {
        if (e.phase == UITouchPhaseBegan) {
            NSUInteger taps = 1;
            // A negative lastTapEnd_ means no tap to chain from. Example: a tap ended at t=1.0 at
            // (100,100); a touch beginning at t=1.2 at (105,100) is 5 points and 0.2 s away, so
            // its count is the previous count plus one.
            if (lastTapEnd_ >= 0 && timestamp - lastTapEnd_ <= kTapInterval &&
                distance(e.point, lastTapPoint_) <= kTapDistance)
                taps = lastTapCount_ + 1;
            Ref<UITouch> t = Ref<UITouch>::adopt(UITouch::lqMake());
            t->lqBegin(nullptr, e.point, timestamp, taps);
            // start keeps the screen point so the tap test at the end compares screen points with
            // screen points.
            active_.push_back({e.finger, t, e.point});
            continue;
        }
        for (Finger& f : active_) {
            if (f.id != e.finger) continue;
            // Backend points are screen points; the touch keeps window points.
            CGPoint p = screenToWindow(f.touch, e.point);
            if (e.phase == UITouchPhaseMoved) {
                f.touch->lqMove(p, timestamp);
            } else {
                bool cancelled = e.phase == UITouchPhaseCancelled;
                f.touch->lqEnd(p, timestamp, cancelled);
                if (!cancelled && distance(e.point, f.start) <= kTapDistance) {
                    lastTapEnd_ = timestamp;
                    lastTapPoint_ = e.point;
                    lastTapCount_ = f.touch->tapCount();
                } else {
                    // A cancelled touch, or one that travelled more than kTapDistance, breaks the
                    // tap chain.
                    lastTapEnd_ = -1;
                }
                // Removal waits until after dispatch so the event still lists the ended touch.
                finishing.push_back(f.id);
            }
            break;
        }
    }
    std::vector<UITouch*> touches;
    for (const Finger& f : active_) touches.push_back(f.touch.get());
    event_->lqSetTouches(touches, timestamp);
    UIApplication::sharedApplication()->sendEvent(event_);
    for (int64_t id : finishing) {
        for (size_t i = 0; i < active_.size(); ++i) {
            if (active_[i].id == id) {
                active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    // The event keeps no touch past its dispatch.
    event_->lqSetTouches({}, timestamp);
}
