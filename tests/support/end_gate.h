// Holds an object's end open where a list that does not own the object still
// lists it: after its last release, before its base's destructor takes the
// list's lock to leave it. A test lets the last reference go on another
// thread, walks the list on its own while that end waits, then lets it go on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/foundation/NSObject.h"

class EndGate {
public:
    // First thing in the held object's destructor. The first end waits until
    // the gate opens; a second one (the object freed twice: the fault looked
    // for) is counted and goes through, so that a failing test ends rather
    // than waiting on itself.
    void ending() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (++ends_ > 1) return;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    int ends() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ends_;
    }

    // Lets `last`, the object's only reference, go on a thread of its own and
    // runs `during` here while its end waits at the gate; answers once the end
    // is over. False, with `during` not run, when no end came: `last` was not
    // the only reference.
    template <class T, class During>
    bool endElsewhereDuring(Ref<T> last, During&& during) {
        std::thread elsewhere([r = std::move(last)]() mutable { r = nullptr; });
        bool ended;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ended = changed_.wait_for(lock, std::chrono::seconds(30), [&] { return ends_ > 0; });
        }
        if (ended) std::forward<During>(during)();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
        elsewhere.join();
        return ended;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int ends_ = 0;
    bool open_ = false;
};

// An object of class T whose end waits at a gate before T's own end runs.
template <class T>
class EndHeld : public T {
public:
    EndGate* gate = nullptr;

protected:
    ~EndHeld() override { gate->ending(); }
};

// An object of class T that counts the ends of its kind, and takes no longer
// to go than a plain T.
template <class T>
class EndCounted : public T {
public:
    static inline std::atomic<int> ends{0};

protected:
    ~EndCounted() override { ++ends; }
};

// Lets `batch`, the only references to its objects, go on a thread of its own
// while `walk` runs here again and again, with no end held open; answers once
// that thread is done and the last walk has returned.
template <class T, class Walk>
void letGoElsewhereWhile(std::vector<Ref<T>> batch, Walk&& walk) {
    std::atomic<bool> done{false};
    std::thread elsewhere([&done, b = std::move(batch)]() mutable {
        b.clear();
        done = true;
    });
    while (!done) walk();
    elsewhere.join();
}
