// Holds a thread at a point a test reaches into (a log line, an end handler)
// until the test lets it go: hold() there; waitReached() and letGo() here.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class HoldGate {
public:
    void hold() {
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    // False when nothing reached it within 30 s.
    bool waitReached() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return reached_; });
    }
    void letGo() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        reached_ = open_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};
