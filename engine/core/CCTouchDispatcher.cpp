#include "engine/core/CCTouchDispatcher.h"

#include <algorithm>
#include <mutex>

#include "host/foundation/NSLog.h"
#include "host/foundation/NSSet.h"
#include "host/uikit/UITouch.h"

namespace {

CCTouchDispatcher* sharedDispatcher_ = nullptr;
std::mutex gSharedDispatcherLock;

}  // namespace

int sortByPriority(const CCTouchHandler* first, const CCTouchHandler* second) {
    if (first->priority() < second->priority()) return -1;
    if (first->priority() > second->priority()) return 1;
    return 0;
}

CCTouchDispatcher* CCTouchDispatcher::sharedDispatcher() {
    std::lock_guard<std::mutex> lock(gSharedDispatcherLock);
    if (!sharedDispatcher_) {
        CCTouchDispatcher* d = new CCTouchDispatcher();
        if (d->init()) sharedDispatcher_ = d;
        else d->release();
    }
    return sharedDispatcher_;
}

bool CCTouchDispatcher::init() {
    dispatchEvents_ = true;
    targetedHandlers_.reserve(8);
    standardHandlers_.reserve(4);
    pending_.reserve(8);
    locked_ = false;

    handlerHelperData_[kCCTouchTypeBegan] = {&CCStandardTouchDelegate::ccTouchesBegan, nullptr, kCCTouchBitBegan};
    handlerHelperData_[kCCTouchTypeMoved] = {&CCStandardTouchDelegate::ccTouchesMoved,
                                             &CCTargetedTouchDelegate::ccTouchMoved, kCCTouchBitMoved};
    handlerHelperData_[kCCTouchTypeEnded] = {&CCStandardTouchDelegate::ccTouchesEnded,
                                             &CCTargetedTouchDelegate::ccTouchEnded, kCCTouchBitEnded};
    handlerHelperData_[kCCTouchTypeCancelled] = {&CCStandardTouchDelegate::ccTouchesCancelled,
                                                 &CCTargetedTouchDelegate::ccTouchCancelled, kCCTouchBitCancelled};
    return true;
}

// --- registration -----------------------------------------------------------

void CCTouchDispatcher::forceAddHandler(CCTouchHandler* handler, HandlerArray& array) {
    // Before every handler of equal or higher priority: the newest of equals runs first.
    size_t i = 0;
    for (const Ref<CCTouchHandler>& h : array)
        if (h->priority() < handler->priority()) ++i;
    array.insert(array.begin() + static_cast<ptrdiff_t>(i), Ref<CCTouchHandler>(handler));
}

void CCTouchDispatcher::addStandardDelegate(CCStandardTouchDelegate* delegate, int priority) {
    // Made owned rather than autoreleased: registration needs no pool in place.
    Ref<CCTouchHandler> handler = Ref<CCTouchHandler>::adopt(lqAllocInit<CCStandardTouchHandler>(
        [&](CCStandardTouchHandler* h) { return h->initWithDelegate(delegate, priority); }));
    if (!handler) return;
    if (locked_) pending_.push_back({PendingChange::Add, handler, nullptr, 0});
    else forceAddHandler(handler, standardHandlers_);
}

void CCTouchDispatcher::addTargetedDelegate(CCTargetedTouchDelegate* delegate, int priority, bool swallowsTouches) {
    Ref<CCTouchHandler> handler = Ref<CCTouchHandler>::adopt(lqAllocInit<CCTargetedTouchHandler>(
        [&](CCTargetedTouchHandler* h) { return h->initWithDelegate(delegate, priority, swallowsTouches); }));
    if (!handler) return;
    if (locked_) pending_.push_back({PendingChange::Add, handler, nullptr, 0});
    else forceAddHandler(handler, targetedHandlers_);
}

