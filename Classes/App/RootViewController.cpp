/*
 * Keeps the root controller in landscape only and resizes the director's GL view to the new
 * orientation's frame before each rotation. The banner view is made the first time the view
 * appears and dropped when the view unloads. showBannerAdView moves the banner but always leaves
 * it hidden.
 */
#include "Classes/App/RootViewController.h"

#include "engine/core/CCDirector.h"
#include "engine/platform/EAGLView.h"
#include "host/services/LQBannerView.h"
#include "host/services/LQServiceSettings.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIScreen.h"

RootViewController::~RootViewController() = default;

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return UIInterfaceOrientationIsLandscape(orientation);
}

unsigned RootViewController::supportedInterfaceOrientations() { return UIInterfaceOrientationMaskLandscape; }

// Portrait keeps the bounds, landscape swaps width and height at origin zero, and any other value
// gives CGRectZero. Example: 320 x 480 bounds in landscape give 0, 0, 480, 320, and at content
// scale 2 they give 960 x 640.
CGRect RootViewController::frameForOrientation(int orientation) {
    CGRect bounds = UIScreen::mainScreen()->bounds();
    float w = bounds.size.width, h = bounds.size.height;
    CGRect rect = CGRectZero;
    if (UIInterfaceOrientationIsPortrait(orientation)) rect = CGRectMake(bounds.origin.x, bounds.origin.y, w, h);
    else if (UIInterfaceOrientationIsLandscape(orientation)) rect = CGRectMake(0, 0, h, w);
    if (CCDirector* director = CCDirector::existingDirector()) {
        float scale = static_cast<CCDirectorIOS*>(director)->contentScaleFactor();
        // The scale applies only when a director already exists, so the launch call before the
        // director has a view gets unscaled points.
        if (scale != 1) {
            rect.size.width *= scale;
            rect.size.height *= scale;
        }
    }
    return rect;
}

void RootViewController::willRotateToInterfaceOrientation(int orientation, double duration) {
    UIViewController::willRotateToInterfaceOrientation(orientation, duration);
    CCDirector* director = CCDirector::existingDirector();
    if (!director) return;
    // The view is resized before rotation begins, and only when the director has a GL view.
    if (EAGLView* view = director->openGLView()) view->setFrame(frameForOrientation(orientation));
}

void RootViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Made once; later appearances keep the same banner.
    if (bannerView_) return;
    bannerView_ = Ref<LQBannerView>::adopt(LQBannerView::alloc_initWithFrame(CGRectMake(0, 0, 320, 50)));
    bannerView_->setPublisherId(kBannerPublisherId);
    bannerView_->setRootViewController(this);
    if (UIView* v = view()) v->addSubview(bannerView_.get());
    bannerView_->loadRequest();
}

void RootViewController::viewDidUnload() {
    UIViewController::viewDidUnload();
    // Dropping the banner lets the next viewWillAppear make a new one.
    bannerView_ = nullptr;
}

void RootViewController::hideBannerAdView() {
    if (bannerView_) bannerView_->setHidden(true);
}

void RootViewController::showBannerAdView(bool top) {
    if (!bannerView_) return;
    // Placed but kept hidden: the banner is never shown.
    bannerView_->setHidden(true);
    CGRect bounds = UIScreen::mainScreen()->bounds();
    // x is half the landscape width, and y is 25 points in from the top or bottom for the 50-point
    // banner: 480 x 320 gives (240, 25) or (240, 295).
    float x = bounds.size.height / 2;
    bannerView_->setCenter(CGPointMake(x, top ? 25 : bounds.size.width - 25));
}
