/*
 * Implements the interval timer and the scheduler that drives all per-frame callbacks. Per-frame
 * updates sit in three doubly linked lists (negative, zero, positive priority), each entry also
 * indexed by target in a uthash table. Interval timers sit in a second uthash table with one
 * record per target, each holding an array of timers. Both tables hold a retain on their target;
 * list entries and timers do not. During a tick, removals that would free what the walk is
 * standing on are deferred, through pendingRemoval marks and the current/salvaged flags, and
 * finishTick completes them even when a callback throws.
 */
#include "engine/core/CCScheduler.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/support/ccCArray.h"

// Running out of memory inside a table operation is reported like any other
// allocation failure instead of ending the process.
#define uthash_fatal(msg) throw std::bad_alloc()
#include <uthash.h>
#include <utlist.h>

// ---------------------------------------------------------------------------
// CCTimer

CCTimer* CCTimer::timerWithTarget(NSObject* target, const SEL& selector) {
    return lqCreate<CCTimer>([&](CCTimer* t) { return t->initWithTarget(target, selector); });
}

CCTimer* CCTimer::timerWithTarget(NSObject* target, const SEL& selector, ccTime seconds) {
    return lqCreate<CCTimer>([&](CCTimer* t) { return t->initWithTarget(target, selector, seconds); });
}

bool CCTimer::init() { return false; }

bool CCTimer::initWithTarget(NSObject* target, const SEL& selector) { return initWithTarget(target, selector, 0); }

bool CCTimer::initWithTarget(NSObject* target, const SEL& selector, ccTime seconds) {
    target_ = target;
    selector_ = selector;
    // -1 marks a timer that has not seen an update yet, so the dt of its first update is dropped
    // rather than counted.
    elapsed_ = -1;
    interval_ = seconds;
    return true;
}

std::string CCTimer::description() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(this));
    return "<" + className() + " = " + buf + " | target:" + (target_ ? target_->className() : "(null)") +
           " selector:(" + selector_.name() + ")>";
}

void CCTimer::update(ccTime dt) {
    if (elapsed_ == -1) elapsed_ = 0;
    else elapsed_ += dt;
    // With interval 0.5 and dt 0.2, elapsed runs 0, 0.2, 0.4, 0.6 and the fourth update fires with
    // 0.6; the 0.1 overshoot is not carried over. With interval 0 even the first update fires,
    // passing 0.
    if (elapsed_ >= interval_) {
        selector_(target_, elapsed_);
        elapsed_ = 0;
    }
}

// ---------------------------------------------------------------------------
// Records

struct _listEntry {
    _listEntry* prev = nullptr;
    _listEntry* next = nullptr;
    SEL impMethod;               // the target's update, bound when the entry is made
    NSObject* target = nullptr;  // not retained: its table record holds it
    int priority = 0;
    bool paused = false;
    // Set by unscheduleUpdateForTarget while a tick runs; the tick skips the entry, finishTick
    // frees it, and scheduling the target again clears it.
    bool pendingRemoval = false;
};

// Maps a target to its list entry and to the head of the list holding it, so removal can unlink
// from the right one of the three lists.
struct _hashUpdateEntry {
    _listEntry** list;
    _listEntry* entry;
    NSObject* target;  // retained; the key
    UT_hash_handle hh;
};

