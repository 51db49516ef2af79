// Run-loop timers. A timer retains its target (and user info) until it is
// invalidated; the run loop it is added to retains the timer until then.
// The selector receives the timer. A one-shot timer invalidates itself after
// firing. A repeating timer fires at most once per due time: when the run loop
// comes late, the missed periods are skipped and the next fire date is the
// first one on the original grid that lies ahead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

class NSRunLoop;

class NSTimer : public NSObject {
public:
    // Intervals of 0 or less become this, as on the platform (a zero period
    // would fire forever).
    static constexpr NSTimeInterval kMinimumInterval = 0.0001;

    // Added to the current run loop in the default mode; autoreleased.
    static NSTimer* scheduledTimerWithTimeInterval(NSTimeInterval seconds, NSObject* target, SEL selector,
                                                   NSObject* userInfo, bool repeats);
    // Not added to any run loop yet (NSRunLoop::addTimer); autoreleased. The
    // first fire date is `seconds` after this call either way.
    static NSTimer* timerWithTimeInterval(NSTimeInterval seconds, NSObject* target, SEL selector, NSObject* userInfo,
                                          bool repeats);

    // Calls the target now. A one-shot timer is then invalidated; a repeating
    // one keeps its schedule. Nothing for an invalid timer.
    void fire();
    // Removes the timer from its run loop and releases the target. Safe from
    // the timer's own callback and more than once.
    void invalidate();
    bool isValid() const { return valid_; }

    // The period; 0 for a one-shot timer, as the platform answers.
    NSTimeInterval timeInterval() const { return repeats_ ? interval_ : 0; }
    // Host time of the next firing.
    NSTimeInterval fireDate() const { return fireDate_; }
    NSObject* userInfo() const { return userInfo_.get(); }

    std::string description() const override;

protected:
    ~NSTimer() override;

private:
    friend class NSRunLoop;

    bool runsIn(std::string_view mode) const;
    void call();
    // Run by the run loop for the due time `now`.
    void fireScheduled(NSTimeInterval now);

    NSTimeInterval interval_ = 0;
    NSTimeInterval fireDate_ = 0;
    bool repeats_ = false;
    bool valid_ = false;
    Ref<NSObject> target_;
    SEL selector_;
    Ref<NSObject> userInfo_;
    NSRunLoop* runLoop_ = nullptr;  // not owned: the run loop owns the timer
    std::vector<std::string> modes_;
};
