// Locks. Each is an object (shared by reference, as the platform's) and also
// a standard lockable, so std::lock_guard<NSLock> works.
#pragma once

#include <condition_variable>
#include <mutex>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

class NSLock : public NSObject {
public:
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool tryLock() { return m_.try_lock(); }

protected:
    ~NSLock() override = default;

private:
    std::mutex m_;
};

// Taken again by the thread holding it; released after as many unlocks.
class NSRecursiveLock : public NSObject {
public:
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool tryLock() { return m_.try_lock(); }

protected:
    ~NSRecursiveLock() override = default;

private:
    std::recursive_mutex m_;
};

// A lock with a condition: wait() and waitUntilDate() are called with the lock
// held, release it while waiting and hold it again when they return. Wake-ups
// may be spurious: wait in a loop on the predicate.
class NSCondition : public NSObject {
public:
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool tryLock() { return m_.try_lock(); }

    void wait() { cv_.wait(m_); }
    // Waits at most until the host time limitDate (in real time, whatever clock
    // is installed); false when that time passed.
    bool waitUntilDate(NSTimeInterval limitDate);
    void signal() { cv_.notify_one(); }
    void broadcast() { cv_.notify_all(); }

protected:
    ~NSCondition() override = default;

private:
    std::mutex m_;
    std::condition_variable_any cv_;
};
