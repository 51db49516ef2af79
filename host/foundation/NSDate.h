// The two clocks the system reads: the time of day (frame timing, reseeding)
// and the monotonic host time (timers, display refreshes, media time). Both
// can be replaced, and a VirtualClock replaces both so runs are deterministic.
#pragma once

#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "host/foundation/NSFoundationTypes.h"

// gettimeofday's contract: 0 on success, -1 on failure (tv untouched then).
int lqGetTimeOfDay(struct timeval* tv);
// Null restores the real clock. Callable from any thread.
void lqSetTimeOfDaySource(std::function<int(struct timeval*)> source);

// Monotonic seconds since an arbitrary start; never goes backwards.
NSTimeInterval lqHostTime();
// Null restores the real clock.
void lqSetHostTimeSource(std::function<NSTimeInterval()> source);

// A clock that moves only when told. Making one installs it as the source of
// both clocks; destroying it restores the real ones (unless another clock was
// installed since). Host time starts at kStartHostTime and the time of day at
// kEpoch, so every run sees the same times. Reads are safe from any thread.
class VirtualClock {
public:
    static constexpr NSTimeInterval kStartHostTime = 1000.0;
    static constexpr int64_t kEpoch = 1293840000;  // 2011-01-01 00:00:00 UTC

    VirtualClock();
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // The installed clock, null while the real one runs.
    static VirtualClock* current();

    // Moves both clocks forward; negative steps are ignored (host time is monotonic).
    void advance(NSTimeInterval seconds);
    // Moves both clocks to the given host time, which hostTime() then answers
    // exactly; earlier times are ignored. Stepping with
    // advanceTo(kStartHostTime + n / 60.0) does not accumulate rounding.
    void advanceTo(NSTimeInterval hostTime);
    // Moves the time of day alone, either way, as when the user sets the clock.
    void shiftTimeOfDay(NSTimeInterval seconds);

    NSTimeInterval hostTime() const { return hostTime_.load(); }
    // kEpoch plus the host time elapsed (to the nearest microsecond) plus any shift.
    struct timeval timeOfDay() const;

private:
    std::atomic<NSTimeInterval> hostTime_{kStartHostTime};
    std::atomic<int64_t> wallOffsetUs_{0};
};
