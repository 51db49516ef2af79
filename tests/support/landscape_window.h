// A key window the size of the screen whose root controller turns only to
// landscape, as the game's does, and touches delivered into it: the stage for
// tests of what the host and the game show over the play scene.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/backends/lqTouchInput.h"
#include "host/services/lqServiceOverlay.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UIViewController.h"
#include "host/uikit/UIWindow.h"

namespace lqtest {

class LandscapeController : public UIViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(int o) override { return UIInterfaceOrientationIsLandscape(o); }

protected:
    ~LandscapeController() override = default;
};

// For fixtures to derive from; the members keep the names the tests use.
class LandscapeWindow {
protected:
    // Select the device profile first: the window takes the screen's bounds.
    void openWindow() {
        window = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame(UIScreen::mainScreen()->bounds()));
        root = Ref<LandscapeController>::adopt(
            lqAllocInit<LandscapeController>([](LandscapeController* c) { return c->init(); }));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        input = std::make_unique<lqTouchInput>();
    }
    // Also ends the application the window made, so the next test starts without one.
    void closeWindow() {
        input.reset();
        root = nullptr;
        window = nullptr;
        UIApplication::lqDestroySharedApplication();
    }

    // A touch going down and up at a point in window coordinates.
    void tap(CGPoint p) {
        input->deliver({{1, UITouchPhaseBegan, p}}, 1.0);
        input->deliver({{1, UITouchPhaseEnded, p}}, 1.1);
    }
    void tapButton(lqServiceOverlayView* view, int button) {
        CGRect r = view->convertRectToView(view->buttonFrame(button), nullptr);
        ASSERT_GT(r.size.width, 0) << "no button " << button;
        tap(CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r)));
    }

    Ref<UIWindow> window;
    Ref<LandscapeController> root;
    std::unique_ptr<lqTouchInput> input;
};

}  // namespace lqtest
