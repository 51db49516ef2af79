/*
 * Routes both clock reads through replaceable sources held by shared pointers. A read takes the
 * mutex only to copy the pointer and then calls the source unlocked, so a source can be replaced
 * while another thread is still running the old one. VirtualClock installs lambdas over its own
 * atomics and registers itself as current. Its destructor clears the sources only if it is still
 * the registered clock.
 */
#include "host/foundation/NSDate.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// Sources are called outside the lock (a source may read the other clock).
using TimeOfDaySource = std::function<int(struct timeval*)>;
using HostTimeSource = std::function<NSTimeInterval()>;
std::mutex gSourceMutex;
std::shared_ptr<const TimeOfDaySource> gTimeOfDaySource;  // null: the real clock
std::shared_ptr<const HostTimeSource> gHostTimeSource;

template <class F>
std::shared_ptr<const F> load(const std::shared_ptr<const F>& slot) {
    std::lock_guard<std::mutex> lock(gSourceMutex);
    return slot;
}
std::atomic<VirtualClock*> gVirtualClock{nullptr};

}  // namespace

int lqGetTimeOfDay(struct timeval* tv) {
    if (!tv) return -1;
    if (auto source = load(gTimeOfDaySource)) {
        // Work on a copy so a source that fails cannot leave half a value behind.
        struct timeval t = *tv;
        if ((*source)(&t) != 0) return -1;
        *tv = t;
        return 0;
    }
    return gettimeofday(tv, nullptr) == 0 ? 0 : -1;
}

void lqSetTimeOfDaySource(std::function<int(struct timeval*)> source) {
    // An empty function becomes a null slot, so reads fall back to the real clock.
    auto next = source ? std::make_shared<const TimeOfDaySource>(std::move(source)) : nullptr;
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gTimeOfDaySource = std::move(next);
}

NSTimeInterval lqHostTime() {
    if (auto source = load(gHostTimeSource)) return (*source)();
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<NSTimeInterval>(now).count();
}

void lqSetHostTimeSource(std::function<NSTimeInterval()> source) {
    auto next = source ? std::make_shared<const HostTimeSource>(std::move(source)) : nullptr;
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gHostTimeSource = std::move(next);
}

VirtualClock::VirtualClock() {
    // The lambdas capture this, so reads reaching them rely on this clock still existing. The
    // destructor removes them while this clock is still current.
    lqSetTimeOfDaySource([this](struct timeval* tv) {
        *tv = timeOfDay();
        return 0;
    });
    lqSetHostTimeSource([this] { return hostTime(); });
    gVirtualClock.store(this);
}

VirtualClock::~VirtualClock() {
    VirtualClock* self = this;
    // Succeeds only if this is still the installed clock, so a newer clock's sources stay in
    // place.
    if (gVirtualClock.compare_exchange_strong(self, nullptr)) {
        lqSetTimeOfDaySource(nullptr);
        lqSetHostTimeSource(nullptr);
    }
}

VirtualClock* VirtualClock::current() { return gVirtualClock.load(); }

void VirtualClock::advance(NSTimeInterval seconds) {
    // Written this way so that NaN is ignored as well as zero and negative steps.
    if (!(seconds > 0)) return;
    NSTimeInterval cur = hostTime_.load();
    // On failure compare_exchange_weak reloads cur, so concurrent advances add up instead of one
    // overwriting another.
    while (!hostTime_.compare_exchange_weak(cur, cur + seconds)) {}
}

void VirtualClock::advanceTo(NSTimeInterval hostTime) {
    NSTimeInterval cur = hostTime_.load();
    // Stops once hostTime is not later than the current value, including when another thread has
    // already moved past it.
    while (hostTime > cur && !hostTime_.compare_exchange_weak(cur, hostTime)) {}
}

void VirtualClock::shiftTimeOfDay(NSTimeInterval seconds) { wallOffsetUs_.fetch_add(std::llround(seconds * 1e6)); }

struct timeval VirtualClock::timeOfDay() const {
    // For example, host time 1001.5 gives elapsedUs 1500000.
    int64_t elapsedUs = std::llround((hostTime_.load() - kStartHostTime) * 1e6);
    int64_t us = kEpoch * 1000000 + elapsedUs + wallOffsetUs_.load();
    int64_t sec = us / 1000000, rem = us % 1000000;
    // % can be negative after a backward shift. For us = -1500000 this gives sec -1 and rem
    // -500000, which becomes sec -2 and rem 500000.
    if (rem < 0) {
        rem += 1000000;
        --sec;
    }
    struct timeval tv;
    tv.tv_sec = static_cast<time_t>(sec);
    tv.tv_usec = static_cast<suseconds_t>(rem);
    return tv;
}
