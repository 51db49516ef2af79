/*
 * Implements the view tree: each view holds references to its subviews and keeps an unowned
 * pointer back to its superview. Insertion and removal keep both links consistent and then call
 * moved, which sends didMoveToSuperview and, when the window changed, didMoveToWindow to the whole
 * moved subtree. Coordinates convert through the root of the tree, and layoutIfNeeded walks the
 * tree top down, clearing each view's mark before its layoutSubviews runs.
 */
#include "host/uikit/UIView.h"

#include <cstdio>

#include "host/uikit/UIViewController.h"
#include "host/uikit/UIWindow.h"

UIView* UIView::alloc_initWithFrame(CGRect frame) {
    return lqAllocInit<UIView>([&](UIView* v) { return v->initWithFrame(frame); });
}

bool UIView::initWithFrame(CGRect frame) {
    // The qualified call runs this class's setFrame even when a subclass overrides it. Layout is
    // marked here as well, because setFrame marks only when the size differs from the current one.
    UIView::setFrame(frame);
    needsLayout_ = true;
    return true;
}

UIView::~UIView() {
    // Subviews outlive nothing of ours: cut their back pointers before our
    // references go, in case someone else keeps them.
    for (Ref<UIView>& v : subviews_) v->superview_ = nullptr;
}

void UIView::setFrame(CGRect frame) {
    // Only a size change marks layout; moving the origin alone does not.
    if (frame.size != bounds_.size) needsLayout_ = true;
    origin_ = frame.origin;
    bounds_.size = frame.size;
}

void UIView::setBounds(CGRect bounds) {
    if (bounds.size != bounds_.size) {
        // The centre stays where it is, as the platform's bounds change does.
        CGPoint c = center();
        bounds_ = bounds;
        // Example: a frame at (0, 0) sized 100 by 100 has its centre at (50, 50). New bounds of 40
        // by 20 give an origin of (30, 40), so the centre is still (50, 50).
        origin_ = {c.x - bounds.size.width / 2, c.y - bounds.size.height / 2};
        needsLayout_ = true;
    } else {
        bounds_ = bounds;
    }
}

void UIView::setCenter(CGPoint c) { origin_ = {c.x - bounds_.size.width / 2, c.y - bounds_.size.height / 2}; }

// ---- Hit testing ----

bool UIView::pointInside(CGPoint point, UIEvent*) const { return CGRectContainsPoint(bounds_, point); }

UIView* UIView::hitTest(CGPoint point, UIEvent* event) {
    // Any of these conditions also hides the whole subtree from hit testing, because the subviews
    // are never tried.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01f || !pointInside(point, event)) return nullptr;
    // Walks from the last subview down to the first, so the frontmost view wins. The bound check
    // skips indices that a nested hitTest left past the end by removing subviews.
    for (size_t i = subviews_.size(); i-- > 0;) {
        if (i >= subviews_.size()) continue;
        UIView* sub = subviews_[i].get();
        // Converts into the subview's bounds coordinates. Example: the point (30, 40) with the
        // subview's frame origin at (10, 10) and its bounds origin at (0, 5) becomes (20, 35).
        CGPoint p{point.x - sub->origin_.x + sub->bounds_.origin.x, point.y - sub->origin_.y + sub->bounds_.origin.y};
        if (UIView* hit = sub->hitTest(p, event)) return hit;
    }
    return this;
}

// ---- Tree ----

NSArrayOf<UIView>* UIView::subviews() const {
    NSMutableArrayOf<UIView>* a =
        NSMutableArrayOf<UIView>::arrayWithCapacity(static_cast<NSUInteger>(subviews_.size()));
    for (const Ref<UIView>& v : subviews_) a->addObject(v.get());
    return a;
}

UIWindow* UIView::window() const {
    // A window is itself a view, so a window answers itself.
    for (const UIView* v = this; v; v = v->superview_) {
        if (auto* w = dynamic_cast<const UIWindow*>(v)) return const_cast<UIWindow*>(w);
    }
    return nullptr;
}

