// The one shared object that runs every action of the engine, per target.
// The interface is complete; the bookkeeping arrives with the action classes.
#pragma once

#include <cstdint>

#include "engine/ccTypes.h"
#include "host/foundation/NSObject.h"

class CCAction;
class CCNode;

class CCActionManager : public NSObject {
public:
    // Made on first use; registers its per-frame update with the shared scheduler.
    static CCActionManager* sharedManager();
    static void purgeSharedManager();

    virtual bool init();

    // A target that already has actions keeps its paused state.
    void addAction(CCAction* action, CCNode* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(NSObject* target);
    void removeAction(CCAction* action);
    void removeActionByTag(int tag, NSObject* target);
    CCAction* getActionByTag(int tag, NSObject* target);
    uint32_t numberOfRunningActionsInTarget(NSObject* target);
    void pauseTarget(NSObject* target);
    void resumeTarget(NSObject* target);

    void update(ccTime dt);

protected:
    ~CCActionManager() override;
};
