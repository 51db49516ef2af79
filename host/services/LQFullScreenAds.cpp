/*
 * Implements the full-screen client as one lazily made global session. startSession validates the
 * identifier, marks the session started and queues an install report on the first valid start
 * only. showFullScreenAd and openAdLinkPage both go through load, which sets loading_ and defers
 * to the main queue. There reachability and a host window are checked, the delegate hears
 * fullScreenAdDidReceive, and present builds the page. Its Close button calls lqClose and any
 * other button calls lqClick. purgeSharedSession clears the delegate, closes the page and releases
 * the global.
 */
#include "host/services/LQFullScreenAds.h"

#include "host/foundation/NSError.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSRunLoop.h"
#include "host/services/LQAdPage.h"

namespace {

LQFullScreenAdSession* gSession = nullptr;

}  // namespace

LQFullScreenAdSession* LQFullScreenAdSession::sharedSession() {
    if (!gSession) gSession = new LQFullScreenAdSession();
    return gSession;
}

LQFullScreenAdSession* LQFullScreenAdSession::startSession(const std::string& applicationId) {
    LQFullScreenAdSession* session = sharedSession();
    // A bad identifier also clears started_, so a session started earlier stops accepting loads;
    // installReported_ stays set, so no second install report follows.
    if (!lqIsHexIdentifier(applicationId, 24, true)) {
        NSLog("Full-screen ads: the application identifier is not valid; no session");
        session->started_ = false;
        return session;
    }
    session->started_ = true;
    if (!session->installReported_) {
        session->installReported_ = true;
        Ref<LQFullScreenAdSession> self(session);
        lqDispatchAsyncMain([self] {
            auto d = self->delegate_.lock();
            if (!d) return;
            if (lqAdNetworkReachable()) d->fullScreenAdInstallDidReceive();
            else d->fullScreenAdInstallDidFail();
        });
    }
    return session;
}

void LQFullScreenAdSession::purgeSharedSession() {
    LQFullScreenAdSession* s = gSession;
    if (!s) return;
    // gSession is cleared before closing so present, which checks gSession != this, refuses any
    // load still queued for this session.
    gSession = nullptr;
    s->delegate_ = nullptr;
    s->lqClose();
    s->release();
}

LQFullScreenAdSession::~LQFullScreenAdSession() {
    if (page_) {
        page_->setTapAction(nullptr);
        page_->dismiss();
    }
}

void LQFullScreenAdSession::showFullScreenAd() { load(Kind::Advertisement); }

void LQFullScreenAdSession::openAdLinkPage(LQFullScreenAdDelegate* delegate) {
    delegate_ = delegate;
    load(Kind::AdLinkPage);
}

void LQFullScreenAdSession::load(Kind kind) {
    if (!started_ || page_ || loading_) return;
    loading_ = true;
    Ref<LQFullScreenAdSession> self(this);
    lqDispatchAsyncMain([self, kind] {
        self->loading_ = false;
        // Rechecked because the session may have been restarted with a bad identifier, or a page
        // shown, while the block waited.
        if (!self->started_ || self->page_) return;
        if (!lqAdNetworkReachable()) {
            if (auto d = self->delegate_.lock())
                d->fullScreenAdDidFailWithError(lqAdError(LQAdErrorNetworkUnreachable));
            return;
        }
        if (!lqServiceOverlayView::hostWindow()) {
            if (auto d = self->delegate_.lock()) d->fullScreenAdDidFailWithError(lqAdError(LQAdErrorNoWindow));
            return;
        }
        if (auto d = self->delegate_.lock()) d->fullScreenAdDidReceive();
        self->present(kind);
    });
}

void LQFullScreenAdSession::present(Kind kind) {
    // The delegate may have shown or dropped something meanwhile.
    if (page_ || gSession != this) return;
    page_ = Ref<LQAdPageView>::adopt(LQAdPageView::alloc_initWithFrame(CGRectZero));
    const std::vector<lqAdApp>& apps = lqAdSampleApps();
    if (kind == Kind::Advertisement) {
        page_->setStyle(LQAdPageView::Style::Featured);
        page_->setTitle("Advertisement");
        // Advertisements rotate: with three sample apps, the third shown (shownCount_ 2) is
        // apps[2] and the fourth wraps to apps[0].
        page_->setApps({apps[shownCount_++ % apps.size()]});
    } else {
        page_->setStyle(LQAdPageView::Style::List);
        page_->setTitle("Free Apps");
        page_->setApps(apps);
    }
    page_->setAppsTappable(true);
    page_->setTapAction([this](int button) {
        if (button == LQAdPageView::kCloseButton) lqClose();
        else lqClick();
    });
    page_->showOverKeyWindow();
    if (auto d = delegate_.lock()) d->fullScreenAdDisplayed();
}

void LQFullScreenAdSession::lqClick() {
    if (!page_) return;
    if (auto d = delegate_.lock()) d->fullScreenAdUserClicked();
}

void LQFullScreenAdSession::lqClose() {
    if (!page_) return;
    // page_ is null before the delegate hears of the close, so the delegate may ask for another
    // page at once; the local Ref holds the page across dismiss.
    Ref<LQAdPageView> page = page_;
    page_ = nullptr;
    page->setTapAction(nullptr);
    page->dismiss();
    if (auto d = delegate_.lock()) d->fullScreenAdUserClosed();
}

std::string LQFullScreenAdSession::description() const {
    return lqFormat("<%s = %p | started = %s | showing = %s>", className().c_str(), static_cast<const void*>(this),
                    started_ ? "YES" : "NO", page_ ? "YES" : "NO");
}
