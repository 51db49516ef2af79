/*
 * Keeps a display link's place in a single run loop. The list of modes decides membership: the
 * first mode added registers the link with the run loop, and removing the last mode unregisters
 * it. invalidate clears everything and releases the target. The run loop, a friend class, uses
 * runsIn to ask whether the link serves the mode it is running.
 */
#include "host/quartz/CADisplayLink.h"

#include <algorithm>

#include "host/foundation/NSRunLoop.h"

CADisplayLink::~CADisplayLink() = default;

CADisplayLink* CADisplayLink::displayLinkWithTarget(NSObject* target, SEL selector) {
    auto* l = new CADisplayLink();
    l->target_ = target;
    l->selector_ = selector;
    return lqAutorelease(l);
}

bool CADisplayLink::runsIn(std::string_view mode) const {
    // Modes are compared through lqRunLoopModeMatches, not by plain string equality.
    return std::any_of(modes_.begin(), modes_.end(),
                       [&](const std::string& m) { return lqRunLoopModeMatches(m, mode); });
}

void CADisplayLink::addToRunLoop(NSRunLoop* runLoop, std::string_view mode) {
    // Ignored after invalidation, for a null run loop, or for a run loop other than the one
    // already served.
    if (!valid_ || !runLoop || (runLoop_ && runLoop_ != runLoop)) return;
    // A mode added twice is stored once, so a single removal takes it out.
    if (std::find(modes_.begin(), modes_.end(), mode) != modes_.end()) return;
    modes_.emplace_back(mode);
    if (!runLoop_) {
        runLoop_ = runLoop;
        // Set only when the link joins, so that it fires on the first refresh after being added.
        lastRefresh_ = kNeverFired;
        runLoop->addDisplayLink(this);
    }
}

void CADisplayLink::removeFromRunLoop(NSRunLoop* runLoop, std::string_view mode) {
    if (!runLoop_ || runLoop != runLoop_) return;
    auto it = std::find(modes_.begin(), modes_.end(), mode);
    if (it == modes_.end()) return;
    modes_.erase(it);
    if (modes_.empty()) {
        // Removing the link from the run loop may drop its last reference, so the link keeps
        // itself alive until the method returns.
        Ref<CADisplayLink> self(this);
        runLoop_ = nullptr;
        runLoop->removeDisplayLink(this);
    }
}

void CADisplayLink::invalidate() {
    if (!valid_) return;
    Ref<CADisplayLink> self(this);
    valid_ = false;
    NSRunLoop* rl = runLoop_;
    runLoop_ = nullptr;
    modes_.clear();
    // The target is moved into a local, so it is released only at the end of the method, after the
    // link has left the run loop.
    Ref<NSObject> target = std::move(target_);
    if (rl) rl->removeDisplayLink(this);
}
