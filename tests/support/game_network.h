// A game state of a test's own, and the game network's requests let finish
// with their results on the main thread, for tests that run the main run
// loop by hand.
#pragma once

#include <string>

#include "host/foundation/NSDate.h"
#include "host/foundation/NSRunLoop.h"
#include "host/foundation/NSUserDefaults.h"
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

// Settings kept in dir, read afresh, and the game network reset onto a store
// in memory: nothing carried over from an earlier test.
inline void useFreshGameState(const std::string& dir) {
    lqSetConfigDirectory(dir);
    NSUserDefaults::resetStandardUserDefaults();
    lqGameKitReset();
    lqGameKitUseMemoryStore();
}
