// Every operation queue held while this lives (the settings writer among
// them): work queued meanwhile stays queued, so a test sees what the calling
// thread did on its own. Let go, the work runs and the settings writes finish.
#pragma once

#include "host/foundation/NSOperation.h"
#include "host/foundation/lqSettingsFile.h"

class HeldQueues {
public:
    HeldQueues() { NSOperationQueue::lqHoldQueues(true); }
    ~HeldQueues() { release(); }
    HeldQueues(const HeldQueues&) = delete;
    HeldQueues& operator=(const HeldQueues&) = delete;

    void release() {
        NSOperationQueue::lqHoldQueues(false);
        lqSettingsWaitUntilWritten();
    }
};
