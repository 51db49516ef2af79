// Lets the game network's requests finish and their results reach the main
// thread, for tests that run the main run loop by hand.
#pragma once

#include "host/foundation/NSDate.h"
#include "host/foundation/NSRunLoop.h"
#include "host/gamekit/lqGameKit.h"

// Waits for the request thread, then runs what it queued on the main queue,
// until neither has anything left.
inline void settleGameNetwork() {
    for (int round = 0; round < 100; ++round) {
        lqGameKitWaitUntilIdle();
        if (lqMainQueuePending() == 0) return;
        NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, lqHostTime());
    }
}
