// A window: the root of a view tree shown on the screen. Windows start hidden
// (makeKeyAndVisible shows one) and lie on the screen at their frame, in the
// order they were made.
//
// Orientation. The screen reports its bounds in portrait (UIScreen), and the
// game runs in landscape through a root view controller that allows only the
// landscape orientations. Here a window turns as a whole:
//   - When a window with a root view controller is made key and visible (or
//     gets a root view controller while visible), it asks the controller's
//     supportedInterfaceOrientations. Portrait allowed: it stays portrait.
//     Otherwise it takes LandscapeRight (3) if allowed, else LandscapeLeft (4).
//   - Turning to landscape: the controller gets willRotateToInterfaceOrientation
//     (o, 0); the window's frame and bounds become (0, 0, long side, short side)
//     of the size it was made with, e.g. 480 x 320 for a 320 x 480 screen; then
//     the root view's frame is set to the window's bounds (so whatever frame the
//     controller gave it in willRotate is replaced by the landscape rectangle);
//     then didRotateFromInterfaceOrientation(portrait).
//   - The root view is added to the window if it is not in it yet, framed to
//     the window's bounds, and the controller gets viewWillAppear(false) and
//     viewDidAppear(false) once per root controller.
// Window coordinates of a landscape window are landscape points, origin at the
// top left of the landscape screen, y down; touch locations are given in them
// (and so in the root view's coordinates). The backends' screen is the
// landscape screen; the compositor draws each window at its frame.
#pragma once

#include "host/uikit/UIView.h"

class UIViewController;

class UIWindow : public UIView {
public:
    static UIWindow* alloc_initWithFrame(CGRect frame);  // owned by the caller
    bool initWithFrame(CGRect frame) override;

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    UIViewController* rootViewController() const { return rootViewController_; }
    // Owning, as the platform's property.
    void setRootViewController(UIViewController* controller);
    int interfaceOrientation() const { return orientation_; }

    // Delivers the touches of the event that belong to this window: a touch
    // that began gets the view hitTest finds under it (kept for the touch's
    // life); each view then gets touchesBegan/Moved/Ended/Cancelled with the
    // set of its touches in that phase, phases in that order, views in the
    // order of their first touch. A view without multipleTouchEnabled that
    // already follows a touch is not given another one: that touch goes to
    // no view.
    virtual void sendEvent(UIEvent* event);

    UIWindow* window() const override { return const_cast<UIWindow*>(this); }
    UIResponder* nextResponder() const override;

protected:
    ~UIWindow() override;

private:
    void showRootViewController();

    Ref<UIViewController> rootViewController_;
    UIViewController* appeared_ = nullptr;  // the controller that got viewWillAppear; not owned
    int orientation_ = 1;                   // UIInterfaceOrientationPortrait
};
