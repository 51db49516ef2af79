/*
 * Keeps one lazily created action manager whose lifetime is tied to the shared scheduler. Init
 * registers it for per-frame updates. Purge unregisters it, forgets it and releases it. The
 * destructor also forgets the shared pointer if it still names this object.
 */
#include "engine/CCActionManager.h"

#include "engine/CCScheduler.h"

namespace {
CCActionManager* sharedManager_ = nullptr;
}  // namespace

CCActionManager* CCActionManager::sharedManager() {
    // Created only while no manager is held; later calls return the same object until it is
    // purged.
    if (!sharedManager_) sharedManager_ = lqAllocInit<CCActionManager>([](CCActionManager* m) { return m->init(); });
    return sharedManager_;
}

void CCActionManager::purgeSharedManager() {
    CCActionManager* m = sharedManager_;
    if (!m) return;
    // Unregistered first, so the scheduler keeps no update for an object about to be released.
    CCScheduler::sharedScheduler()->unscheduleUpdateForTarget(m);
    // Cleared before release, so the next sharedManager() call builds and registers a fresh
    // manager.
    sharedManager_ = nullptr;
    m->release();
}

bool CCActionManager::init() {
    CCScheduler::sharedScheduler()->scheduleUpdateForTarget(this, 0, false);
    return true;
}

CCActionManager::~CCActionManager() {
    removeAllActions();
    // Covers a release that bypasses purge, so sharedManager() never returns a destroyed object.
    if (sharedManager_ == this) sharedManager_ = nullptr;
}

// Waiting for the action classes: until they exist no action can be added,
// so there is nothing to keep, step, find or remove.
void CCActionManager::addAction(CCAction* action, CCNode* target, bool paused) {
    (void)action;
    (void)target;
    (void)paused;
}

void CCActionManager::removeAllActions() {}

void CCActionManager::removeAllActionsFromTarget(NSObject* target) { (void)target; }

void CCActionManager::removeAction(CCAction* action) { (void)action; }

void CCActionManager::removeActionByTag(int tag, NSObject* target) {
    (void)tag;
    (void)target;
}

CCAction* CCActionManager::getActionByTag(int tag, NSObject* target) {
    (void)tag;
    (void)target;
    return nullptr;
}

uint32_t CCActionManager::numberOfRunningActionsInTarget(NSObject* target) {
    (void)target;
    return 0;
}

void CCActionManager::pauseTarget(NSObject* target) { (void)target; }

void CCActionManager::resumeTarget(NSObject* target) { (void)target; }

void CCActionManager::update(ccTime dt) { (void)dt; }
