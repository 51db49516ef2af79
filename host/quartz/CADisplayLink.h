// A callback tied to the display's 60 Hz refresh. Added to a run loop, it
// fires on the first refresh after being added and then whenever at least
// frameInterval refreshes have passed since its last callback (every Nth
// refresh). The refreshes are driven by the backend through
// NSRunLoop::runOneRefresh. The link retains its target until invalidated;
// the run loop retains the link until then. The selector receives the link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

class NSRunLoop;

class CADisplayLink : public NSObject {
public:
    static constexpr int kRefreshRate = 60;
    static constexpr NSTimeInterval kRefreshPeriod = 1.0 / kRefreshRate;

    // Autoreleased; not added to any run loop yet.
    static CADisplayLink* displayLinkWithTarget(NSObject* target, SEL selector);

    // A link serves one run loop; adding it to another, or after invalidation, does nothing.
    void addToRunLoop(NSRunLoop* runLoop, std::string_view mode);
    // Takes the link out of one mode; out of the run loop once no mode is left.
    void removeFromRunLoop(NSRunLoop* runLoop, std::string_view mode);
    // Out of its run loop for good; releases the target. Safe from its own callback.
    void invalidate();

    // Refreshes per callback, at least 1 (smaller values are taken as 1).
    NSInteger frameInterval() const { return frameInterval_; }
    void setFrameInterval(NSInteger n) { frameInterval_ = n < 1 ? 1 : n; }
    // A paused link skips refreshes; unpaused, it fires on the next refresh that
    // is at least frameInterval after its last callback.
    bool isPaused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }

    // Host time of the refresh that made the last callback (0 before the first).
    NSTimeInterval timestamp() const { return timestamp_; }
    // Time between refreshes.
    NSTimeInterval duration() const { return kRefreshPeriod; }

protected:
    ~CADisplayLink() override;

private:
    friend class NSRunLoop;
    static constexpr int64_t kNeverFired = INT64_MIN / 2;

    bool runsIn(std::string_view mode) const;

    Ref<NSObject> target_;
    SEL selector_;
    NSInteger frameInterval_ = 1;
    bool paused_ = false;
    bool valid_ = true;
    NSTimeInterval timestamp_ = 0;
    int64_t lastRefresh_ = kNeverFired;
    NSRunLoop* runLoop_ = nullptr;  // not owned: the run loop owns the link
    std::vector<std::string> modes_;
};
