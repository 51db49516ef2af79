/*
 * Manages a controller's view and its modal links. view() loads the view on first use, and setView
 * moves the back pointer that makes the controller the view's next responder. Presenting sets an
 * owning modal_ on the presenter and an unowned presenter_ on the presented controller before
 * laying the presented view over the window. Dismissal clears both links and removes the view, and
 * the destructor clears back pointers that still name this controller.
 */
#include "host/uikit/UIViewController.h"

#include "host/uikit/UIScreen.h"
#include "host/uikit/UIView.h"
#include "host/uikit/UIWindow.h"

UIViewController* UIViewController::alloc_init() {
    return lqAllocInit<UIViewController>([](UIViewController* c) { return c->init(); });
}

bool UIViewController::initWithNibName(const std::string&, NSObject*) { return true; }

UIViewController::~UIViewController() {
    if (modal_) modal_->presenter_ = nullptr;
    // Cleared only when the pointer still names this controller, because another controller's
    // setView may have taken the view.
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
}

UIView* UIViewController::view() {
    if (!view_) {
        loadView();
        // viewDidLoad runs only when loadView produced a view; otherwise the next call to view()
        // tries loading again.
        if (view_) viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(UIView* view) {
    if (view_ == view) return;
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
    view_ = view;
    if (view) view->viewController_ = this;
}

void UIViewController::loadView() {
    UIScreen* screen = UIScreen::mainScreen();
    UIView* v = UIView::alloc_initWithFrame(screen ? screen->bounds() : CGRectZero);
    setView(v);
    v->release();
}

void UIViewController::didReceiveMemoryWarning() {
    if (view_ && !view_->window()) {
        // Only a view in no window is dropped; a later call to view() loads a new one.
        setView(nullptr);
        viewDidUnload();
    }
}

unsigned UIViewController::supportedInterfaceOrientations() {
    unsigned mask = 0;
    // Asks about every value from Portrait through LandscapeLeft and sets the bit whose number is
    // that value for each orientation allowed.
    for (int o = UIInterfaceOrientationPortrait; o <= UIInterfaceOrientationLandscapeLeft; ++o)
        if (shouldAutorotateToInterfaceOrientation(o)) mask |= 1u << o;
    return mask;
}

UIResponder* UIViewController::nextResponder() const { return view_ ? view_->superview() : nullptr; }

void UIViewController::presentModalViewController(UIViewController* controller, bool) {
    // Rejects a null controller, a second modal, a controller already presented elsewhere and
    // self-presentation.
    if (!controller || modal_ || controller->presenter_ || controller == this) return;
    modal_ = controller;
    controller->presenter_ = this;
    UIView* host = view();
    UIView* cover = controller->view();
    // The links are already set here, so with a missing view the controller stays recorded as
    // presented, though nothing is shown.
    if (!host || !cover) return;
    UIView* over = host->window() ? static_cast<UIView*>(host->window()) : host;
    cover->setFrame(over->bounds());
    over->addSubview(cover);
    controller->viewWillAppear(false);
    controller->viewDidAppear(false);
}

void UIViewController::dismissModalViewControllerAnimated(bool animated) {
    if (!modal_) {
        // A presented controller with no modal of its own forwards the call, so its presenter
        // dismisses it.
        if (presenter_) presenter_->dismissModalViewControllerAnimated(animated);
        return;
    }
    // Held until the view is gone: the presenter's reference may be the last one.
    Ref<UIViewController> gone = modal_;
    modal_ = nullptr;
    gone->presenter_ = nullptr;
    if (gone->isViewLoaded()) gone->view()->removeFromSuperview();
}
