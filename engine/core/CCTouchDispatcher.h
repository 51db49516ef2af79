// The one router of touch events: targeted handlers see touches one at a
// time and may claim and swallow them, standard handlers then get the set of
// what is left. Changes asked for while an event is being dispatched are
// queued and applied, in the order they were asked, when the dispatch ends.
#pragma once

#include <vector>

#include "engine/core/CCTouchDelegateProtocol.h"
#include "engine/core/CCTouchHandler.h"
#include "host/foundation/NSObject.h"

enum {
    kCCTouchTypeBegan = 0,
    kCCTouchTypeMoved = 1,
    kCCTouchTypeEnded = 2,
    kCCTouchTypeCancelled = 3,
    kCCTouchMax = 4,
};

// One record per touch type: the two callbacks and the type's bit. The
// targeted began callback answers a claim, so it is called on its own.
struct ccTouchHandlerHelperData {
    void (CCStandardTouchDelegate::*touchesSel)(NSSet*, UIEvent*) = nullptr;
    void (CCTargetedTouchDelegate::*touchSel)(UITouch*, UIEvent*) = nullptr;
    int type = 0;
};

int sortByPriority(const CCTouchHandler* first, const CCTouchHandler* second);

class CCTouchDispatcher : public NSObject, public EAGLTouchDelegate {
public:
    using HandlerArray = std::vector<Ref<CCTouchHandler>>;

    // Made on first use, under a lock; lives until the process ends.
    static CCTouchDispatcher* sharedDispatcher();

    virtual bool init();

    // Registration. The dispatcher retains the delegate (through its
    // handler) until it is removed. A new handler goes before every handler
    // of equal or higher priority.
    void addStandardDelegate(CCStandardTouchDelegate* delegate, int priority);
    void addTargetedDelegate(CCTargetedTouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(NSObject* delegate);
    void removeAllDelegates();
    // setPriority:forDelegate:
    void setPriority(int priority, NSObject* delegate);
    CCTouchHandler* findHandler(NSObject* delegate) const;

    // The immediate forms, used outside a dispatch and when the queue is worked off.
    void forceAddHandler(CCTouchHandler* handler, HandlerArray& array);
    void forceRemoveDelegate(NSObject* delegate);
    void forceRemoveAllDelegates();
    void forceSetPriority(int priority, NSObject* delegate);
    void rearrangeHandlers(HandlerArray& array);

    // touches:withEvent:withTouchType:; type must be 0 to 3.
    void touches(NSSet* touches, UIEvent* event, unsigned type);

    // EAGLTouchDelegate: dispatched only while dispatchEvents is on.
    void touchesBegan(NSSet* touches, UIEvent* event) override;
    void touchesMoved(NSSet* touches, UIEvent* event) override;
    void touchesEnded(NSSet* touches, UIEvent* event) override;
    void touchesCancelled(NSSet* touches, UIEvent* event) override;

    bool dispatchEvents() const { return dispatchEvents_; }
    void setDispatchEvents(bool on) { dispatchEvents_ = on; }

    // Read-only views of the registrations, for tests and tools.
    const HandlerArray& targetedHandlers() const { return targetedHandlers_; }
    const HandlerArray& standardHandlers() const { return standardHandlers_; }
    bool isLocked() const { return locked_; }

protected:
    ~CCTouchDispatcher() override = default;

private:
    // A change asked for during a dispatch.
    struct PendingChange {
        enum Kind { Add, Remove, RemoveAll, SetPriority } kind;
        Ref<CCTouchHandler> handler;  // Add
        Ref<NSObject> delegate;       // Remove, SetPriority
        int priority = 0;             // SetPriority
    };
    void applyPendingChanges();

    HandlerArray targetedHandlers_;
    HandlerArray standardHandlers_;
    bool locked_ = false;
    std::vector<PendingChange> pending_;
    bool dispatchEvents_ = false;
    ccTouchHandlerHelperData handlerHelperData_[kCCTouchMax];
};
