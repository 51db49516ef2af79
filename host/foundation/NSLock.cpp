/*
 * Turns an absolute host-time deadline into a relative wait, capped at a million seconds, on the
 * condition variable.
 */
#include "host/foundation/NSLock.h"

#include <chrono>

#include "host/foundation/NSDate.h"

bool NSCondition::waitUntilDate(NSTimeInterval limitDate) {
    NSTimeInterval left = limitDate - lqHostTime();
    if (left <= 0) return false;
    auto d = std::chrono::duration<double>(left > 1e6 ? 1e6 : left);
    return cv_.wait_for(m_, d) == std::cv_status::no_timeout;
}
