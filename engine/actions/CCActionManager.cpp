#include "engine/actions/CCActionManager.h"

#include <cstdlib>
#include <new>

#include "engine/actions/CCAction.h"
#include "engine/core/CCScheduler.h"
#include "engine/support/ccCArray.h"

// Running out of memory inside a table operation is reported like any other
// allocation failure instead of ending the process.
#define uthash_fatal(msg) throw std::bad_alloc()
#include <uthash.h>

// One record per target that has actions, in the order the targets got their first.
struct _hashElement {
    ccArray* actions;      // retained actions, in the order they were added
    NSObject* target;      // retained; the key
    uint32_t actionIndex;  // the action being stepped while update walks this record
    CCAction* currentAction;
    bool currentActionSalvaged;  // removed during its own step: released when the step returns
    bool paused;
    UT_hash_handle hh;
};

namespace {
CCActionManager* sharedManager_ = nullptr;
}  // namespace

CCActionManager* CCActionManager::sharedManager() {
    if (!sharedManager_) sharedManager_ = lqAllocInit<CCActionManager>([](CCActionManager* m) { return m->init(); });
    return sharedManager_;
}

void CCActionManager::purgeSharedManager() {
    CCActionManager* m = sharedManager_;
    if (!m) return;
    CCScheduler::sharedScheduler()->unscheduleUpdateForTarget(m);
    sharedManager_ = nullptr;
    // Purged from a step, it steps nothing more; the scheduler holds it until its tick is over.
    m->removeAllActions();
    m->release();
}

bool CCActionManager::init() {
    targets_ = nullptr;
    currentTarget_ = nullptr;
    currentTargetSalvaged_ = false;
    CCScheduler::sharedScheduler()->scheduleUpdateForTarget(this, 0, false);
    return true;
}

CCActionManager::~CCActionManager() {
    removeAllActions();
    // Only the shared one may clear the shared slot.
    if (sharedManager_ == this) sharedManager_ = nullptr;
}

// --- Records -------------------------------------------------------------------

void CCActionManager::deleteHashElement(_hashElement* element) {
    ccArrayFree(element->actions);
    element->actions = nullptr;
    NSObject* target = element->target;
    HASH_DEL(targets_, element);
    std::free(element);
    // Last: the target may go away with this release.
    target->release();
}

void CCActionManager::actionAllocWithHashElement(_hashElement* element) {
    if (!element->actions) element->actions = ccArrayNew(4);
    else if (element->actions->count == element->actions->capacity) ccArrayDoubleCapacity(element->actions);
}

void CCActionManager::removeActionAtIndex(uint32_t index, _hashElement* element) {
    NSObject* action = element->actions->items[index];
    // Removed during its own step: kept alive until the step returns.
    if (action == element->currentAction && !element->currentActionSalvaged) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    ccArrayRemoveObjectAtIndex(element->actions, index);

    // Unsigned on purpose: at 0 it wraps, and the walk's increment brings it back to 0.
    if (element->actionIndex >= index) element->actionIndex--;

    if (element->actions->count == 0) {
        if (currentTarget_ == element) currentTargetSalvaged_ = true;
        else deleteHashElement(element);
    }
}

// --- Pausing ---------------------------------------------------------------------

void CCActionManager::pauseTarget(NSObject* target) {
    if (!target) return;
    _hashElement* element = nullptr;
    HASH_FIND_PTR(targets_, &target, element);
    if (element) element->paused = true;
}

void CCActionManager::resumeTarget(NSObject* target) {
    if (!target) return;
    _hashElement* element = nullptr;
    HASH_FIND_PTR(targets_, &target, element);
    if (element) element->paused = false;
}

// --- Adding ----------------------------------------------------------------------

void CCActionManager::addAction(CCAction* action, CCNode* node, bool paused) {
    // As a message to nil: nothing to run, or nothing to run it on.
    if (!action || !node) return;
    NSObject* target = node;
    _hashElement* element = nullptr;
    HASH_FIND_PTR(targets_, &target, element);
    if (!element) {
        element = static_cast<_hashElement*>(std::calloc(1, sizeof(_hashElement)));
        if (!element) throw std::bad_alloc();
        element->paused = paused;
        element->target = target;
        target->retain();
        HASH_ADD_PTR(targets_, target, element);
    }

    actionAllocWithHashElement(element);
    ccArrayAppendObject(element->actions, action);

    action->startWithTarget(node);
}

