// The root view controller: landscape only, frames the GL view before each
// rotation and holds the (never shown) banner view.
#pragma once

#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"
#include "host/uikit/UIViewController.h"

class LQBannerView;

class RootViewController : public UIViewController {
public:
    // The GL view is set as the view by the application delegate.
    void loadView() override {}
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    bool shouldAutorotate() override { return true; }
    unsigned supportedInterfaceOrientations() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    void hideBannerAdView();
    void showBannerAdView(bool top);
    LQBannerView* bannerView() const { return bannerView_.get(); }

    // The GL view's frame for an interface orientation.
    static CGRect frameForOrientation(int orientation);

protected:
    ~RootViewController() override;

private:
    Ref<LQBannerView> bannerView_;
};
