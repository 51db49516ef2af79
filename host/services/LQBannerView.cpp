/*
 * Implements an offline banner. loadRequest defers its outcome to the main queue, where the
 * publisher identifier and network reachability choose between the delegate's failure and success
 * callbacks. A successful load marks the banner as holding an advertisement, steps app_ on for
 * every load after the first, and redraws. paint, adName and the landing page all pick the
 * application as app_ modulo the sample list size, so app_ may grow without bound. The tap action
 * set in alloc_initWithFrame opens the landing page; its Close button, lqCloseLandingPage or the
 * destructor takes it down.
 */
#include "host/services/LQBannerView.h"

#include "host/foundation/NSLog.h"
#include "host/foundation/NSRunLoop.h"
#include "host/services/LQAdPage.h"

LQBannerView* LQBannerView::alloc_initWithFrame(CGRect frame) {
    return lqAllocInit<LQBannerView>([&](LQBannerView* v) {
        if (!v->initWithFrame(frame)) return false;
        v->setTapAction([v](int) { v->lqOpenLandingPage(); });
        return true;
    });
}

LQBannerView::~LQBannerView() { lqCloseLandingPage(); }

std::string LQBannerView::adName() const {
    return hasAd_ ? lqAdSampleApps()[app_ % lqAdSampleApps().size()].name : std::string();
}

void LQBannerView::loadRequest() {
    // A call made while a load is queued is dropped, so each queued load gives the delegate
    // exactly one outcome.
    if (loading_) return;
    loading_ = true;
    // The Ref keeps the view alive until the queued block runs, even if the caller releases it
    // first.
    Ref<LQBannerView> self(this);
    lqDispatchAsyncMain([self] {
        self->loading_ = false;
        LQAdErrorCode failure = !lqIsHexIdentifier(self->publisherId_, 15, false) ? LQAdErrorNoSession
                                : !lqAdNetworkReachable()                         ? LQAdErrorNetworkUnreachable
                                                                                  : LQAdErrorCode(0);
        if (failure) {
            if (auto d = self->delegate_.lock()) d->bannerViewDidFailToReceiveAd(self, lqAdError(failure));
            return;
        }
        // Each new request brings the next application.
        if (self->hasAd_) ++self->app_;
        self->hasAd_ = true;
        self->redraw();
        if (auto d = self->delegate_.lock()) d->bannerViewDidReceiveAd(self);
    });
}

std::vector<lqServiceOverlayView::Button> LQBannerView::buttons() const {
    if (!hasAd_) return {};
    return {{kBannerButton, bounds()}};
}

void LQBannerView::paint(lqOverlayCanvas& canvas) const {
    if (!hasAd_) return;  // nothing until an advertisement arrived
    const lqAdApp& app = lqAdSampleApps()[app_ % lqAdSampleApps().size()];
    float w = bounds().size.width;
    float h = bounds().size.height;
    lqColor back = app.colour;
    // Pressed, each channel moves a quarter of the way to white: a red of 40 becomes 40 + 215 / 4
    // = 93.
    if (pressedButton() == kBannerButton)
        back = {static_cast<uint8_t>(back.r + (255 - back.r) / 4), static_cast<uint8_t>(back.g + (255 - back.g) / 4),
                static_cast<uint8_t>(back.b + (255 - back.b) / 4), 255};
    canvas.fill(CGRectMake(0, 0, w, h), back);
    canvas.fillRounded(CGRectMake(6, (h - 36) / 2, 36, 36), 8, {255, 255, 255, 230});
    canvas.text(app.name, CGRectMake(50, 4, w - 90, h / 2 - 2), 15, true, {255, 255, 255, 255}, lqTextAlign::Left);
    canvas.text(app.tagline, CGRectMake(50, h / 2, w - 90, h / 2 - 4), 11, false, {240, 240, 240, 255},
                lqTextAlign::Left);
    canvas.fillRounded(CGRectMake(w - 34, 4, 28, 16), 4, {0, 0, 0, 90});
    canvas.text("Ad", CGRectMake(w - 34, 4, 28, 16), 10, true, {255, 255, 255, 255}, lqTextAlign::Center);
}

void LQBannerView::lqOpenLandingPage() {
    if (!hasAd_ || landing_) return;
    landing_ = Ref<LQAdPageView>::adopt(LQAdPageView::alloc_initWithFrame(CGRectZero));
    landing_->setStyle(LQAdPageView::Style::Featured);
    landing_->setTitle("Advertisement");
    landing_->setApps({lqAdSampleApps()[app_ % lqAdSampleApps().size()]});
    landing_->setTapAction([this](int button) {
        if (button == LQAdPageView::kCloseButton) lqCloseLandingPage();
    });
    if (!landing_->showOverKeyWindow()) lqCloseLandingPage();
}

void LQBannerView::lqCloseLandingPage() {
    if (!landing_) return;
    // landing_ is cleared before dismiss so a re-entrant close or open finds no page, while the
    // local Ref keeps the page alive through dismiss.
    Ref<LQAdPageView> page = landing_;
    landing_ = nullptr;
    page->setTapAction(nullptr);
    page->dismiss();
}

std::string LQBannerView::description() const {
    return lqFormat("<%s = %p | frame = (%g, %g, %g, %g) | hidden = %s | ad = %s>", className().c_str(),
                    static_cast<const void*>(this), frame().origin.x, frame().origin.y, frame().size.width,
                    frame().size.height, isHidden() ? "YES" : "NO", hasAd_ ? "YES" : "NO");
}
