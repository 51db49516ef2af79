// The four frame sources. The shared director is made once per process, so
// these use directors of their own; they tick the shared scheduler all the same.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "engine/core/CCDirector.h"
#include "engine/core/CCNode.h"
#include "engine/core/CCScheduler.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSRunLoop.h"
#include "host/quartz/CADisplayLink.h"
#include "host/uikit/UIDevice.h"
#include "support/log_capture.h"

namespace {

class Ticker : public NSObject {
public:
    int ticks = 0;
    void update(ccTime) { ++ticks; }
};

template <class D>
Ref<D> makeDirector() {
    Ref<D> d = Ref<D>::adopt(new D());
    EXPECT_TRUE(d->init());
    return d;
}

class LoopTest : public ::testing::Test {
public:
    void refresh(int n) {
        for (int i = 0; i < n; ++i) {
            ++refreshes;
            clock.advanceTo(VirtualClock::kStartHostTime + refreshes / 60.0);
            NSRunLoop::mainRunLoop()->runOneRefresh();
        }
    }

protected:
    void SetUp() override {
        ticker = Ref<Ticker>::adopt(new Ticker());
        CCScheduler::sharedScheduler()->scheduleUpdateForTarget(ticker.get(), 0, false);
    }
    void TearDown() override { CCScheduler::sharedScheduler()->unscheduleAllSelectorsForTarget(ticker.get()); }
    NSAutoreleasePool pool;
    VirtualClock clock;
    Ref<Ticker> ticker;
    int refreshes = 0;
};

TEST_F(LoopTest, TimerDirectorDrawsOnItsIntervalAndSlowsWhenPaused) {
    Ref<CCDirectorTimer> d = makeDirector<CCDirectorTimer>();
    d->startAnimation();
    refresh(60);
    EXPECT_EQ(ticker->ticks, 60);
    d->pause();
    EXPECT_DOUBLE_EQ(d->animationInterval(), 0.25);
    refresh(60);
    EXPECT_EQ(ticker->ticks, 60);  // drawn four times, never ticked
    d->resume();
    refresh(30);
    EXPECT_EQ(ticker->ticks, 90);
    d->stopAnimation();
    refresh(10);
    EXPECT_EQ(ticker->ticks, 90);
}

TEST_F(LoopTest, DisplayLinkDirectorFollowsTheRefreshAndEveryFifteenthWhenPaused) {
    Ref<CCDirectorDisplayLink> d = makeDirector<CCDirectorDisplayLink>();
    d->startAnimation();
    ASSERT_NE(d->displayLink(), nullptr);
    EXPECT_EQ(d->displayLink()->frameInterval(), 1);
    refresh(30);
    EXPECT_EQ(ticker->ticks, 30);
    d->pause();
    EXPECT_EQ(d->displayLink()->frameInterval(), 15);
    d->setAnimationInterval(1.0 / 30);  // whole refreshes per frame: 2
    EXPECT_EQ(d->displayLink()->frameInterval(), 2);
    d->stopAnimation();
    EXPECT_EQ(d->displayLink(), nullptr);
}

// Counts drawn frames and runs a hook inside one; a node, since making a scene
// would make the shared director.
struct FrameCounter : CCNode {
    int visits = 0;
    std::function<void()> onVisit;
    void visit() override {
        ++visits;
        if (auto f = std::exchange(onVisit, nullptr)) f();
    }
};

template <class D>
void expectOneFrameSource(LoopTest& t) {
    Ref<D> d = makeDirector<D>();
    FrameCounter* frames = CCNode::node<FrameCounter>();
    d->setNotificationNode(frames);
    LogCapture logs;

    d->startAnimation();
    d->startAnimation();  // the running source carries on
    EXPECT_EQ(logs.count("already running"), 1u);
    t.refresh(10);
    EXPECT_EQ(frames->visits, 10);
    d->pause();
    d->startAnimation();  // paused is still running
    EXPECT_EQ(logs.count("already running"), 2u);
    d->resume();
    t.refresh(10);
    EXPECT_EQ(frames->visits, 20);
    d->stopAnimation();
    t.refresh(5);
    EXPECT_EQ(frames->visits, 20);  // nothing left drawing

    // An end inside a frame stops the source at once; starts asked after it in
    // the same frame make one source again, a second one being a double start.
    d->startAnimation();
    t.refresh(1);
    frames->onVisit = [&] {
        d->end();
        d->startAnimation();
        d->startAnimation();
    };
    t.refresh(1);
    EXPECT_EQ(frames->visits, 22);
    EXPECT_EQ(logs.count("already running"), 3u);
    t.refresh(10);
    EXPECT_EQ(frames->visits, 32);

    // Only the caller's own starts count after the end: restarting the source
    // at a new interval is none, and a stop takes a start back.
    frames->onVisit = [&] {
        d->end();
        d->pause();
        d->resume();
    };
    t.refresh(11);
    EXPECT_EQ(frames->visits, 33);
    d->startAnimation();
    frames->onVisit = [&] {
        d->end();
        d->startAnimation();
        d->stopAnimation();
    };
    t.refresh(11);
    EXPECT_EQ(frames->visits, 34);
    d->drawScene();  // a frame drawn by hand starts nothing
    EXPECT_EQ(frames->visits, 35);
    t.refresh(10);
    EXPECT_EQ(frames->visits, 35);
    EXPECT_EQ(logs.count("already running"), 3u);
}

TEST_F(LoopTest, OneFrameSourceWhateverTheOrderOfStartsStopsAndEnds) {
    {
        SCOPED_TRACE("timer");
        expectOneFrameSource<CCDirectorTimer>(*this);
    }
    {
        SCOPED_TRACE("display link");
        expectOneFrameSource<CCDirectorDisplayLink>(*this);
    }
}

TEST_F(LoopTest, ThreadedDirectorRunsOneLoopThreadAndStopJoinsIt) {
    Ref<CCDirectorFastThreaded> d = makeDirector<CCDirectorFastThreaded>();
    d->startAnimation();
    d->startAnimation();  // no second thread
    EXPECT_TRUE(d->hasLoopThread());
    // Frames are asked of the main thread; serve a few.
    for (int i = 0; i < 2000 && ticker->ticks < 5; ++i)
        NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, lqHostTime() + 0.01);
    EXPECT_GE(ticker->ticks, 5);
    d->stopAnimation();  // joins without the main thread having to serve anything
    EXPECT_FALSE(d->hasLoopThread());
    EXPECT_FALSE(d->isRunning());
    int ticks = ticker->ticks;
    for (int i = 0; i < 5; ++i) NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, lqHostTime());
    EXPECT_LE(ticker->ticks, ticks + 1);  // at most the frame already posted
    d->setAnimationInterval(0.5);         // logs and changes nothing
    EXPECT_DOUBLE_EQ(d->animationInterval(), 1.0 / 60);
}

