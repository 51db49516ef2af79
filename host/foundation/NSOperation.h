// Operations and operation queues.
//
// A queue runs its operations one at a time, in the order they were added, on
// a thread of its own (started when work arrives, ended when none is left). It
// keeps itself and each operation alive until that operation has run, so a
// caller may add work and let go of the queue at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

class NSOperation : public NSObject {
public:
    // The work; subclasses override it. The base does nothing.
    virtual void main() {}

    // Runs main on the calling thread, inside an autorelease pool. A second
    // start does nothing.
    void start();
    bool isExecuting() const { return executing_.load(); }
    bool isFinished() const { return finished_.load(); }
    // Waits until main has returned (not from main itself).
    void waitUntilFinished();

protected:
    ~NSOperation() override = default;

private:
    std::atomic<bool> started_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    std::mutex doneMutex_;
    std::condition_variable done_;
};

class NSOperationQueue : public NSObject {
public:
    // Retained until it has run. Null is ignored.
    void addOperation(NSOperation* operation);
    // Operations added and not yet finished.
    NSUInteger operationCount() const;
    // Waits until every operation added so far has run (not from the queue's thread).
    void waitUntilAllOperationsAreFinished();

    // Waits for the threads of every queue ever started to end: tests call it
    // before they finish so no queue thread outlives them.
    static void lqJoinAllQueueThreads();
    // While held, no queue starts its next operation; let go, they go on.
    // Tests hold them to have work queued stay queued for as long as they need.
    static void lqHoldQueues(bool hold);

protected:
    ~NSOperationQueue() override = default;

private:
    void drain();

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<Ref<NSOperation>> pending_;
    NSUInteger unfinished_ = 0;
    bool running_ = false;
};
