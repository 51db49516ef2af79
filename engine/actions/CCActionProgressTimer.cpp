/*
 * Moves a progress timer's percentage in a straight line over an action's duration. CCProgressTo
 * reads its start from the target when it starts, while CCProgressFromTo carries both ends from
 * its init. Both write from + (to - from) * t on each update. A target that does not adopt
 * CCProgressTimerProtocol is never written, and CCProgressTo then starts from 0.
 */
#include "engine/actions/CCActionProgressTimer.h"

#include "engine/render/CCProgressTimer.h"

namespace {
// A node that is no progress timer is left alone.
CCProgressTimerProtocol* timerOf(CCNode* node) { return dynamic_cast<CCProgressTimerProtocol*>(node); }
}  // namespace

bool CCProgressTo::initWithDuration(ccTime d, float percent) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    to_ = percent;
    return true;
}

CCProgressTo* CCProgressTo::copy() const {
    // Only duration and end are passed; from_ is read again from the target at each start.
    return ccNewLike<CCProgressTo>(this, [&](CCProgressTo* a) { return a->initWithDuration(duration_, to_); });
}

void CCProgressTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    CCProgressTimerProtocol* timer = timerOf(target);
    // Read at every start, so a copy run later begins wherever the timer is then.
    from_ = timer ? timer->percentage() : 0;
    // A full timer runs again from empty.
    if (from_ == 100) from_ = 0;
}

void CCProgressTo::update(ccTime t) {
    // Example: timer at 40, percent 100, t = 0.5 gives 40 + 60 * 0.5 = 70.
    if (CCProgressTimerProtocol* timer = timerOf(target_)) timer->setPercentage(from_ + (to_ - from_) * t);
}

bool CCProgressFromTo::initWithDuration(ccTime d, float from, float to) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    from_ = from;
    to_ = to;
    return true;
}

CCProgressFromTo* CCProgressFromTo::copy() const {
    return ccNewLike<CCProgressFromTo>(this,
                                       [&](CCProgressFromTo* a) { return a->initWithDuration(duration_, from_, to_); });
}

CCActionInterval* CCProgressFromTo::reverse() const {
    // Example: 20 to 80 reverses to 80 to 20 over the same duration.
    return ccAutoNewLike<CCProgressFromTo>(
        this, [&](CCProgressFromTo* a) { return a->initWithDuration(duration_, to_, from_); });
}

void CCProgressFromTo::update(ccTime t) {
    if (CCProgressTimerProtocol* timer = timerOf(target_)) timer->setPercentage(from_ + (to_ - from_) * t);
}