TEST_F(LoopTest, ThreadedDirectorPausedAndResumedOnTheMainThreadWhileItsLoopRuns) {
    // The loop thread reads the paused flag after every frame while the main
    // thread sets it between frames (a thread checker flags any unsynchronised
    // access here).
    // Counts drawn frames; a node, since making a scene would make the shared director.
    struct Counter : CCNode {
        int visits = 0;
        void visit() override { ++visits; }
    };
    Ref<CCDirectorFastThreaded> d = makeDirector<CCDirectorFastThreaded>();
    Counter* counter = CCNode::node<Counter>();
    d->setNotificationNode(counter);
    d->startAnimation();
    auto serveUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, lqHostTime() + 0.01);
        return done();
    };
    ASSERT_TRUE(serveUntil([&] { return counter->visits >= 2; }));

    d->pause();
    int ticks = ticker->ticks;
    int visits = counter->visits;
    EXPECT_TRUE(serveUntil([&] { return counter->visits >= visits + 2; }));  // drawn, not ticked
    EXPECT_EQ(ticker->ticks, ticks);

    d->resume();
    EXPECT_TRUE(serveUntil([&] { return ticker->ticks >= ticks + 2; }));
    d->stopAnimation();
}

TEST_F(LoopTest, FastDirectorDrainsTheRunLoopBetweenFramesUntilStopped) {
    Ref<CCDirectorFast> d = makeDirector<CCDirectorFast>();
    d->startAnimation();
    // The loop is queued on the main thread; it stops itself from a tick.
    struct Stopper : NSObject {
        CCDirectorFast* d = nullptr;
        int n = 0;
        void update(ccTime) {
            if (++n == 10) d->stopAnimation();
        }
    };
    Ref<Stopper> stopper = Ref<Stopper>::adopt(new Stopper());
    stopper->d = d;
    CCScheduler::sharedScheduler()->scheduleUpdateForTarget(stopper.get(), 0, false);
    NSRunLoop::mainRunLoop()->runOneRefresh();  // runs the queued loop to its end
    EXPECT_EQ(stopper->n, 10);
    EXPECT_FALSE(d->isRunning());
    CCScheduler::sharedScheduler()->unscheduleAllSelectorsForTarget(stopper.get());
}

TEST(DirectorType, DisplayLinkNeedsSystemThreePointOne) {
    lqSetSystemVersion("3.0");
    EXPECT_FALSE(CCDirector::setDirectorType(kCCDirectorLoopDisplayLink));
    lqSetSystemVersion("4.3");
}

}  // namespace
