// The banner advertising network's banner, offline: a 320 x 50 point view
// the application places itself. loadRequest fetches an advertisement (on
// the main queue, never inside the call) and draws it; it fails when the
// publisher identifier is not 15 hex digits or the network is unreachable.
// A tap on a loaded banner opens the advertised application's page over the
// root view controller's window, with a Close button.
#pragma once

#include <string>

#include "host/foundation/LQWeak.h"
#include "host/services/lqServiceOverlay.h"

class NSError;
class UIViewController;
class LQAdPageView;
class LQBannerView;

// The callbacks (all optional).
class LQBannerViewDelegate {
public:
    virtual ~LQBannerViewDelegate() = default;
    virtual void bannerViewDidReceiveAd(LQBannerView* view) { (void)view; }
    virtual void bannerViewDidFailToReceiveAd(LQBannerView* view, NSError* error) {
        (void)view;
        (void)error;
    }
};

class LQBannerView : public lqServiceOverlayView {
public:
    static constexpr float kWidth = 320;
    static constexpr float kHeight = 50;
    static constexpr int kBannerButton = 0;

    static LQBannerView* alloc_initWithFrame(CGRect frame);  // owned by the caller

    const std::string& publisherId() const { return publisherId_; }
    void setPublisherId(const std::string& id) { publisherId_ = id; }
    // Not retained: the controller owns the banner.
    UIViewController* rootViewController() const { return rootViewController_; }
    void setRootViewController(UIViewController* controller) { rootViewController_ = controller; }
    // Not retained: one that is an NSObject stops being the delegate when it
    // goes, so a load still queued for it reaches nobody.
    LQBannerViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(LQBannerViewDelegate* delegate) { delegate_ = delegate; }

    void loadRequest();
    bool hasAd() const { return hasAd_; }
    // The advertised application's name, empty until an advertisement arrived.
    std::string adName() const;

    // ---- Host side: the page a tap opened, and its Close button ----
    LQAdPageView* lqLandingPage() const { return landing_; }
    void lqOpenLandingPage();
    void lqCloseLandingPage();

    std::string description() const override;

protected:
    ~LQBannerView() override;

    std::vector<Button> buttons() const override;
    void paint(lqOverlayCanvas& canvas) const override;

private:
    std::string publisherId_;
    UIViewController* rootViewController_ = nullptr;  // not owned
    LQWeak<LQBannerViewDelegate> delegate_;
    bool hasAd_ = false;
    bool loading_ = false;
    size_t app_ = 0;
    Ref<LQAdPageView> landing_;
};
