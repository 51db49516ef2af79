/*
 * Tests the main run loop under a virtual clock: timers, display links, main-queue work, refusal
 * of runs from other threads, and the clock's time-of-day source. Each RunLoopTest makes a
 * VirtualClock, an autorelease pool and a pointer to the shared main loop. Time is moved either to
 * whole 60 Hz refreshes (refresh) or by arbitrary steps (advanceAndRun), and each move is followed
 * by one runOneRefresh pass. Recorder objects are the timer and link targets: they count calls and
 * append to gLog. Freed objects log their destruction, which shows when a pool drains.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSRunLoop.h"
#include "host/foundation/NSThread.h"
#include "host/foundation/NSTimer.h"
#include "host/quartz/CADisplayLink.h"
#include "support/log_capture.h"

namespace {

// Null unless a test points it at its own local vector. Recorder and Freed check it before
// writing, so they also work in tests that keep no trace.
std::vector<std::string>* gLog = nullptr;

// Each callback logs first and then runs the optional per-test hook with the firing object, so a
// hook can invalidate or schedule from inside the callback.
class Recorder : public NSObject {
public:
    std::string tag;
    int timerCalls = 0;
    std::vector<uint64_t> linkRefreshes;  // refresh numbers of the link callbacks
    std::function<void(NSTimer*)> onTimer;
    std::function<void(CADisplayLink*)> onLink;

    // The reference made by new is handed to the current pool. The retainCount checks therefore
    // read 1 for the pool, plus 1 for each timer, link or queued call that holds the object.
    static Recorder* make(const std::string& tag = "") {
        Recorder* r = lqAutorelease(new Recorder());
        r->tag = tag;
        return r;
    }
    void timerFired(NSTimer* t) {
        ++timerCalls;
        if (gLog) gLog->push_back("timer " + tag);
        if (onTimer) onTimer(t);
    }
    void linkFired(CADisplayLink* l) {
        // Stores the run loop's global refresh count, not a per-link count. Tests subtract a base
        // read before the link was added.
        linkRefreshes.push_back(NSRunLoop::mainRunLoop()->refreshCount());
        if (gLog) gLog->push_back("link " + tag);
        if (onLink) onLink(l);
    }
};

// Created autoreleased, so its "freed" line appears in gLog at the moment the pool holding it
// drains.
class Freed : public NSObject {
public:
    static Freed* make(const std::string& tag) {
        Freed* f = lqAutorelease(new Freed());
        f->tag_ = tag;
        return f;
    }

protected:
    // Protected, so an instance can't live on the stack or be deleted from outside. It ends only
    // through its reference count.
    ~Freed() override {
        if (gLog) gLog->push_back("freed " + tag_);
    }

private:
    std::string tag_;
};

// Both selectors name Recorder methods that take the firing object. kTimerSel is also reused for
// perform-on-main-thread calls, which pass nullptr.
const SEL kTimerSel = lq_selector(Recorder, timerFired);
const SEL kLinkSel = lq_selector(Recorder, linkFired);

class RunLoopTest : public ::testing::Test {
protected:
    // Tests point gLog at vectors local to their bodies, which are gone by now. Clearing it stops
    // later callbacks from writing into them.
    void TearDown() override { gLog = nullptr; }

    // Moves the virtual clock to the next 60 Hz refresh and runs it.
    void refresh(int count = 1) {
        // Each step goes to an absolute time, start + n/60, rather than adding 1/60 again and
        // again, so rounding does not pile up. For example, refresh 600 lands at start + 600/60.0
        // = start + 10.
        for (int i = 0; i < count; ++i) {
            ++refreshes_;
            clock.advanceTo(VirtualClock::kStartHostTime + refreshes_ / 60.0);
            rl->runOneRefresh();
        }
    }
    // Takes a relative step and leaves refreshes_ alone, so a later refresh() still aims at its
    // own n/60 grid.
    void advanceAndRun(NSTimeInterval seconds) {
        clock.advance(seconds);
        rl->runOneRefresh();
    }

    // Members are destroyed in reverse order, so the pool drains while this clock is still the
    // current one.
    VirtualClock clock;
    NSAutoreleasePool pool;
    // The main loop is shared by every test. Tests invalidate their repeating timers and links
    // before they end, so nothing fires into a later test.
    NSRunLoop* rl = NSRunLoop::mainRunLoop();
    int refreshes_ = 0;
};

TEST_F(RunLoopTest, OneShotTimerFiresOnceWhenDueThenLetsGoOfEverything) {
    Recorder* target = Recorder::make();
    Freed* info = Freed::make("info");
    // Scheduling retains the target, which is why its count goes from 1 to 2 just below.
    NSTimer* t = NSTimer::scheduledTimerWithTimeInterval(0.5, target, kTimerSel, info, false);
    NSObject* seenInfo = nullptr;
    target->onTimer = [&](NSTimer* fired) {
        EXPECT_EQ(fired, t);
        EXPECT_TRUE(fired->isValid());  // invalidated only after the callback
        seenInfo = fired->userInfo();
    };
    EXPECT_EQ(t->timeInterval(), 0);  // one-shot timers answer 0
    EXPECT_EQ(target->retainCount(), 2u);
    ASSERT_TRUE(rl->nextTimerFireDate().has_value());
    EXPECT_DOUBLE_EQ(*rl->nextTimerFireDate(), VirtualClock::kStartHostTime + 0.5);

    // At start + 0.25 the timer is not due. At start + 0.5 the clock equals the fire date exactly,
    // and that counts as due.
    advanceAndRun(0.25);
    EXPECT_EQ(target->timerCalls, 0);
    advanceAndRun(0.25);
    EXPECT_EQ(target->timerCalls, 1);
    EXPECT_EQ(seenInfo, info);
    EXPECT_FALSE(t->isValid());
    // Invalidation after the callback released the timer's hold, leaving only the pool's
    // reference.
    EXPECT_EQ(target->retainCount(), 1u);
    EXPECT_FALSE(rl->nextTimerFireDate().has_value());
    advanceAndRun(5);
    EXPECT_EQ(target->timerCalls, 1);
}

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerDueTimeAndSkipsMissedPeriods) {
    Recorder* target = Recorder::make();
    NSTimer* t = NSTimer::scheduledTimerWithTimeInterval(1.0, target, kTimerSel, nullptr, true);
    const NSTimeInterval start = VirtualClock::kStartHostTime;
    struct Step {
        NSTimeInterval advance;
        int calls;
        NSTimeInterval nextFire;
    };
    // Clock times are 0.5, 1, 1, 4.5 and 5 s after start. At 4.5 the missed dates 2, 3 and 4 bring
    // a single call. The next date is then the first grid point after now, which is 5, not 4.5 +
    // 1.
    const Step steps[] = {
        {0.5, 0, start + 1}, {0.5, 1, start + 2}, {0.0, 1, start + 2},  // the same time again: no second firing
        {3.5, 2, start + 5},  // came 3.5 periods late: one firing, back on the grid
        {0.5, 3, start + 6},
    };
    for (const Step& s : steps) {
        advanceAndRun(s.advance);
        EXPECT_EQ(target->timerCalls, s.calls) << "at " << clock.hostTime() - start;
        EXPECT_DOUBLE_EQ(t->fireDate(), s.nextFire) << "at " << clock.hostTime() - start;
    }
    EXPECT_EQ(t->timeInterval(), 1.0);
    t->invalidate();
    t->invalidate();  // twice is harmless
    // Two more periods go by after invalidation, and the count stays at three.
    advanceAndRun(2);
    EXPECT_EQ(target->timerCalls, 3);
}

TEST_F(RunLoopTest, TimerAtTheFrameIntervalFiresOnEveryRefresh) {
    // 1/60 s on a clock stepped to n/60 s: rounding must not push the timer to every other refresh.
    Recorder* target = Recorder::make();
    // 600 calls in 600 refreshes means no refresh is lost when the fire date and the clock differ
    // only by rounding.
    NSTimer* t = NSTimer::scheduledTimerWithTimeInterval(1.0 / 60, target, kTimerSel, nullptr, true);
    refresh(600);
    EXPECT_EQ(target->timerCalls, 600);
    t->invalidate();
}

TEST_F(RunLoopTest, CallbacksMayInvalidateAndAddTimers) {
    std::vector<std::string> log;
    gLog = &log;
    Recorder* a = Recorder::make("a");
    Recorder* b = Recorder::make("b");
    Recorder* late = Recorder::make("late");
    NSTimer* ta = NSTimer::scheduledTimerWithTimeInterval(1.0, a, kTimerSel, nullptr, true);
    NSTimer* tb = NSTimer::scheduledTimerWithTimeInterval(1.0, b, kTimerSel, nullptr, true);
    Ref<NSTimer> added;  // made in a callback: autoreleased into that batch's pool
    a->onTimer = [&](NSTimer* self) {
        // On the first call it schedules a zero-interval one-shot for `late`. On the second it
        // invalidates both repeating timers.
        if (a->timerCalls == 1) {
            // Added during the pass: not run in it, even with a tiny interval.
            added = NSTimer::scheduledTimerWithTimeInterval(0, late, kTimerSel, nullptr, false);
        } else {
            self->invalidate();  // its own callback
            tb->invalidate();    // and one still waiting in the same pass
        }
    };
    // At start + 1, a runs before b, as logged. `added` is already due but was scheduled during
    // this pass, so it waits.
    advanceAndRun(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"timer a", "timer b"}));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->isValid());
    // At start + 2 the one-shot, due since start + 1, runs before a. a then invalidates itself and
    // b, so b does not run in this pass.
    advanceAndRun(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"timer a", "timer b", "timer late", "timer a"}));
    EXPECT_FALSE(ta->isValid());
    EXPECT_FALSE(tb->isValid());
    EXPECT_FALSE(added->isValid());
    EXPECT_FALSE(rl->nextTimerFireDate().has_value());
}

TEST_F(RunLoopTest, ManualFireAndModes) {
    Recorder* target = Recorder::make();
    // These constructors do not schedule anything. Each timer runs only in the mode it is added to
    // just below.
    NSTimer* repeating = NSTimer::timerWithTimeInterval(1.0, target, kTimerSel, nullptr, true);
    NSTimer* custom = NSTimer::timerWithTimeInterval(1.0, target, kTimerSel, nullptr, false);
    NSTimer* common = NSTimer::timerWithTimeInterval(1.0, target, kTimerSel, nullptr, false);
    rl->addTimer(repeating, NSDefaultRunLoopMode);
    rl->addTimer(custom, "lqTestMode");
    rl->addTimer(common, NSRunLoopCommonModes);

    repeating->fire();  // calls now, keeps its schedule
    EXPECT_EQ(target->timerCalls, 1);
    EXPECT_TRUE(repeating->isValid());
    EXPECT_DOUBLE_EQ(repeating->fireDate(), VirtualClock::kStartHostTime + 1);

    // Moving the clock by 1 s makes all three timers due, but only the run mode decides which of
    // them fire.
    clock.advance(1.0);
    // The default mode runs the default and common timers, not the custom one.
    EXPECT_TRUE(rl->runMode(NSDefaultRunLoopMode, 0));
    // repeating and common fire, so the count goes from 1 to 3. The one-shot common timer is
    // invalidated.
    EXPECT_EQ(target->timerCalls, 3);
    EXPECT_FALSE(common->isValid());
    EXPECT_TRUE(custom->isValid());
    // Nothing left for the default mode: a zero time-out run answers that it handled nothing.
    EXPECT_FALSE(rl->runMode(NSDefaultRunLoopMode, lqHostTime()));
    // The custom mode picks up the timer the default mode skipped, and the count goes from 3 to 4.
    EXPECT_TRUE(rl->runMode("lqTestMode", 0));
    EXPECT_EQ(target->timerCalls, 4);
    EXPECT_FALSE(custom->isValid());
    repeating->invalidate();
    repeating->fire();  // invalid: nothing
    EXPECT_EQ(target->timerCalls, 4);
}

TEST_F(RunLoopTest, DisplayLinkFiresEveryNthRefreshAndFollowsIntervalChanges) {
    Recorder* target = Recorder::make();
    CADisplayLink* link = CADisplayLink::displayLinkWithTarget(target, kLinkSel);
    // Read before the link is added, so recorded refreshes can be turned into 1-based offsets.
    uint64_t base = rl->refreshCount();
    link->addToRunLoop(rl, NSDefaultRunLoopMode);
    NSTimeInterval stamp = 0;
    target->onLink = [&](CADisplayLink* l) {
        stamp = l->timestamp();
        if (target->linkRefreshes.size() == 2) l->setFrameInterval(3);  // from inside the callback
    };
    refresh(8);  // refreshes 1..8: fires at 1, 2, then every third: 5, 8
    std::vector<uint64_t> got;
    for (uint64_t r : target->linkRefreshes) got.push_back(r - base);
    EXPECT_EQ(got, (std::vector<uint64_t>{1, 2, 5, 8}));
    EXPECT_DOUBLE_EQ(stamp, clock.hostTime());
    // The duration is one 60 Hz period, the same step refresh() uses.
    EXPECT_DOUBLE_EQ(link->duration(), 1.0 / 60);

    link->setFrameInterval(0);  // taken as 1
    EXPECT_EQ(link->frameInterval(), 1);
    refresh();  // 9: a refresh after the last callback is enough now
    link->setPaused(true);
    refresh(2);  // 10, 11: skipped
    link->setPaused(false);
    // The last callback was at 9, so with interval 15 the next is at 24. The paused refreshes 10
    // and 11 still count toward the interval.
    link->setFrameInterval(15);  // as a paused director asks
    refresh(15);                 // 12..26: 11 refreshes since 9 is not yet 15 until refresh 24
    got.clear();
    for (uint64_t r : target->linkRefreshes) got.push_back(r - base);
    EXPECT_EQ(got, (std::vector<uint64_t>{1, 2, 5, 8, 9, 24}));
    link->invalidate();
}

TEST_F(RunLoopTest, DisplayLinkInvalidatedInItsCallbackStopsAndReleasesItsTarget) {
    std::vector<std::string> log;
    gLog = &log;
    Recorder* first = Recorder::make("first");
    Recorder* second = Recorder::make("second");
    Recorder* added = Recorder::make("added");
    CADisplayLink* l1 = CADisplayLink::displayLinkWithTarget(first, kLinkSel);
    CADisplayLink* l2 = CADisplayLink::displayLinkWithTarget(second, kLinkSel);
    l1->addToRunLoop(rl, NSDefaultRunLoopMode);
    // Added in the common modes, so it also runs when the default mode runs.
    l2->addToRunLoop(rl, NSRunLoopCommonModes);
    CADisplayLink* l3 = nullptr;
    first->onLink = [&](CADisplayLink* self) {
        self->invalidate();
        l3 = CADisplayLink::displayLinkWithTarget(added, kLinkSel);
        l3->addToRunLoop(rl, NSDefaultRunLoopMode);  // first called on the next refresh
    };
    // l1 is called, invalidates itself and adds l3, and l3 is not called in this refresh. l2 still
    // runs after l1 is gone.
    refresh();
    EXPECT_EQ(log, (std::vector<std::string>{"link first", "link second"}));
    EXPECT_EQ(first->retainCount(), 1u);  // the invalidated link let go of its target
    refresh();
    EXPECT_EQ(log, (std::vector<std::string>{"link first", "link second", "link second", "link added"}));
    // With its only mode removed, l2 stops. The third refresh calls only l3, so the log grows by
    // one, to 5.
    l2->removeFromRunLoop(rl, NSRunLoopCommonModes);
    refresh();
    EXPECT_EQ(log.back(), "link added");
    EXPECT_EQ(log.size(), 5u);
    l2->invalidate();
    l3->invalidate();
}

TEST_F(RunLoopTest, RefreshRunsQueueThenTimersThenLinksEachInItsOwnPool) {
    std::vector<std::string> log;
    gLog = &log;
    Recorder* target = Recorder::make("t");
    // One-shot due at the first refresh, so all three stages have work in that pass.
    NSTimer* t = NSTimer::scheduledTimerWithTimeInterval(1.0 / 60, target, kTimerSel, nullptr, false);
    CADisplayLink* link = CADisplayLink::displayLinkWithTarget(target, kLinkSel);
    link->addToRunLoop(rl, NSDefaultRunLoopMode);
    lqDispatchAsyncMain([] {
        gLog->push_back("queue");
        Freed::make("from queue");
    });
    target->onTimer = [](NSTimer*) { Freed::make("from timer"); };
    target->onLink = [](CADisplayLink*) {
        Freed::make("from link");
        lqDispatchAsyncMain([] { gLog->push_back("posted by the link"); });
    };
    // Each stage's Freed line comes before the next stage starts. So each stage drains its own
    // pool: queue, then timers, then links.
    refresh();
    EXPECT_EQ(log, (std::vector<std::string>{"queue", "freed from queue", "timer t", "freed from timer", "link t",
                                             "freed from link"}));
    log.clear();
    target->onLink = nullptr;
    refresh();
    // Work posted by the link callback runs in the next refresh's queue stage, before that
    // refresh's link call.
    EXPECT_EQ(log, (std::vector<std::string>{"posted by the link", "link t"}));
    EXPECT_FALSE(t->isValid());
    link->invalidate();
}

TEST_F(RunLoopTest, MainQueueWorkFromAnotherThreadRunsOnTheMainThread) {
    std::atomic<int> ran{0};
    std::atomic<bool> onMain{false};
    std::atomic<bool> syncReturned{false};
    int syncValue = 0;
    std::thread poster([&] {
        lqDispatchAsyncMain([&] {
            onMain = NSThread::isMainThread();
            ++ran;
        });
        // Waits until the main thread has run it, so the write is visible after.
        lqDispatchSyncMain([&] {
            syncValue = 42;
            ++ran;
        });
        syncReturned = true;
    });
    // Each run waits (in real time) for work to arrive, so this does not spin.
    while (!syncReturned) rl->runMode(NSDefaultRunLoopMode, lqHostTime() + 1.0);
    poster.join();
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(syncValue, 42);
    // Both blocks have run and nothing is left in the main queue.
    EXPECT_EQ(lqMainQueuePending(), 0u);
}

TEST_F(RunLoopTest, RunsFromAnotherThreadAreRefusedAndLeaveTheWorkForItsOwnThread) {
    LogCapture logs;
    Recorder* target = Recorder::make();
    NSTimer* t = NSTimer::scheduledTimerWithTimeInterval(1.0 / 60, target, kTimerSel, nullptr, true);
    CADisplayLink* link = CADisplayLink::displayLinkWithTarget(target, kLinkSel);
    link->addToRunLoop(rl, NSDefaultRunLoopMode);
    bool queuedRan = false;
    lqDispatchAsyncMain([&] { queuedRan = true; });
    clock.advanceTo(VirtualClock::kStartHostTime + 1.0 / 60);  // the timer is due

    // Both start as true, so a false result shows the calls really answered.
    bool refreshed = true, ran = true;
    std::thread other([&] {
        refreshed = rl->runOneRefresh();
        ran = rl->runMode(NSDefaultRunLoopMode, lqHostTime() + 1.0);
        // This call returns nothing. Its refusal shows up only in the log count below, the third
        // one.
        rl->runUntilDate(lqHostTime() + 1.0);
    });
    other.join();
    EXPECT_FALSE(refreshed);
    EXPECT_FALSE(ran);
    EXPECT_EQ(target->timerCalls, 0);
    EXPECT_TRUE(target->linkRefreshes.empty());
    EXPECT_FALSE(queuedRan);
    // One refusal message each for runOneRefresh, runMode and runUntilDate.
    EXPECT_EQ(logs.count("not the run loop's thread"), 3u);

    // The main thread finds everything still waiting.
    EXPECT_TRUE(rl->runOneRefresh());
    EXPECT_EQ(target->timerCalls, 1);
    EXPECT_EQ(target->linkRefreshes.size(), 1u);
    EXPECT_TRUE(queuedRan);

    // And the other way round: a worker's loop is not the main thread's to run.
    Ref<NSRunLoop> workerLoop;
    // currentRunLoop on a worker gives that worker its own loop. The Ref keeps the loop after the
    // thread has ended.
    std::thread worker([&] { workerLoop = NSRunLoop::currentRunLoop(); });
    worker.join();
    // The main thread asking to run the worker's loop is refused, which gives the fourth logged
    // refusal.
    EXPECT_FALSE(workerLoop->runMode(NSDefaultRunLoopMode, lqHostTime()));
    EXPECT_EQ(logs.count("not the run loop's thread"), 4u);
    t->invalidate();
    link->invalidate();
}

TEST_F(RunLoopTest, SyncWorkRunsInlineOnMainAndRethrowsInTheCaller) {
    bool ran = false;
    lqDispatchSyncMain([&] { ran = true; });  // already on the main thread
    EXPECT_TRUE(ran);

    std::atomic<bool> caught{false};
    std::atomic<bool> finished{false};
    std::thread caller([&] {
        try {
            // The exception is thrown on the main thread while the loop runs the block. The test
            // expects it to be thrown again here, in the waiting caller.
            lqDispatchSyncMain([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        finished = true;
    });
    while (!finished) rl->runMode(NSDefaultRunLoopMode, lqHostTime() + 1.0);
    caller.join();
    EXPECT_TRUE(caught);
}

TEST_F(RunLoopTest, PerformOnMainThreadKeepsTargetAliveUntilItRuns) {
    Recorder* target = Recorder::make();
    lqPerformSelectorOnMainThread(target, kTimerSel, nullptr, false);  // queued even on main
    EXPECT_EQ(target->timerCalls, 0);
    // The queued call holds a reference to the target until it has run, so the count is 2 and then
    // 1.
    EXPECT_EQ(target->retainCount(), 2u);
    EXPECT_TRUE(rl->runMode(NSDefaultRunLoopMode, 0));
    EXPECT_EQ(target->timerCalls, 1);
    EXPECT_EQ(target->retainCount(), 1u);
    lqPerformSelectorOnMainThread(target, kTimerSel, nullptr, true);  // on main with wait: at once
    EXPECT_EQ(target->timerCalls, 2);
}

TEST_F(RunLoopTest, RunUntilDateUnderAVirtualClockStopsWhenIdle) {
    Recorder* target = Recorder::make();
    NSTimer* t = NSTimer::scheduledTimerWithTimeInterval(10, target, kTimerSel, nullptr, true);
    // The clock will not move by itself: this must return rather than wait ten seconds forever.
    rl->runUntilDate(lqHostTime() + 0.01);
    // The run returned without the clock reaching the 10 s fire date.
    EXPECT_EQ(target->timerCalls, 0);
    t->invalidate();
}

TEST(VirtualClockTest, DrivesBothClocksDeterministicallyAndRestoresTheRealOne) {
    struct timeval real;
    ASSERT_EQ(lqGetTimeOfDay(&real), 0);
    {
        VirtualClock clock;
        EXPECT_EQ(VirtualClock::current(), &clock);
        struct timeval tv;
        ASSERT_EQ(lqGetTimeOfDay(&tv), 0);
        // Time of day starts at kEpoch with no microseconds, and host time starts at
        // kStartHostTime.
        EXPECT_EQ(tv.tv_sec, VirtualClock::kEpoch);
        EXPECT_EQ(tv.tv_usec, 0);
        EXPECT_DOUBLE_EQ(lqHostTime(), VirtualClock::kStartHostTime);

        clock.advance(1.5);
        clock.advance(-3);  // host time never goes back
        ASSERT_EQ(lqGetTimeOfDay(&tv), 0);
        // Advancing 1.5 s gives kEpoch + 1 s plus 500000 µs, and the -3 step changed neither
        // clock.
        EXPECT_EQ(tv.tv_sec, VirtualClock::kEpoch + 1);
        EXPECT_EQ(tv.tv_usec, 500000);
        EXPECT_DOUBLE_EQ(lqHostTime(), VirtualClock::kStartHostTime + 1.5);

        clock.shiftTimeOfDay(-2.25);  // the user sets the clock back: host time is unaffected
        ASSERT_EQ(lqGetTimeOfDay(&tv), 0);
        // kEpoch + 1.5 - 2.25 = kEpoch - 0.75, which is stored as kEpoch - 1 s plus 250000 µs,
        // keeping tv_usec non-negative.
        EXPECT_EQ(tv.tv_sec, VirtualClock::kEpoch - 1);
        EXPECT_EQ(tv.tv_usec, 250000);
        EXPECT_DOUBLE_EQ(lqHostTime(), VirtualClock::kStartHostTime + 1.5);

        clock.advanceTo(VirtualClock::kStartHostTime + 1.0);  // earlier: ignored
        EXPECT_DOUBLE_EQ(lqHostTime(), VirtualClock::kStartHostTime + 1.5);
    }
    // Destroying the clock removes it, and time comes from the real source again.
    EXPECT_EQ(VirtualClock::current(), nullptr);
    struct timeval after;
    ASSERT_EQ(lqGetTimeOfDay(&after), 0);
    EXPECT_GE(after.tv_sec, real.tv_sec);
}

TEST(VirtualClockTest, AFailingSourceReportsFailureAndLeavesTheValue) {
    // The source writes part of the struct and then fails.
    lqSetTimeOfDaySource([](struct timeval* tv) {
        tv->tv_sec = 99;  // half-written before failing
        return -1;
    });
    struct timeval tv = {7, 8};
    EXPECT_EQ(lqGetTimeOfDay(&tv), -1);
    // The partial write does not reach the caller's struct.
    EXPECT_EQ(tv.tv_sec, 7);
    EXPECT_EQ(tv.tv_usec, 8);
    // A null source restores the default, which succeeds again.
    lqSetTimeOfDaySource(nullptr);
    EXPECT_EQ(lqGetTimeOfDay(&tv), 0);
    // A null destination is answered with -1.
    EXPECT_EQ(lqGetTimeOfDay(nullptr), -1);
}

}  // namespace
