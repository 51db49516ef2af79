#include "host/uikit/UIViewController.h"

#include "host/uikit/UIScreen.h"
#include "host/uikit/UIView.h"

UIViewController* UIViewController::alloc_init() {
    return lqAllocInit<UIViewController>([](UIViewController* c) { return c->init(); });
}

bool UIViewController::initWithNibName(const std::string&, NSObject*) { return true; }

UIViewController::~UIViewController() {
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
}

UIView* UIViewController::view() {
    if (!view_) {
        loadView();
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
        setView(nullptr);
        viewDidUnload();
    }
}

unsigned UIViewController::supportedInterfaceOrientations() {
    unsigned mask = 0;
    for (int o = UIInterfaceOrientationPortrait; o <= UIInterfaceOrientationLandscapeLeft; ++o)
        if (shouldAutorotateToInterfaceOrientation(o)) mask |= 1u << o;
    return mask;
}

UIResponder* UIViewController::nextResponder() const { return view_ ? view_->superview() : nullptr; }
