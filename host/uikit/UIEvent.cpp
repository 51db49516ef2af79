/*
 * Holds one event's touches as references and builds a fresh mutable set from them on each
 * request, either all of them or those of one view or window. lqSetTouches replaces the whole list
 * and the timestamp together.
 */
#include "host/uikit/UIEvent.h"

#include "host/foundation/NSSet.h"
#include "host/uikit/UITouch.h"

UIEvent::~UIEvent() = default;

UIEvent* UIEvent::lqMake() { return new UIEvent(); }

void UIEvent::lqSetTouches(const std::vector<UITouch*>& touches, NSTimeInterval timestamp) {
    // The new list is filled before the swap, so a touch that is in both the old and the new list
    // stays held throughout.
    std::vector<Ref<UITouch>> next(touches.begin(), touches.end());
    touches_.swap(next);
    timestamp_ = timestamp;
}

NSSet* UIEvent::allTouches() const {
    NSMutableSet* s = NSMutableSet::setWithCapacity(static_cast<NSUInteger>(touches_.size()));
    for (const Ref<UITouch>& t : touches_) s->addObject(t.get());
    return s;
}

// A null view matches nothing, so touches that have no view are not returned for it.
NSSet* UIEvent::touchesForView(const UIView* view) const {
    NSMutableSet* s = NSMutableSet::set();
    for (const Ref<UITouch>& t : touches_)
        if (view && t->view() == view) s->addObject(t.get());
    return s;
}

NSSet* UIEvent::touchesForWindow(const UIWindow* window) const {
    NSMutableSet* s = NSMutableSet::set();
    for (const Ref<UITouch>& t : touches_)
        if (window && t->window() == window) s->addObject(t.get());
    return s;
}
