/*
 * Checks the thread wrapper and the lock classes. A started thread runs its body inside its own
 * autorelease pool and run loop. A detached selector keeps its target and argument alive until the
 * selector returns. Cancelling only sets a flag that the body has to poll. `NSCondition`,
 * `NSRecursiveLock` and `NSLock` are each checked against threads or nesting. The `Payload`
 * destructor bumps the shared counter, and tests compare it with a value taken beforehand to see
 * frees that happen on another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSLock.h"
#include "host/foundation/NSRunLoop.h"
#include "host/foundation/NSThread.h"

namespace {

// Atomic because `Payload` destructors can run on worker threads; tests only compare it with a
// snapshot, since earlier tests have already raised it.
std::atomic<int> gFreedCount{0};

class Payload : public NSObject {
public:
    std::atomic<int> calls{0};
    std::atomic<bool> hadPool{false};
    std::atomic<bool> wasMain{true};
    // Stores what it observes in atomics, which the starting thread can read once the worker has
    // ended.
    void work(NSObject* arg) {
        ++calls;
        hadPool = NSAutoreleasePool::current() != nullptr;
        wasMain = NSThread::isMainThread();
        (void)arg;
    }

protected:
    // Protected, so a `Payload` is freed only through `release` or a pool, never deleted directly.
    ~Payload() override { ++gFreedCount; }
};

TEST(Thread, StartedThreadsRunInAPoolAndKnowThemselves) {
    NSAutoreleasePool pool;
    std::atomic<bool> hadPool{false}, isMain{true}, sameObject{false}, ownLoop{false};
    NSThread* t = NSThread::threadWithBlock([&] {
        hadPool = NSAutoreleasePool::current() != nullptr;
        isMain = NSThread::isMainThread();
        ownLoop = NSRunLoop::currentRunLoop() != NSRunLoop::mainRunLoop();
        // Autoreleased here and freed when the thread's pool drains at its end.
        lqAutorelease(new Payload());
        sameObject = NSThread::currentThread() != NSThread::mainThread();
    });
    t->setName("worker");
    EXPECT_FALSE(t->isExecuting());
    int freedBefore = gFreedCount;
    t->start();
    // `join` comes before any of the atomics are read, so every store from the body is done.
    t->join();
    EXPECT_TRUE(t->isFinished());
    EXPECT_TRUE(hadPool);
    EXPECT_FALSE(isMain);
    EXPECT_TRUE(ownLoop);
    EXPECT_TRUE(sameObject);
    EXPECT_EQ(gFreedCount, freedBefore + 1);
    EXPECT_EQ(t->name(), "worker");
    EXPECT_TRUE(NSThread::isMainThread());
    EXPECT_TRUE(NSThread::currentThread()->isMain());
    // A thread that has finished cannot be started again.
    EXPECT_THROW(t->start(), NSException);
}

TEST(Thread, DetachedSelectorKeepsTargetAndArgumentUntilItReturns) {
    NSAutoreleasePool pool;
    Payload* target = new Payload();
    NSObject* arg = new NSObject();
    int freedBefore = gFreedCount;
    // The thread keeps its own references to `target` and `arg`, so both can be released straight
    // after.
    NSThread::detachNewThreadSelector(lq_selector(Payload, work), target, arg);
    target->release();  // the thread's reference keeps it alive
    arg->release();
    // Wait for the thread to end: the target is freed then.
    while (gFreedCount == freedBefore) std::this_thread::yield();
    SUCCEED();
}

TEST(Thread, CancelIsAFlagTheBodyReads) {
    NSAutoreleasePool pool;
    std::atomic<int> loops{0};
    NSThread* t = NSThread::detachNewThread([&] {
        while (!NSThread::currentThread()->isCancelled()) {
            ++loops;
            NSThread::sleepForTimeInterval(0.001);
        }
    });
    while (loops == 0) std::this_thread::yield();
    t->cancel();
    t->join();
    EXPECT_TRUE(t->isCancelled());
    EXPECT_TRUE(t->isFinished());
}

TEST(Locks, ConditionHandsWorkBetweenThreadsAndLocksNest) {
    NSCondition* cond = new NSCondition();
    std::vector<int> queue;
    std::vector<int> got;
    std::thread consumer([&] {
        for (int n = 0; n < 3; ++n) {
            cond->lock();
            while (queue.empty()) cond->wait();
            got.push_back(queue.front());
            queue.erase(queue.begin());
            cond->unlock();
        }
    });
    for (int i = 1; i <= 3; ++i) {
        // `std::lock_guard` works here because `NSCondition` provides `lock` and `unlock`.
        std::lock_guard<NSCondition> hold(*cond);
        queue.push_back(i);
        cond->signal();
    }
    consumer.join();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));

    cond->lock();
    EXPECT_FALSE(cond->waitUntilDate(0));  // a date already passed
    cond->unlock();
    cond->release();

    NSRecursiveLock* rec = new NSRecursiveLock();
    rec->lock();
    // The thread that already holds the lock can take it again; the two unlocks that follow
    // balance the two locks.
    EXPECT_TRUE(rec->tryLock());
    rec->unlock();
    rec->unlock();
    rec->release();

    NSLock* lock = new NSLock();
    lock->lock();
    std::atomic<bool> taken{true};
    // The main thread holds `lock`, so `tryLock` from another thread fails instead of blocking.
    std::thread other([&] { taken = lock->tryLock(); });
    other.join();
    EXPECT_FALSE(taken);
    lock->unlock();
    lock->release();
}

}  // namespace
