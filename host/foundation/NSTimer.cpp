/*
 * Creates timers, schedules them on the current run loop and runs their callbacks. The run loop
 * calls fireScheduled at the due time, which moves a repeating timer's fire date ahead before
 * calling the target through call(). fire() calls it at once without moving the schedule. Both
 * invalidate a one-shot timer afterwards, and invalidate detaches the timer from its run loop and
 * drops the target.
 */
#include "host/foundation/NSTimer.h"

#include <algorithm>
#include <cmath>

#include "host/foundation/NSDate.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSRunLoop.h"

NSTimer::~NSTimer() = default;

NSTimer* NSTimer::timerWithTimeInterval(NSTimeInterval seconds, NSObject* target, SEL selector, NSObject* userInfo,
                                        bool repeats) {
    auto* t = new NSTimer();
    // A nonpositive interval becomes kMinimumInterval, 0.0001 seconds.
    t->interval_ = seconds > 0 ? seconds : kMinimumInterval;
    t->fireDate_ = lqHostTime() + t->interval_;
    t->repeats_ = repeats;
    t->valid_ = true;
    t->target_ = target;
    t->selector_ = selector;
    t->userInfo_ = userInfo;
    return lqAutorelease(t);
}

NSTimer* NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval seconds, NSObject* target, SEL selector,
                                                 NSObject* userInfo, bool repeats) {
    NSTimer* t = timerWithTimeInterval(seconds, target, selector, userInfo, repeats);
    NSRunLoop::currentRunLoop()->addTimer(t, NSDefaultRunLoopMode);
    return t;
}

bool NSTimer::runsIn(std::string_view mode) const {
    return std::any_of(modes_.begin(), modes_.end(),
                       [&](const std::string& m) { return lqRunLoopModeMatches(m, mode); });
}

void NSTimer::call() {
    // The callback may invalidate the timer, dropping the run loop's reference
    // and the target's: keep both alive until it returns.
    Ref<NSTimer> self(this);
    Ref<NSObject> target = target_;
    selector_(target.get(), this);
}

void NSTimer::fire() {
    if (!valid_) return;
    // Holds the timer so the invalidate after call cannot free it while this method still runs.
    Ref<NSTimer> self(this);
    call();
    if (!repeats_) invalidate();
}

void NSTimer::fireScheduled(NSTimeInterval now) {
    Ref<NSTimer> self(this);
    if (repeats_) {
        // The next due time on the original grid that lies ahead of now, so a
        // late run fires once, not once per missed period.
        fireDate_ += interval_;
        // With interval 1, fireDate 10 and now 12.5 (small leeway L), fireDate first becomes 11;
        // since 11 <= 12.5+L, it adds floor(1.5+L)+1 = 2 periods, giving 13.
        if (fireDate_ <= now + NSRunLoop::kTimerLeeway)
            fireDate_ += interval_ * (std::floor((now + NSRunLoop::kTimerLeeway - fireDate_) / interval_) + 1);
    }
    call();
    if (!repeats_) invalidate();
}

void NSTimer::invalidate() {
    if (!valid_) return;
    Ref<NSTimer> self(this);
    valid_ = false;
    // The fields are cleared before removeTimer, so a re-entrant invalidate stops at the valid_
    // check.
    NSRunLoop* rl = runLoop_;
    runLoop_ = nullptr;
    modes_.clear();
    // The target moves into a local and is released when the method returns, after the timer has
    // left its run loop.
    Ref<NSObject> target = std::move(target_);
    if (rl) rl->removeTimer(this);
}

std::string NSTimer::description() const {
    return lqFormat("<NSTimer = %p | fire date %.6f, interval %g, %s%s>", static_cast<const void*>(this), fireDate_,
                    interval_, repeats_ ? "repeating" : "one-shot", valid_ ? "" : ", invalid");
}
