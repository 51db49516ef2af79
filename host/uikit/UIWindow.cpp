/*
 * Makes a UIView the root of a shown view tree. A window registers with UIApplication when its
 * init succeeds and unregisters when destroyed, and whether it is the key window is held by
 * UIApplication, not by the window. makeKeyAndVisible, or setting a root controller while visible,
 * runs showRootViewController. That picks an orientation from the controller's mask, swaps frame
 * width and height when crossing between portrait and landscape, installs the root view and sends
 * the rotation and appearance callbacks. appeared_ records the controller already shown so repeat
 * calls do nothing. sendEvent hit-tests each began touch once, then delivers touches grouped by
 * phase and by view.
 */
#include "host/uikit/UIWindow.h"

#include <algorithm>

#include "host/foundation/NSSet.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UITouch.h"
#include "host/uikit/UIViewController.h"

UIWindow* UIWindow::alloc_initWithFrame(CGRect frame) {
    return lqAllocInit<UIWindow>([&](UIWindow* w) { return w->initWithFrame(frame); });
}

bool UIWindow::initWithFrame(CGRect frame) {
    if (!UIView::initWithFrame(frame)) return false;
    // Starts hidden so nothing is shown before makeKeyAndVisible; registration happens only after
    // the base init succeeded.
    setHidden(true);
    UIApplication::lqWindowMade(this);
    return true;
}

UIWindow::~UIWindow() { UIApplication::lqWindowGone(this); }

void UIWindow::makeKeyWindow() { UIApplication::sharedApplication()->lqSetKeyWindow(this); }

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication()->keyWindow() == this; }

void UIWindow::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
    showRootViewController();
}

void UIWindow::setRootViewController(UIViewController* controller) {
    if (rootViewController_ == controller) return;
    Ref<UIViewController> old = rootViewController_;
    // Only removes the old root view if it is still this window's child; isViewLoaded is checked
    // first so view() is not called on a controller that never loaded one.
    if (old && old->isViewLoaded() && old->view()->superview() == this) old->view()->removeFromSuperview();
    rootViewController_ = controller;
    // Clearing appeared_ lets showRootViewController run again for the new controller; a hidden
    // window leaves that to makeKeyAndVisible.
    appeared_ = nullptr;
    if (!isHidden()) showRootViewController();
}

void UIWindow::showRootViewController() {
    Ref<UIViewController> vc = rootViewController_;
    if (!vc || appeared_ == vc.get()) return;
    unsigned mask = vc->supportedInterfaceOrientations();
    int o = UIInterfaceOrientationPortrait;
    // An empty mask counts as portrait allowed. With only the two landscape bits set,
    // LandscapeRight is chosen because it is tested first.
    if (mask == 0 || (mask & UIInterfaceOrientationMaskPortrait)) o = UIInterfaceOrientationPortrait;
    else if (mask & UIInterfaceOrientationMaskLandscapeRight) o = UIInterfaceOrientationLandscapeRight;
    else if (mask & UIInterfaceOrientationMaskLandscapeLeft) o = UIInterfaceOrientationLandscapeLeft;
    else if (mask & UIInterfaceOrientationMaskPortraitUpsideDown) o = UIInterfaceOrientationPortraitUpsideDown;

    int from = orientation_;
    bool turning = o != from;
    if (turning) vc->willRotateToInterfaceOrientation(o, 0);
    // Swaps sides only when crossing between portrait and landscape: a 320 x 480 frame turning
    // landscape becomes 480 x 320, and the bounds origin is reset to 0, 0.
    if (UIInterfaceOrientationIsLandscape(o) != UIInterfaceOrientationIsLandscape(from)) {
        CGSize s = frame().size;
        float longSide = std::max(s.width, s.height), shortSide = std::min(s.width, s.height);
        CGRect f = frame();
        f.size = UIInterfaceOrientationIsLandscape(o) ? CGSize{longSide, shortSide} : CGSize{shortSide, longSide};
        setFrame(f);
        setBounds({{0, 0}, f.size});
    }
    orientation_ = o;
    vc->orientation_ = o;

    vc->viewWillAppear(false);
    if (UIView* root = vc->view()) {
        Ref<UIView> keep(root);
        if (root->superview() != this) addSubview(root);
        root->setFrame(bounds());
    }
    if (turning) vc->didRotateFromInterfaceOrientation(from);
    appeared_ = vc.get();
    vc->viewDidAppear(false);
}

void UIWindow::sendEvent(UIEvent* event) {
    if (!event) return;
    Ref<UIEvent> keepEvent(event);
    // A copy: handlers may start another event's bookkeeping.
    std::vector<Ref<UITouch>> touches = event->lqTouches();

    for (const Ref<UITouch>& t : touches) {
        // A touch is hit-tested only at its began phase and only once; later events reuse the view
        // stored on the touch.
        if (t->window() != this || t->phase() != UITouchPhaseBegan || t->lqHitTested()) continue;
        t->lqSetHitTested();
        UIView* hit = hitTest(t->locationInView(nullptr), event);
        bool taken = false;
        // A view without multiple touch already following another live touch refuses this one,
        // which is then marked undelivered.
        if (hit && !hit->isMultipleTouchEnabled()) {
            for (const Ref<UITouch>& o : touches) {
                if (o != t && o->view() == hit && o->phase() != UITouchPhaseEnded &&
                    o->phase() != UITouchPhaseCancelled)
                    taken = true;
            }
        }
        t->lqSetView(taken ? nullptr : hit);
        t->lqSetDelivered(!taken && hit);
    }

    static const UITouchPhase phases[] = {UITouchPhaseBegan, UITouchPhaseMoved, UITouchPhaseEnded,
                                          UITouchPhaseCancelled};
    for (UITouchPhase phase : phases) {
        std::vector<Ref<UIView>> views;
        for (const Ref<UITouch>& t : touches) {
            if (t->window() != this || !t->lqDelivered() || t->phase() != phase || !t->view()) continue;
            if (std::find(views.begin(), views.end(), t->view()) == views.end()) views.emplace_back(t->view());
        }
        for (const Ref<UIView>& v : views) {
            NSMutableSet* set = NSMutableSet::set();
            for (const Ref<UITouch>& t : touches)
                if (t->window() == this && t->lqDelivered() && t->phase() == phase && t->view() == v.get())
                    set->addObject(t.get());
            switch (phase) {
                case UITouchPhaseBegan: v->touchesBegan(set, event); break;
                case UITouchPhaseMoved: v->touchesMoved(set, event); break;
                case UITouchPhaseEnded: v->touchesEnded(set, event); break;
                default: v->touchesCancelled(set, event); break;
            }
        }
    }
}

UIResponder* UIWindow::nextResponder() const { return UIApplication::sharedApplication(); }
