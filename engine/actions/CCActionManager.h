// The one shared object that runs every action of the engine. Actions are
// kept per target, in the order they were added, so that a node's actions can
// be paused, resumed, found by tag and removed together; any action may, while
// it is being stepped, remove itself, other actions or all actions of any
// node, or add new ones.
#pragma once

#include <cstdint>

#include "engine/core/ccTypes.h"
#include "host/foundation/NSObject.h"

class CCAction;
class CCNode;
struct _hashElement;

class CCActionManager : public NSObject {
public:
    // Made on first use; registers its per-frame update with the shared scheduler.
    static CCActionManager* sharedManager();
    // Drops the per-frame update and the shared manager; the next call makes a new one.
    static void purgeSharedManager();

    virtual bool init();

    // Starts the action at once. `paused` applies only to a target's first
    // record: a target that already has actions keeps its paused state.
    void addAction(CCAction* action, CCNode* target, bool paused);
    // None of the removals sends `stop`.
    void removeAllActions();
    void removeAllActionsFromTarget(NSObject* target);
    void removeAction(CCAction* action);
    // The target's first action with the tag whose original target is the target.
    void removeActionByTag(int tag, NSObject* target);
    // The target's first action with the tag.
    CCAction* getActionByTag(int tag, NSObject* target);
    uint32_t numberOfRunningActionsInTarget(NSObject* target);
    // Act only on a target that has a record; others are ignored.
    void pauseTarget(NSObject* target);
    void resumeTarget(NSObject* target);

    void update(ccTime dt);

protected:
    ~CCActionManager() override;

private:
    void deleteHashElement(_hashElement* element);
    void actionAllocWithHashElement(_hashElement* element);
    void removeActionAtIndex(uint32_t index, _hashElement* element);

    _hashElement* targets_ = nullptr;
    _hashElement* currentTarget_ = nullptr;
    bool currentTargetSalvaged_ = false;
};
