// Run loops, the main queue and performing on the main thread.
//
// Each thread has one run loop (made on first use). A run loop holds timers
// and display links, each added in one or more modes, and retains them until
// they are invalidated. The main run loop also runs the main queue: work
// posted from any thread with lqDispatchAsyncMain / lqDispatchSyncMain.
//
// Modes: sources added in NSRunLoopCommonModes run in the default mode (the
// only common mode here); sources added in a mode of their own run only in it.
// The main queue runs in the default mode.
//
// Driving the main run loop. The backends call runOneRefresh() once per 60 Hz
// display refresh, after advancing the clock (a headless run advances its
// VirtualClock to the refresh time first). It runs in the default mode, in
// this order:
//   1. main-queue work posted before this call (not work posted while it runs,
//      which waits for the next refresh or run);
//   2. timers due at the current host time, earliest first;
//   3. the display links due on this refresh, in the order they were added.
// Each of the three batches runs inside an autorelease pool of its own,
// drained when the batch ends, so objects autoreleased by the callbacks are
// gone before the next batch. Work and sources added during a batch are not
// run in it. The backend's own input dispatch should do the same with a pool.
//
// runMode(mode, limitDate) is the other way in, for code that spins the loop
// itself (the fast directors): one pass over the input source (if set), the
// main queue and the due timers; if that handled nothing and limitDate lies
// ahead, it waits for main-queue work to arrive, at most until limitDate or the
// next timer's fire date (host-clock differences, waited out in real time), then
// makes one more pass. It answers whether it handled a source. Display links
// fire only on refreshes.
//
// Timers count as due within kTimerLeeway of their fire date: refresh times
// on a 60 Hz clock are not whole nanoseconds, and a 1/60 s timer must not
// slip to every other refresh on rounding.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

class NSTimer;
class CADisplayLink;

inline constexpr const char* NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
inline constexpr const char* NSRunLoopCommonModes = "kCFRunLoopCommonModes";

class NSRunLoop : public NSObject {
public:
    static constexpr NSTimeInterval kTimerLeeway = 1e-6;

    static NSRunLoop* currentRunLoop();
    // Callable from any thread; only the main thread runs it.
    static NSRunLoop* mainRunLoop();

    // Retained until the timer is invalidated. A timer belongs to one run loop;
    // adding it to a second one, or after invalidation, does nothing.
    void addTimer(NSTimer* timer, std::string_view mode);

    // The per-refresh entry (see above). Answers whether anything ran.
    bool runOneRefresh();
    // One pass, waiting at most until limitDate (host time) when idle.
    // lqHostTime() as the limit gives a zero time-out.
    bool runMode(std::string_view mode, NSTimeInterval limitDate);
    // runMode in the default mode until the host time reaches limitDate. Under a
    // VirtualClock, which does not move while we wait, it also stops at the first
    // run that handles nothing.
    void runUntilDate(NSTimeInterval limitDate);

    // The mode of the run under way, empty outside one.
    const std::string& currentMode() const { return currentMode_; }
    // Earliest fire date among the timers that run in the default mode, if any.
    std::optional<NSTimeInterval> nextTimerFireDate() const;
    // Refreshes run so far (runOneRefresh calls).
    uint64_t refreshCount() const { return refreshCount_; }

    // Polled at the start of every runMode pass; answers whether it delivered
    // anything. A backend sets it so a director that spins the loop itself
    // still receives input. Null removes it.
    void setInputSource(std::function<bool()> poll) { inputSource_ = std::move(poll); }

protected:
    ~NSRunLoop() override;

private:
    friend class NSTimer;
    friend class CADisplayLink;

    NSRunLoop() = default;
    static NSRunLoop* make();
    bool isMain() const;
    bool onOwnThread() const;
    bool refuseForeignThread(const char* method) const;
    void removeTimer(NSTimer* timer);
    void addDisplayLink(CADisplayLink* link);
    void removeDisplayLink(CADisplayLink* link);
    bool runSourcesOnce(std::string_view mode);
    bool runMainQueue();
    bool fireDueTimers(std::string_view mode);
    bool fireDisplayLinks(std::string_view mode, int64_t refresh, NSTimeInterval now);
    std::optional<NSTimeInterval> nextFireDate(std::string_view mode) const;
    void waitForWork(NSTimeInterval seconds);

    std::thread::id thread_;
    std::vector<Ref<NSTimer>> timers_;
    std::vector<Ref<CADisplayLink>> links_;
    // Storage reused by each refresh's lists of due timers and display links.
    std::vector<Ref<NSTimer>> dueScratch_;
    std::vector<Ref<CADisplayLink>> linkScratch_;
    std::string currentMode_;
    uint64_t refreshCount_ = 0;
    std::function<bool()> inputSource_;
};

// Whether a source added in `added` runs while the loop runs in `running`.
bool lqRunLoopModeMatches(std::string_view added, std::string_view running);

// The main queue. Async returns at once; sync waits until the work has run on
// the main thread (runs it inline when called there) and rethrows what it threw.
void lqDispatchAsyncMain(std::function<void()> work);
void lqDispatchSyncMain(std::function<void()> work);
// Work waiting on the main queue.
size_t lqMainQueuePending();

// performSelectorOnMainThread:withObject:waitUntilDone: — target and argument
// are retained until the call is over.
void lqPerformSelectorOnMainThread(NSObject* target, SEL selector, NSObject* argument, bool waitUntilDone);

// Releases the calling thread's run loop (invalidating what it still holds).
// NSThread calls it as its threads end; other threads' loops go at thread exit.
void lqTearDownThreadRunLoop();