bool UIView::isDescendantOfView(const UIView* view) const {
    for (const UIView* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

void UIView::removeSubviewAt(size_t index) {
    // Keep the view alive until the tree is consistent and it has been told.
    Ref<UIView> v = subviews_[index];
    // The old window is read before unlinking so moved can tell whether it changed.
    UIWindow* oldWindow = v->window();
    subviews_.erase(subviews_.begin() + static_cast<std::ptrdiff_t>(index));
    v->superview_ = nullptr;
    v->moved(oldWindow);
}

void UIView::insertSubview(UIView* view, NSUInteger index) {
    // Inserting the view itself or one of this view's ancestors would make a cycle, so such a call
    // is ignored.
    if (!view || view == this || isDescendantOfView(view)) return;
    // Holds the view while it is out of its old superview's list, which may have held the last
    // reference.
    Ref<UIView> keep(view);
    UIWindow* oldWindow = view->window();
    if (UIView* old = view->superview_) {
        for (size_t i = 0; i < old->subviews_.size(); ++i) {
            if (old->subviews_[i].get() == view) {
                old->subviews_.erase(old->subviews_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        view->superview_ = nullptr;
    }
    // The old entry is already removed, so the index counts positions without it. Past the end,
    // the view is appended.
    size_t at = index > subviews_.size() ? subviews_.size() : index;
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(at), keep);
    view->superview_ = this;
    view->moved(oldWindow);
}

void UIView::addSubview(UIView* view) { insertSubview(view, static_cast<NSUInteger>(subviews_.size())); }

void UIView::bringSubviewToFront(UIView* view) {
    // insertSubview takes the view out of the list first, so adding it again moves it to the end.
    if (view && view->superview_ == this) addSubview(view);
}

void UIView::sendSubviewToBack(UIView* view) {
    if (view && view->superview_ == this) insertSubview(view, 0);
}

void UIView::removeFromSuperview() {
    UIView* s = superview_;
    if (!s) return;
    for (size_t i = 0; i < s->subviews_.size(); ++i) {
        if (s->subviews_[i].get() == this) {
            s->removeSubviewAt(i);
            return;
        }
    }
}

void UIView::moved(UIWindow* oldWindow) {
    // Keeps this view alive through callbacks that might remove it from its superview.
    Ref<UIView> keep(this);
    didMoveToSuperview();
    if (window() != oldWindow) {
        // Every view of the moved subtree changed window.
        std::vector<Ref<UIView>> todo{keep};
        for (size_t i = 0; i < todo.size(); ++i) {
            todo[i]->didMoveToWindow();
            for (const Ref<UIView>& sub : todo[i]->subviews_) todo.push_back(sub);
        }
    }
}

// ---- Coordinates ----

CGPoint UIView::toRoot(CGPoint p) const {
    // Each step adds the view's frame origin and subtracts its bounds origin. The root's own step
    // is not applied, so the result is in the root's bounds coordinates.
    for (const UIView* v = this; v->superview_; v = v->superview_) {
        p.x = p.x - v->bounds_.origin.x + v->origin_.x;
        p.y = p.y - v->bounds_.origin.y + v->origin_.y;
    }
    return p;
}

CGPoint UIView::fromRoot(CGPoint p) const {
    std::vector<const UIView*> chain;
    // The chain is gathered bottom up and then undone top down, the reverse of toRoot.
    for (const UIView* v = this; v->superview_; v = v->superview_) chain.push_back(v);
    for (size_t i = chain.size(); i-- > 0;) {
        const UIView* v = chain[i];
        p.x = p.x - v->origin_.x + v->bounds_.origin.x;
        p.y = p.y - v->origin_.y + v->bounds_.origin.y;
    }
    return p;
}

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
    CGPoint r = toRoot(point);
    return view ? view->fromRoot(r) : r;
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
    return fromRoot(view ? view->toRoot(point) : point);
}

CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const {
    // Only the origin moves: views have no transform, so the size is unchanged.
    return {convertPointToView(rect.origin, view), rect.size};
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* view) const {
    return {convertPointFromView(rect.origin, view), rect.size};
}

// ---- Layout ----

void UIView::layoutIfNeeded() {
    // Keeps this view alive in case its own layoutSubviews removes it from the tree.
    Ref<UIView> keep(this);
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    // By index: a layoutSubviews may add or remove subviews.
    for (size_t i = 0; i < subviews_.size(); ++i) {
        Ref<UIView> sub = subviews_[i];
        sub->layoutIfNeeded();
    }
}

// ---- Responder chain ----

UIResponder* UIView::nextResponder() const {
    // A view's controller comes before its superview in the responder chain.
    if (viewController_) return viewController_;
    return superview_;
}

std::string UIView::description() const {
    char buf[160];
    CGRect f = frame();
    std::snprintf(buf, sizeof buf, "; frame = (%g %g; %g %g)%s>", f.origin.x, f.origin.y, f.size.width, f.size.height,
                  hidden_ ? "; hidden = YES" : "");
    std::string base = NSObject::description();
    base.pop_back();
    return base + buf;
}
