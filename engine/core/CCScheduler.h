// The engine's clock distributor: once per frame it calls every target's
// per-frame update (negative priorities, then 0, then positive) and every
// interval timer that has come due. Callbacks may schedule and unschedule
// anything, themselves included, in the middle of a tick.
#pragma once

#include <string>

#include "engine/core/ccTypes.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

struct ccArray;

// One interval timer of one target.
class CCTimer : public NSObject {
public:
    static CCTimer* timerWithTarget(NSObject* target, const SEL& selector);
    static CCTimer* timerWithTarget(NSObject* target, const SEL& selector, ccTime seconds);

    // A timer needs a target and a selector: plain init refuses.
    virtual bool init();
    bool initWithTarget(NSObject* target, const SEL& selector);
    bool initWithTarget(NSObject* target, const SEL& selector, ccTime seconds);

    std::string description() const override;

    // The first update only starts the count; a firing passes the time
    // accumulated since the previous one and starts again from 0.
    void update(ccTime dt);

    ccTime interval() const { return interval_; }
    void setInterval(ccTime interval) { interval_ = interval; }
    const SEL& selector() const { return selector_; }
    NSObject* target() const { return target_; }

protected:
    ~CCTimer() override = default;

private:
    NSObject* target_ = nullptr;  // not retained: the scheduler's record holds it
    ccTime elapsed_ = 0;
    ccTime interval_ = 0;
    SEL selector_;  // bound when the timer is made
};

struct _listEntry;
struct _hashUpdateEntry;
struct _hashSelectorEntry;

class CCScheduler : public NSObject {
public:
    // Made on first use; purge drops it and the next call makes a fresh one.
    static CCScheduler* sharedScheduler();
    static void purgeSharedScheduler();

    virtual bool init();

    ccTime timeScale() const { return timeScale_; }
    void setTimeScale(ccTime scale) { timeScale_ = scale; }

    // At most one timer per selector and target: scheduling an existing one
    // only replaces its interval. `paused` applies to a target's first record.
    void scheduleSelector(const SEL& selector, NSObject* target, ccTime interval, bool paused);
    void unscheduleSelector(const SEL& selector, NSObject* target);

    // The per-frame update, called through `update` bound once here. A target
    // that already has an entry keeps its priority and paused state.
    void scheduleUpdateForTarget(NSObject* target, const SEL& update, int priority, bool paused);
    template <class T>
    void scheduleUpdateForTarget(T* target, int priority, bool paused) {
        scheduleUpdateForTarget(target, SEL("update", &T::update), priority, paused);
    }
    void unscheduleUpdateForTarget(NSObject* target);

    void unscheduleAllSelectors();
    // Timers and the per-frame update of one target.
    void unscheduleAllSelectorsForTarget(NSObject* target);

    void pauseTarget(NSObject* target);
    void resumeTarget(NSObject* target);
    // The timer record's flag: false for a target without interval timers.
    bool isTargetPaused(NSObject* target) const;

    void tick(ccTime dt);

protected:
    ~CCScheduler() override;

private:
    void removeHashElement(_hashSelectorEntry* element);
    void priorityIn(_listEntry** list, NSObject* target, const SEL& update, int priority, bool paused);
    void appendIn(_listEntry** list, NSObject* target, const SEL& update, bool paused);
    void removeUpdateFromHash(_listEntry* entry);
    // The end of a tick, also when a callback threw out of it: lets go of the
    // timer and record left current, removes the deferred updates, unlocks.
    void finishTick();

    ccTime timeScale_ = 0;
    _listEntry* updatesNeg_ = nullptr;
    _listEntry* updates0_ = nullptr;
    _listEntry* updatesPos_ = nullptr;
    _hashUpdateEntry* hashForUpdates_ = nullptr;
    _hashSelectorEntry* hashForSelectors_ = nullptr;
    _hashSelectorEntry* currentTarget_ = nullptr;
    bool currentTargetSalvaged_ = false;
    bool updateHashLocked_ = false;
};