static void removeFirstHandlerOf(NSObject* delegate, CCTouchDispatcher::HandlerArray& array) {
    for (size_t i = 0; i < array.size(); ++i) {
        if (array[i]->delegate() == delegate) {
            // Out of the array before the handler (and maybe the delegate) goes.
            Ref<CCTouchHandler> gone = std::move(array[i]);
            array.erase(array.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
    }
}

void CCTouchDispatcher::forceRemoveDelegate(NSObject* delegate) {
    removeFirstHandlerOf(delegate, targetedHandlers_);
    removeFirstHandlerOf(delegate, standardHandlers_);
}

void CCTouchDispatcher::removeDelegate(NSObject* delegate) {
    if (!delegate) return;
    if (locked_) pending_.push_back({PendingChange::Remove, nullptr, delegate, 0});
    else forceRemoveDelegate(delegate);
}

void CCTouchDispatcher::forceRemoveAllDelegates() {
    HandlerArray standard, targeted;
    standard.swap(standardHandlers_);
    targeted.swap(targetedHandlers_);
    // Released here, once the arrays are already empty.
}

void CCTouchDispatcher::removeAllDelegates() {
    if (locked_) pending_.push_back({PendingChange::RemoveAll, nullptr, nullptr, 0});
    else forceRemoveAllDelegates();
}

CCTouchHandler* CCTouchDispatcher::findHandler(NSObject* delegate) const {
    for (const Ref<CCTouchHandler>& h : targetedHandlers_)
        if (h->delegate() == delegate) return h;
    for (const Ref<CCTouchHandler>& h : standardHandlers_)
        if (h->delegate() == delegate) return h;
    return nullptr;
}

void CCTouchDispatcher::rearrangeHandlers(HandlerArray& array) {
    // Stable, so equal priorities keep the order they were registered in.
    std::stable_sort(array.begin(), array.end(), [](const Ref<CCTouchHandler>& a, const Ref<CCTouchHandler>& b) {
        return sortByPriority(a, b) < 0;
    });
}

void CCTouchDispatcher::forceSetPriority(int priority, NSObject* delegate) {
    if (CCTouchHandler* handler = findHandler(delegate)) handler->setPriority(priority);
    rearrangeHandlers(targetedHandlers_);
    rearrangeHandlers(standardHandlers_);
}

void CCTouchDispatcher::setPriority(int priority, NSObject* delegate) {
    // Re-sorting would reorder the arrays under the walk: deferred like the rest.
    if (locked_) pending_.push_back({PendingChange::SetPriority, nullptr, delegate, priority});
    else forceSetPriority(priority, delegate);
}

void CCTouchDispatcher::applyPendingChanges() {
    // In the order they were asked for: an add then a remove of one delegate
    // ends removed, a remove then an add ends registered, and a remove-all
    // takes what came before it but not what came after.
    std::vector<PendingChange> changes;
    changes.swap(pending_);
    for (PendingChange& c : changes) {
        switch (c.kind) {
            case PendingChange::Add:
                if (isKindOf<CCTargetedTouchHandler>(c.handler.get())) forceAddHandler(c.handler, targetedHandlers_);
                else forceAddHandler(c.handler, standardHandlers_);
                break;
            case PendingChange::Remove: forceRemoveDelegate(c.delegate); break;
            case PendingChange::RemoveAll: forceRemoveAllDelegates(); break;
            case PendingChange::SetPriority: forceSetPriority(c.priority, c.delegate); break;
        }
    }
}

// --- dispatch ---------------------------------------------------------------

void CCTouchDispatcher::touches(NSSet* touches, UIEvent* event, unsigned type) {
    if (type >= kCCTouchMax) {
        NSLog("CCTouchDispatcher: touches refused: invalid touch type %u", type);
        return;
    }
    if (!touches) return;

    // A dispatch started from inside a callback leaves the queue to the outer
    // one. The outermost unlocks and works the queue off however it is left,
    // a callback that throws included.
    struct Lock {
        CCTouchDispatcher* d;
        bool outermost;
        ~Lock() {
            if (!outermost) return;
            d->locked_ = false;
            d->applyPendingChanges();
        }
    } lock{this, !locked_};
    locked_ = true;

    const size_t targetedCount = targetedHandlers_.size();
    const size_t standardCount = standardHandlers_.size();
    // Swallowed touches are taken out of a copy, needed only when someone after
    // the targeted handlers could see them.
    Ref<NSMutableSet> mutableTouches;
    if (targetedCount && standardCount) mutableTouches = Ref<NSMutableSet>::adopt(touches->mutableCopy());
    NSSet* remaining = mutableTouches ? mutableTouches.get() : touches;

    const ccTouchHandlerHelperData& helper = handlerHelperData_[type];

    if (targetedCount) {
        for (NSObject* object : *touches) {
            UITouch* touch = static_cast<UITouch*>(object);
            // The arrays do not change while locked; each handler is kept alive
            // while its delegate runs anyway.
            for (size_t i = 0; i < targetedHandlers_.size(); ++i) {
                Ref<CCTargetedTouchHandler> handler = static_cast<CCTargetedTouchHandler*>(targetedHandlers_[i].get());
                CCTargetedTouchDelegate* delegate = handler->targetedDelegate();
                if (!delegate) continue;
                bool claimed = false;
                if (type == kCCTouchTypeBegan) {
                    // Required of every targeted delegate, whatever the bits say.
                    claimed = delegate->ccTouchBegan(touch, event);
                    if (claimed) handler->claimedTouches()->addObject(touch);
                } else if (handler->claimedTouches()->containsObject(touch)) {
                    claimed = true;
                    if (handler->enabledSelectors() & helper.type) (delegate->*helper.touchSel)(touch, event);
                    if (type == kCCTouchTypeEnded || type == kCCTouchTypeCancelled)
                        handler->claimedTouches()->removeObject(touch);
                }
                if (claimed && handler->swallowsTouches()) {
                    if (mutableTouches) mutableTouches->removeObject(touch);
                    break;
                }
            }
        }
    }

    if (standardCount && remaining->count() > 0) {
        for (size_t i = 0; i < standardHandlers_.size(); ++i) {
            Ref<CCStandardTouchHandler> handler = static_cast<CCStandardTouchHandler*>(standardHandlers_[i].get());
            if (!(handler->enabledSelectors() & helper.type)) continue;
            if (CCStandardTouchDelegate* delegate = handler->standardDelegate())
                (delegate->*helper.touchesSel)(remaining, event);
        }
    }

    mutableTouches = nullptr;
}

void CCTouchDispatcher::touchesBegan(NSSet* touches, UIEvent* event) {
    if (dispatchEvents_) this->touches(touches, event, kCCTouchTypeBegan);
}

void CCTouchDispatcher::touchesMoved(NSSet* touches, UIEvent* event) {
    if (dispatchEvents_) this->touches(touches, event, kCCTouchTypeMoved);
}

void CCTouchDispatcher::touchesEnded(NSSet* touches, UIEvent* event) {
    if (dispatchEvents_) this->touches(touches, event, kCCTouchTypeEnded);
}

void CCTouchDispatcher::touchesCancelled(NSSet* touches, UIEvent* event) {
    if (dispatchEvents_) this->touches(touches, event, kCCTouchTypeCancelled);
}