// --- Removing --------------------------------------------------------------------

void CCActionManager::removeAllActions() {
    for (_hashElement* element = targets_; element;) {
        NSObject* target = element->target;
        element = static_cast<_hashElement*>(element->hh.next);
        removeAllActionsFromTarget(target);
    }
}

void CCActionManager::removeAllActionsFromTarget(NSObject* target) {
    if (!target) return;
    _hashElement* element = nullptr;
    HASH_FIND_PTR(targets_, &target, element);
    if (!element) return;

    if (ccArrayContainsObject(element->actions, element->currentAction) && !element->currentActionSalvaged) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    ccArrayRemoveAllObjects(element->actions);
    if (currentTarget_ == element) currentTargetSalvaged_ = true;
    else deleteHashElement(element);
}

void CCActionManager::removeAction(CCAction* action) {
    if (!action) return;
    NSObject* target = action->originalTarget();
    if (!target) return;
    _hashElement* element = nullptr;
    HASH_FIND_PTR(targets_, &target, element);
    if (!element) return;
    uint32_t i = ccArrayGetIndexOfObject(element->actions, action);
    if (i != CC_INVALID_INDEX) removeActionAtIndex(i, element);
}

void CCActionManager::removeActionByTag(int tag, NSObject* target) {
    if (!target) return;
    _hashElement* element = nullptr;
    HASH_FIND_PTR(targets_, &target, element);
    if (!element) return;
    for (uint32_t i = 0; i < element->actions->count; ++i) {
        auto* a = static_cast<CCAction*>(element->actions->items[i]);
        if (a->tag() == tag && static_cast<NSObject*>(a->originalTarget()) == target) {
            removeActionAtIndex(i, element);
            return;
        }
    }
}

// --- Queries ---------------------------------------------------------------------

CCAction* CCActionManager::getActionByTag(int tag, NSObject* target) {
    if (!target) return nullptr;
    _hashElement* element = nullptr;
    HASH_FIND_PTR(targets_, &target, element);
    if (!element || !element->actions) return nullptr;
    for (uint32_t i = 0; i < element->actions->count; ++i) {
        auto* a = static_cast<CCAction*>(element->actions->items[i]);
        if (a->tag() == tag) return a;
    }
    return nullptr;
}

uint32_t CCActionManager::numberOfRunningActionsInTarget(NSObject* target) {
    if (!target) return 0;
    _hashElement* element = nullptr;
    HASH_FIND_PTR(targets_, &target, element);
    return element && element->actions ? element->actions->count : 0;
}

// --- The frame ---------------------------------------------------------------------

void CCActionManager::update(ccTime dt) {
    for (_hashElement* elt = targets_; elt;) {
        currentTarget_ = elt;
        currentTargetSalvaged_ = false;

        if (!elt->paused) {
            // The count is read again before every pass: actions added by a step run this frame.
            for (elt->actionIndex = 0; elt->actionIndex < elt->actions->count; elt->actionIndex++) {
                elt->currentAction = static_cast<CCAction*>(elt->actions->items[elt->actionIndex]);
                elt->currentActionSalvaged = false;

                elt->currentAction->step(dt);

                if (elt->currentActionSalvaged) {
                    // Removed during its step: only the removal's retain is left to give back.
                    elt->currentAction->release();
                } else if (elt->currentAction->isDone()) {
                    elt->currentAction->stop();
                    CCAction* a = elt->currentAction;
                    // Cleared first, so that the removal does not salvage it.
                    elt->currentAction = nullptr;
                    if (elt->currentActionSalvaged) a->release();  // its stop removed it already
                    else removeAction(a);
                }
                elt->currentAction = nullptr;
            }
        }

        // The successor is taken only now: a step may have deleted other records.
        elt = static_cast<_hashElement*>(elt->hh.next);

        if (currentTargetSalvaged_ && currentTarget_->actions->count == 0) deleteHashElement(currentTarget_);
    }
    currentTarget_ = nullptr;
}
