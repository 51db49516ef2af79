/*
 * Runs operations and serial queues. The first addOperation on an idle queue retains the queue and
 * starts a thread that pops and starts operations until the deque is empty, then releases it.
 * Ended threads are joined by later addOperation calls or by lqJoinAllQueueThreads, and a
 * process-wide hold, checked before each operation, lets tests pause every queue.
 */
#include "host/foundation/NSOperation.h"

#include <memory>
#include <thread>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSRunLoop.h"

namespace {

// done is shared with the thread and set as its last step, after the queue may already have been
// freed.
struct QueueThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

// Never destroyed: joinable threads must not meet a destructor at exit.
std::mutex& threadsMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}
std::vector<QueueThread>& queueThreads() {
    static std::vector<QueueThread>* v = new std::vector<QueueThread>();
    return *v;
}

// The hold of lqHoldQueues; never destroyed either.
struct Hold {
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
};
Hold& hold() {
    static Hold* h = new Hold();
    return *h;
}

void waitWhileHeld() {
    Hold& h = hold();
    std::unique_lock<std::mutex> lock(h.m);
    h.cv.wait(lock, [&] { return !h.held; });
}

}  // namespace

void NSOperation::start() {
    // exchange lets exactly one caller through, even when two threads start the same operation.
    if (started_.exchange(true)) return;
    executing_ = true;
    {
        NSAutoreleasePool pool;
        main();
    }
    {
        // finished_ is set under doneMutex_ so a waiter cannot check it and then miss the notify.
        std::lock_guard<std::mutex> lock(doneMutex_);
        executing_ = false;
        finished_ = true;
    }
    done_.notify_all();
}

void NSOperation::waitUntilFinished() {
    std::unique_lock<std::mutex> lock(doneMutex_);
    done_.wait(lock, [this] { return finished_.load(); });
}

void NSOperationQueue::addOperation(NSOperation* operation) {
    if (!operation) return;
    bool startThread = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.emplace_back(operation);
        ++unfinished_;
        if (!running_) running_ = startThread = true;
    }
    if (!startThread) return;

    retain();  // held by the queue's thread until it has drained
    std::lock_guard<std::mutex> lock(threadsMutex());
    auto& threads = queueThreads();
    // Threads of earlier queues that have ended are joined here, so the list stays short.
    for (size_t i = 0; i < threads.size();) {
        if (threads[i].done->load()) {
            threads[i].thread.join();
            threads.erase(threads.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads.push_back({std::thread([this, done] {
                           drain();
                           done->store(true);
                       }),
                       done});
}

void NSOperationQueue::drain() {
    {
        NSAutoreleasePool pool;
        for (;;) {
            Ref<NSOperation> op;
            {
                // running_ goes false under the same lock addOperation checks it with, so an
                // operation added now is either popped here or starts a new thread.
                std::lock_guard<std::mutex> lock(mutex_);
                if (pending_.empty()) {
                    running_ = false;
                    break;
                }
                op = std::move(pending_.front());
                pending_.pop_front();
            }
            // Checked after the pop, so a held operation still counts in operationCount.
            waitWhileHeld();
            op->start();
            // The queue's reference goes before unfinished_ drops, so a waiter woken below never
            // finds the operation still held by the queue.
            op = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                --unfinished_;
            }
            idle_.notify_all();
        }
        lqTearDownThreadRunLoop();
    }
    // Balances the retain in addOperation and may free the queue, so nothing after it touches
    // members.
    release();
}

NSUInteger NSOperationQueue::operationCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unfinished_;
}

void NSOperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return unfinished_ == 0; });
}

void NSOperationQueue::lqJoinAllQueueThreads() {
    std::vector<QueueThread> threads;
    {
        std::lock_guard<std::mutex> lock(threadsMutex());
        threads.swap(queueThreads());
    }
    for (QueueThread& t : threads) t.thread.join();
}

void NSOperationQueue::lqHoldQueues(bool held) {
    Hold& h = hold();
    {
        std::lock_guard<std::mutex> lock(h.m);
        h.held = held;
    }
    h.cv.notify_all();
}
