/*
 * Implements the interstitial client as one lazily made global. startSession only validates the
 * stored identifier and signature. cacheMoreApps queues a load whose block sets cached_ on
 * success, and presents at once if showMoreApps asked for that through showWhenLoaded_.
 * showMoreApps presents directly only when a page is cached and the session is started. present
 * needs this object to still be the global and a host window to exist.
 */
#include "host/services/LQInterstitialAds.h"

#include "host/foundation/NSLog.h"
#include "host/foundation/NSRunLoop.h"
#include "host/services/LQAdPage.h"

namespace {

LQInterstitialAds* gAds = nullptr;

}  // namespace

LQInterstitialAds* LQInterstitialAds::sharedInterstitialAds() {
    if (!gAds) gAds = new LQInterstitialAds();
    return gAds;
}

void LQInterstitialAds::purgeSharedInterstitialAds() {
    LQInterstitialAds* a = gAds;
    if (!a) return;
    gAds = nullptr;
    a->delegate_ = nullptr;
    a->lqClose();
    a->release();
}

LQInterstitialAds::~LQInterstitialAds() {
    if (page_) {
        page_->setTapAction(nullptr);
        page_->dismiss();
    }
}

void LQInterstitialAds::startSession() {
    // Recomputed on each call and cached_ is left alone, so starting again keeps a page cached
    // earlier.
    started_ = lqIsHexIdentifier(appId_, 24, false) && lqIsHexIdentifier(signature_, 40, false);
    if (!started_) NSLog("Interstitial ads: the application identifier or signature is not valid; no session");
}

void LQInterstitialAds::cacheMoreApps() {
    if (loading_) return;
    loading_ = true;
    Ref<LQInterstitialAds> self(this);
    lqDispatchAsyncMain([self] {
        self->loading_ = false;
        bool show = self->showWhenLoaded_;
        // The flag is consumed whatever the outcome, so a failed load leaves no pending show for a
        // later one.
        self->showWhenLoaded_ = false;
        if (!self->started_ || !lqAdNetworkReachable()) {
            if (auto d = self->delegate_.lock()) d->moreAppsPageDidFailToLoad();
            return;
        }
        self->cached_ = true;
        if (show) self->present();
    });
}

void LQInterstitialAds::showMoreApps() {
    if (page_) return;
    if (cached_ && started_) {
        present();
        return;
    }
    showWhenLoaded_ = true;
    cacheMoreApps();
}

void LQInterstitialAds::present() {
    // With no host window this returns quietly: the requested page does not appear and the
    // delegate is not told.
    if (page_ || gAds != this || !lqServiceOverlayView::hostWindow()) return;
    page_ = Ref<LQAdPageView>::adopt(LQAdPageView::alloc_initWithFrame(CGRectZero));
    page_->setStyle(LQAdPageView::Style::List);
    page_->setTitle("More Apps");
    page_->setApps(lqAdSampleApps());
    page_->setTapAction([this](int button) {
        if (button == LQAdPageView::kCloseButton) lqClose();
    });
    page_->showOverKeyWindow();
}

void LQInterstitialAds::lqClose() {
    if (!page_) return;
    Ref<LQAdPageView> page = page_;
    page_ = nullptr;
    page->setTapAction(nullptr);
    page->dismiss();
}

std::string LQInterstitialAds::description() const {
    return lqFormat("<%s = %p | session = %s | cached = %s | showing = %s>", className().c_str(),
                    static_cast<const void*>(this), started_ ? "YES" : "NO", cached_ ? "YES" : "NO",
                    page_ ? "YES" : "NO");
}