struct _hashSelectorEntry {
    ccArray* timers;
    NSObject* target;  // retained; the key
    // The tick's loop index, kept in the record so unscheduleSelector can shift it when it removes
    // a timer at or before it.
    unsigned int timerIndex;
    CCTimer* currentTimer;
    // True once an extra retain was taken on currentTimer because it was removed during its own
    // call; the tick releases it after the call returns.
    bool currentTimerSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {
CCScheduler* sharedScheduler_ = nullptr;

template <class E>
E* zeroedRecord() {
    // calloc zeroes the record, and scheduleSelector relies on a null timers array to tell a new
    // record from an existing one.
    auto* e = static_cast<E*>(std::calloc(1, sizeof(E)));
    if (!e) throw std::bad_alloc();
    return e;
}
}  // namespace

// ---------------------------------------------------------------------------
// CCScheduler

CCScheduler* CCScheduler::sharedScheduler() {
    if (!sharedScheduler_) sharedScheduler_ = lqAllocInit<CCScheduler>([](CCScheduler* s) { return s->init(); });
    return sharedScheduler_;
}

void CCScheduler::purgeSharedScheduler() {
    CCScheduler* s = sharedScheduler_;
    sharedScheduler_ = nullptr;
    // Purged from one of its own callbacks, it calls nobody else for the rest
    // of the tick; the tick's hold frees it once the tick is over.
    if (s) s->unscheduleAllSelectors();
    lqRelease(s);
}

bool CCScheduler::init() {
    timeScale_ = 1.0f;
    updatesNeg_ = updates0_ = updatesPos_ = nullptr;
    hashForUpdates_ = nullptr;
    hashForSelectors_ = nullptr;
    currentTarget_ = nullptr;
    currentTargetSalvaged_ = false;
    updateHashLocked_ = false;
    return true;
}

CCScheduler::~CCScheduler() {
    unscheduleAllSelectors();
    // Only the shared one may clear the shared slot: another scheduler going
    // away must not orphan it.
    if (sharedScheduler_ == this) sharedScheduler_ = nullptr;
}

// The record leaves the table and is freed before the target's retain is dropped, so a target
// destroyed by that release and calling back into the scheduler finds no record of itself.
void CCScheduler::removeHashElement(_hashSelectorEntry* element) {
    ccArrayFree(element->timers);
    NSObject* target = element->target;
    HASH_DEL(hashForSelectors_, element);
    std::free(element);
    target->release();
}

void CCScheduler::scheduleSelector(const SEL& selector, NSObject* target, ccTime interval, bool paused) {
    if (!target) return;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(hashForSelectors_, &target, element);
    if (!element) {
        element = zeroedRecord<_hashSelectorEntry>();
        element->target = target;
        target->retain();
        HASH_ADD_PTR(hashForSelectors_, target, element);
        element->paused = paused;
    }

    if (!element->timers) {
        element->timers = ccArrayNew(10);
    } else {
        for (uint32_t i = 0; i < element->timers->count; ++i) {
            auto* timer = static_cast<CCTimer*>(element->timers->items[i]);
            // Only the interval changes; the elapsed count carries on, so the new interval applies
            // to the wait already under way.
            if (timer->selector() == selector) {
                timer->setInterval(interval);
                return;
            }
        }
        ccArrayEnsureExtraCapacity(element->timers, 1);
    }

    CCTimer* timer = lqAllocInit<CCTimer>([&](CCTimer* t) { return t->initWithTarget(target, selector, interval); });
    ccArrayAppendObject(element->timers, timer);
    timer->release();
}

void CCScheduler::unscheduleSelector(const SEL& selector, NSObject* target) {
    if (!target || !selector) return;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(hashForSelectors_, &target, element);
    if (!element) return;

    for (uint32_t i = 0; i < element->timers->count; ++i) {
        auto* timer = static_cast<CCTimer*>(element->timers->items[i]);
        if (timer->selector() != selector) continue;

        // A timer unscheduled from its own call lives until the call returns.
        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        ccArrayRemoveObjectAtIndex(element->timers, i);

        // Unsigned on purpose: the tick's loop increments past the wrap.
        if (element->timerIndex >= i) element->timerIndex--;

        // A record with no timers left is freed now, unless the tick is walking it; then the tick
        // frees it after its pass.
        if (element->timers->count == 0) {
            if (currentTarget_ == element) currentTargetSalvaged_ = true;
            else removeHashElement(element);
        }
        return;
    }
}

// Example: with priorities -5, -1, -1, inserting -3 stops at the first -1 and goes before it;
// inserting -1 passes every entry and is appended last.
void CCScheduler::priorityIn(_listEntry** list, NSObject* target, const SEL& update, int priority, bool paused) {
    auto* listElement = new _listEntry();
    listElement->target = target;
    listElement->priority = priority;
    listElement->paused = paused;
    listElement->impMethod = update;

    // Before the first strictly greater priority: equal ones keep scheduling order.
    _listEntry* elem = *list;
    while (elem && elem->priority <= priority) elem = elem->next;
    // DL_PREPEND_ELEM also moves the head when elem was the first entry.
    if (elem) DL_PREPEND_ELEM(*list, elem, listElement);
    else DL_APPEND(*list, listElement);

    auto* hashElement = zeroedRecord<_hashUpdateEntry>();
    hashElement->target = target;
    target->retain();
    hashElement->list = list;
    hashElement->entry = listElement;
    HASH_ADD_PTR(hashForUpdates_, target, hashElement);
}

// Every entry of the zero list has the same priority, so no search is needed and appending keeps
// scheduling order.
void CCScheduler::appendIn(_listEntry** list, NSObject* target, const SEL& update, bool paused) {
    auto* listElement = new _listEntry();
    listElement->target = target;
    listElement->paused = paused;
    listElement->impMethod = update;
    DL_APPEND(*list, listElement);

    auto* hashElement = zeroedRecord<_hashUpdateEntry>();
    hashElement->target = target;
    target->retain();
    hashElement->list = list;
    hashElement->entry = listElement;
    HASH_ADD_PTR(hashForUpdates_, target, hashElement);
}

void CCScheduler::scheduleUpdateForTarget(NSObject* target, const SEL& update, int priority, bool paused) {
    if (!target) return;
    _hashUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(hashForUpdates_, &target, hashElement);
    if (hashElement) {
        // Unscheduled earlier in this tick: it stays, with its old priority.
        hashElement->entry->pendingRemoval = false;
        // Outside a tick the flag is already false and this returns with no change; the new
        // priority and paused values are ignored either way.
        return;
    }

    if (priority == 0) appendIn(&updates0_, target, update, paused);
    else if (priority < 0) priorityIn(&updatesNeg_, target, update, priority, paused);
    else priorityIn(&updatesPos_, target, update, priority, paused);
}

void CCScheduler::removeUpdateFromHash(_listEntry* entry) {
    _hashUpdateEntry* element = nullptr;
    NSObject* target = entry->target;
    // Looked up by target because the list head needed to unlink the entry is stored only in the
    // hash record.
    HASH_FIND_PTR(hashForUpdates_, &target, element);
    if (!element) return;

    DL_DELETE(*element->list, element->entry);
    delete element->entry;
    HASH_DEL(hashForUpdates_, element);
    std::free(element);
    target->release();
}

void CCScheduler::unscheduleUpdateForTarget(NSObject* target) {
    if (!target) return;
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(hashForUpdates_, &target, element);
    if (!element) return;
    // A marked entry still counts as scheduled: pause, resume and a new schedule find it through
    // the hash.
    if (updateHashLocked_) element->entry->pendingRemoval = true;
    else removeUpdateFromHash(element->entry);
}

void CCScheduler::unscheduleAllSelectors() {
    for (_hashSelectorEntry* element = hashForSelectors_; element;) {
        NSObject* target = element->target;
        // The successor is read first because unscheduling can free this record.
        element = static_cast<_hashSelectorEntry*>(element->hh.next);
        unscheduleAllSelectorsForTarget(target);
    }

    _listEntry *entry, *tmp;
    // Targets with timers already lost their update above; these loops reach the targets that have
    // only an update.
    DL_FOREACH_SAFE(updates0_, entry, tmp) unscheduleUpdateForTarget(entry->target);
    DL_FOREACH_SAFE(updatesNeg_, entry, tmp) unscheduleUpdateForTarget(entry->target);
    DL_FOREACH_SAFE(updatesPos_, entry, tmp) unscheduleUpdateForTarget(entry->target);
}

void CCScheduler::unscheduleAllSelectorsForTarget(NSObject* target) {
    if (!target) return;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(hashForSelectors_, &target, element);
    if (element) {
        // The extra retain is taken only when the timer being called belongs to this target's
        // array.
        if (ccArrayContainsObject(element->timers, element->currentTimer) && !element->currentTimerSalvaged) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        ccArrayRemoveAllObjects(element->timers);
        if (currentTarget_ == element) currentTargetSalvaged_ = true;
        else removeHashElement(element);
    }
    unscheduleUpdateForTarget(target);
}

void CCScheduler::resumeTarget(NSObject* target) {
    if (!target) return;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(hashForSelectors_, &target, element);
    if (element) element->paused = false;
    _hashUpdateEntry* elementUpdate = nullptr;
    HASH_FIND_PTR(hashForUpdates_, &target, elementUpdate);
    if (elementUpdate) elementUpdate->entry->paused = false;
}

void CCScheduler::pauseTarget(NSObject* target) {
    if (!target) return;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(hashForSelectors_, &target, element);
    if (element) element->paused = true;
    _hashUpdateEntry* elementUpdate = nullptr;
    HASH_FIND_PTR(hashForUpdates_, &target, elementUpdate);
    if (elementUpdate) elementUpdate->entry->paused = true;
}

bool CCScheduler::isTargetPaused(NSObject* target) const {
    if (!target) return false;
    _hashSelectorEntry* element = nullptr;
    _hashSelectorEntry* head = hashForSelectors_;
    HASH_FIND_PTR(head, &target, element);
    return element && element->paused;
}

void CCScheduler::tick(ccTime dt) {
    // While locked, unscheduling an update only marks its entry, so the successor DL_FOREACH_SAFE
    // has stored is never freed.
    updateHashLocked_ = true;
    // Held through the tick: a callback may purge the shared scheduler.
    retain();
    struct Finish {
        CCScheduler* s;
        ~Finish() {
            // finishTick runs before release because release may destroy a scheduler purged during
            // the tick. Finish also runs when a callback throws.
            s->finishTick();
            s->release();
        }
    } finish{this};
    // Example: a scale of 0.5 turns a dt of 1/60 into 1/120 for every update and timer.
    if (timeScale_ != 1.0f) dt *= timeScale_;

    // Per-frame updates. The successor is taken before each call; removals
    // during the walk only mark entries, so no entry is freed under it.
    _listEntry *entry, *tmp;
    DL_FOREACH_SAFE(updatesNeg_, entry, tmp) {
        // Paused entries are skipped without storing their time; they resume with the next tick's
        // dt alone.
        if (!entry->paused && !entry->pendingRemoval) entry->impMethod(entry->target, dt);
    }
    DL_FOREACH_SAFE(updates0_, entry, tmp) {
        if (!entry->paused && !entry->pendingRemoval) entry->impMethod(entry->target, dt);
    }
    DL_FOREACH_SAFE(updatesPos_, entry, tmp) {
        if (!entry->paused && !entry->pendingRemoval) entry->impMethod(entry->target, dt);
    }

    // Interval timers, record by record in insertion order. The successor is
    // taken only after a record's pass, so callbacks may remove other records.
    for (_hashSelectorEntry* elt = hashForSelectors_; elt;) {
        // Marks the record under the walk so that unscheduling functions leave it allocated until
        // its pass is over.
        currentTarget_ = elt;
        currentTargetSalvaged_ = false;
        if (!elt->paused) {
            // The count is read on every step, so a timer appended during the pass is updated in
            // that same pass.
            for (elt->timerIndex = 0; elt->timerIndex < elt->timers->count; elt->timerIndex++) {
                elt->currentTimer = static_cast<CCTimer*>(elt->timers->items[elt->timerIndex]);
                elt->currentTimerSalvaged = false;
                elt->currentTimer->update(dt);
                // Drops the retain taken when the timer was removed during its own call; this may
                // destroy the timer.
                if (elt->currentTimerSalvaged) elt->currentTimer->release();
                elt->currentTimer = nullptr;
            }
        }
        elt = static_cast<_hashSelectorEntry*>(elt->hh.next);
        // The successor was read before this, so freeing the current record does not break the
        // walk.
        if (currentTargetSalvaged_ && currentTarget_->timers->count == 0) removeHashElement(currentTarget_);
    }
    // The last record may be gone: nothing may match it from here on.
    currentTarget_ = nullptr;
}

void CCScheduler::finishTick() {
    // Left set only when a timer's call threw.
    if (_hashSelectorEntry* elt = currentTarget_) {
        currentTarget_ = nullptr;
        if (elt->currentTimer) {
            if (elt->currentTimerSalvaged) elt->currentTimer->release();
            elt->currentTimer = nullptr;
            elt->currentTimerSalvaged = false;
        }
        // The cleanup the tick's own loop would have done for the record a throwing callback left
        // current.
        if (currentTargetSalvaged_ && elt->timers->count == 0) removeHashElement(elt);
    }

    _listEntry *entry, *tmp;
    DL_FOREACH_SAFE(updatesNeg_, entry, tmp) {
        // removeUpdateFromHash unlinks and frees the entry; DL_FOREACH_SAFE has already taken its
        // successor.
        if (entry->pendingRemoval) removeUpdateFromHash(entry);
    }
    DL_FOREACH_SAFE(updates0_, entry, tmp) {
        if (entry->pendingRemoval) removeUpdateFromHash(entry);
    }
    DL_FOREACH_SAFE(updatesPos_, entry, tmp) {
        if (entry->pendingRemoval) removeUpdateFromHash(entry);
    }

    // Unlocked only after the deferred removals, so a release above that reaches
    // unscheduleUpdateForTarget only marks an entry instead of freeing one these loops still hold.
    updateHashLocked_ = false;
    currentTarget_ = nullptr;
}
