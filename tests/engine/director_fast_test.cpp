// The fast director's own loop, stopped and started from inside its frames:
// one loop runs whatever is asked, so the frames it draws sit at one depth of
// the stack. The depth is read from the frame address of the tick's callback,
// which is the same for every frame of one loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>

#include "engine/core/CCDirector.h"
#include "engine/core/CCScheduler.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSRunLoop.h"

namespace {

// Calls its hook each tick, noting where on the stack the tick ran.
class FrameProbe : public NSObject {
public:
    int ticks = 0;
    std::set<uintptr_t> depths;
    std::function<void(int)> hook;

    __attribute__((noinline)) void update(ccTime) {
        depths.insert(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
        ++ticks;
        if (hook) hook(ticks);
    }
};

class FastDirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = Ref<CCDirectorFast>::adopt(new CCDirectorFast());
        ASSERT_TRUE(d->init());
        probe = Ref<FrameProbe>::adopt(new FrameProbe());
        CCScheduler::sharedScheduler()->scheduleUpdateForTarget(probe.get(), 0, false);
    }
    void TearDown() override {
        d->stopAnimation();
        NSRunLoop::mainRunLoop()->runOneRefresh();
        CCScheduler::sharedScheduler()->unscheduleAllSelectorsForTarget(probe.get());
    }

    NSAutoreleasePool pool;
    VirtualClock clock;
    Ref<CCDirectorFast> d;
    Ref<FrameProbe> probe;
};

TEST_F(FastDirectorTest, StoppedAndStartedFromItsOwnFramesItKeepsOneLoop) {
    struct Case {
        const char* name;
        bool stopFirst;
    };
    for (Case c : {Case{"a stop, then a start", true}, Case{"a start alone", false}}) {
        SCOPED_TRACE(c.name);
        probe->ticks = 0;
        probe->depths.clear();
        probe->hook = [&](int tick) {
            if (tick == 50) {
                d->stopAnimation();
                return;
            }
            if (c.stopFirst) d->stopAnimation();
            d->startAnimation();
            EXPECT_TRUE(d->isRunning());
        };
        d->startAnimation();
        // Runs the queued loop until the stop of the 50th frame ends it.
        NSRunLoop::mainRunLoop()->runOneRefresh();
        EXPECT_EQ(probe->ticks, 50);
        EXPECT_FALSE(d->isRunning());
        EXPECT_EQ(probe->depths.size(), 1u) << "loops nested";
        EXPECT_EQ(lqMainQueuePending(), 0u);
        probe->hook = nullptr;
    }
}

TEST_F(FastDirectorTest, StartedAgainAfterItsLoopEndedItRunsANewLoop) {
    // Stopped from a frame, started between runs of the main queue: each
    // start after the loop ended makes one loop, at the same depth.
    for (int run = 0; run < 3; ++run) {
        int stopAt = probe->ticks + 5;
        probe->hook = [&](int tick) {
            if (tick == stopAt) d->stopAnimation();
        };
        d->startAnimation();
        NSRunLoop::mainRunLoop()->runOneRefresh();
        EXPECT_EQ(probe->ticks, stopAt);
        EXPECT_FALSE(d->isRunning());
    }
    EXPECT_EQ(probe->depths.size(), 1u);
    EXPECT_EQ(lqMainQueuePending(), 0u);
}

}  // namespace
