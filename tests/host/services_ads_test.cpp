/*
 * Tests the three ad clients against a simulated ad network: full-screen sessions, interstitial
 * and more-apps pages, and banners. Each test selects the phone profile, resets the network and
 * opens a landscape window from the support fixture. Results come through the main run loop, so
 * tests check state before and after settle(). Recorder turns every delegate callback into a
 * string in gEvents, so a test compares the whole ordered sequence at once. TearDown resets the
 * network before settling, so no pending request calls into the recorder after the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/backends/lqCompositor.h"
#include "host/backends/lqTouchInput.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSError.h"
#include "host/foundation/NSRunLoop.h"
#include "host/services/LQAdPage.h"
#include "host/services/LQBannerView.h"
#include "host/services/LQFullScreenAds.h"
#include "host/services/LQInterstitialAds.h"
#include "host/services/LQServiceSettings.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UIViewController.h"
#include "host/uikit/UIWindow.h"
#include "support/landscape_window.h"
#include "support/log_capture.h"

namespace {

// Points at the fixture's events vector while a test runs, and is null otherwise.
std::vector<std::string>* gEvents = nullptr;

// The game's side of all three clients.
class Recorder : public LQFullScreenAdDelegate, public LQInterstitialAdDelegate, public LQBannerViewDelegate {
public:
    // Failures record the NSError code, so tests can match it against LQAdError constants.
    void fullScreenAdDidFailWithError(NSError* e) override { note("failed " + std::to_string(e->code())); }
    void fullScreenAdDidReceive() override { note("received"); }
    void fullScreenAdDisplayed() override { note("displayed"); }
    void fullScreenAdUserClicked() override { note("clicked"); }
    void fullScreenAdUserClosed() override { note("closed"); }
    void fullScreenAdInstallDidReceive() override { note("install"); }
    void fullScreenAdInstallDidFail() override { note("install failed"); }

    void interstitialAdDidCache(const std::string& l) override { note("interstitial cached " + l); }
    void interstitialAdDidFailToLoad(const std::string& l) override { note("interstitial failed " + l); }
    void moreAppsPageDidFailToLoad() override { note("more apps failed"); }
    // Always answers yes, so this delegate never vetoes a display.
    bool interstitialAdShouldDisplay(const std::string& l) override {
        note("interstitial should display " + l);
        return true;
    }

    void bannerViewDidReceiveAd(LQBannerView*) override { note("banner received"); }
    void bannerViewDidFailToReceiveAd(LQBannerView*, NSError* e) override {
        note("banner failed " + std::to_string(e->code()));
    }

private:
    // Writes through gEvents with no null check, so callbacks may come only between SetUp and
    // TearDown.
    void note(const std::string& e) { gEvents->push_back(e); }
};

class Ads : public ::testing::Test, protected lqtest::LandscapeWindow {
protected:
    // The profile is chosen and the network reset before the window opens, so each test starts
    // from a fresh network with a phone-sized window.
    void SetUp() override {
        gEvents = &events;
        ASSERT_TRUE(lqSelectDeviceProfile("phone"));
        lqAdNetworkReset();
        openWindow();
    }
    // The reset comes before settle, so requests still in flight are dropped rather than delivered
    // to this test's recorder. The window closes last.
    void TearDown() override {
        lqAdNetworkReset();
        settle();
        closeWindow();
        gEvents = nullptr;
    }

    // Runs the main loop with no wait until a pass handles nothing, for at most ten passes, so
    // work that keeps posting more cannot hang a test.
    void settle() {
        for (int i = 0; i < 10 && NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, lqHostTime()); ++i) {}
    }
    // Identifier, signature and delegate are all set before startSession. With a bad signature,
    // isSessionStarted stays false.
    LQInterstitialAds* startInterstitial(const std::string& signature = kInterstitialAppSignature) {
        LQInterstitialAds* ads = LQInterstitialAds::sharedInterstitialAds();
        ads->setAppId(kInterstitialAppId);
        ads->setAppSignature(signature);
        ads->setDelegate(&recorder);
        ads->startSession();
        return ads;
    }

    std::vector<std::string> events;
    Recorder recorder;
    NSAutoreleasePool pool;
    VirtualClock clock;
};

TEST_F(Ads, AFullScreenAdvertisementLoadsLaterCoversTheWindowAndTellsEveryStep) {
    LQFullScreenAdSession* session = LQFullScreenAdSession::startSession(kFullScreenAdAppId);
    session->setDelegate(&recorder);
    session->showFullScreenAd();
    session->showFullScreenAd();  // loading already: one advertisement
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(session->isShowing());
    settle();
    // "install" comes first because this is the first session started since the reset. Then the
    // advertisement is received and displayed.
    EXPECT_EQ(events, std::vector<std::string>({"install", "received", "displayed"}));
    Ref<LQAdPageView> page = session->lqPage();  // kept to look at after it has gone
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->superview(), window.get());
    // The page is added to the window and covers its whole bounds.
    EXPECT_EQ(page->frame(), window->bounds());
    ASSERT_EQ(page->apps().size(), 1u);
    EXPECT_EQ(page->apps()[0].name, lqAdSampleApps()[0].name);

    session->showFullScreenAd();  // showing: nothing
    settle();
    // Tapping the application button reports "clicked" but leaves the page up; only the close
    // button takes it down.
    tapButton(page, LQAdPageView::kAppButton);
    EXPECT_TRUE(session->isShowing());
    tapButton(page, LQAdPageView::kCloseButton);
    EXPECT_FALSE(session->isShowing());
    EXPECT_EQ(page->superview(), nullptr);
    EXPECT_EQ(events, std::vector<std::string>({"install", "received", "displayed", "clicked", "closed"}));

    // The next one advertises the next application; the install is reported once.
    events.clear();
    LQFullScreenAdSession::startSession(kFullScreenAdAppId)->showFullScreenAd();
    settle();
    EXPECT_EQ(events, std::vector<std::string>({"received", "displayed"}));
    EXPECT_EQ(session->lqPage()->apps()[0].name, lqAdSampleApps()[1].name);
}

TEST_F(Ads, TheAdLinkPageListsTheApplicationsForTheDelegateItWasGiven) {
    LQFullScreenAdSession::startSession(kFullScreenAdAppId);
    settle();  // the install report finds no delegate yet, as at launch
    EXPECT_TRUE(events.empty());
    LQFullScreenAdSession* session = LQFullScreenAdSession::sharedSession();
    // Opening the page also sets the delegate, which the next line checks.
    session->openAdLinkPage(&recorder);
    EXPECT_EQ(session->delegate(), &recorder);
    settle();
    ASSERT_TRUE(session->isShowing());
    EXPECT_EQ(session->lqPage()->style(), LQAdPageView::Style::List);
    EXPECT_EQ(session->lqPage()->apps().size(), lqAdSampleApps().size());
    // The list page has one button per sample application, and this taps the third.
    tapButton(session->lqPage(), LQAdPageView::kAppButton + 2);
    tapButton(session->lqPage(), LQAdPageView::kCloseButton);
    // No "install" here, because it was reported while no delegate was set.
    EXPECT_EQ(events, std::vector<std::string>({"received", "displayed", "clicked", "closed"}));
}

TEST_F(Ads, FullScreenFailuresReachTheDelegateAndShowNothing) {
    // A bad identifier: no session, nothing shown, the identifier kept out of the log.
    LogCapture log;
    LQFullScreenAdSession* session = LQFullScreenAdSession::startSession("8E2D9B6C0A4F7E1D5C3B9A82");
    EXPECT_FALSE(session->isStarted());
    EXPECT_EQ(log.count("not valid"), 1u);
    EXPECT_EQ(log.count("8E2D9B6C0A4F7E1D5C3B9A82"), 0u);
    // The unstarted session takes the call, then shows and reports nothing. The delegate given
    // here is kept for the show below.
    session->openAdLinkPage(&recorder);
    settle();
    EXPECT_TRUE(events.empty());

    LQFullScreenAdSession::startSession(kFullScreenAdAppId);
    // With the network down, both the install report of the first started session and the load
    // fail.
    lqAdNetworkSetReachable(false);
    session->showFullScreenAd();
    settle();
    // The first session to start reports the install, which fails as well.
    EXPECT_EQ(events,
              std::vector<std::string>({"install failed", "failed " + std::to_string(LQAdErrorNetworkUnreachable)}));
    // After the failure the session is neither showing nor loading.
    EXPECT_FALSE(session->isShowing());
    EXPECT_FALSE(session->isLoading());
}

TEST_F(Ads, TheMoreAppsPageIsCachedThenShownAtOnce) {
    LQInterstitialAds* ads = startInterstitial();
    ASSERT_TRUE(ads->isSessionStarted());
    ads->cacheMoreApps();
    // Caching finishes only once settle has run the loop.
    EXPECT_FALSE(ads->hasCachedMoreApps());
    settle();
    EXPECT_TRUE(ads->hasCachedMoreApps());
    ads->showMoreApps();
    ASSERT_TRUE(ads->isShowingMoreApps());
    EXPECT_EQ(ads->lqPage()->title(), "More Apps");
    EXPECT_EQ(ads->lqPage()->superview(), window.get());
    // The page is only looked at: no application buttons.
    EXPECT_EQ(ads->lqPage()->buttonFrame(LQAdPageView::kAppButton), CGRectZero);
    tapButton(ads->lqPage(), LQAdPageView::kCloseButton);
    EXPECT_FALSE(ads->isShowingMoreApps());

    // Every activation starts the session again; the cache stays.
    startInterstitial();
    ads->cacheMoreApps();
    settle();
    ads->showMoreApps();
    EXPECT_TRUE(ads->isShowingMoreApps());
    // Only the more-apps page was asked for: no interstitial callback.
    EXPECT_TRUE(events.empty());
}

TEST_F(Ads, AnUncachedPageLoadsFirstAndFailuresAreReported) {
    LQInterstitialAds* ads = startInterstitial();
    // Without a cached page, the first show starts a load, and the page appears only after settle.
    ads->showMoreApps();
    EXPECT_FALSE(ads->isShowingMoreApps());
    settle();
    EXPECT_TRUE(ads->isShowingMoreApps());
    // Closes the page directly, without a tap.
    ads->lqClose();

    // A bad signature: no session; loads fail, and nothing of it is logged.
    LogCapture log;
    startInterstitial("not-a-signature");
    EXPECT_FALSE(ads->isSessionStarted());
    // The application identifier does not appear in the log.
    EXPECT_EQ(log.count(kInterstitialAppId), 0u);
    ads->showMoreApps();
    settle();
    EXPECT_FALSE(ads->isShowingMoreApps());

    startInterstitial();
    lqAdNetworkSetReachable(false);
    // With the network unreachable, the purged shared instance is made again and started once more
    // before caching.
    LQInterstitialAds::purgeSharedInterstitialAds();
    ads = startInterstitial();
    ads->cacheMoreApps();
    settle();
    EXPECT_FALSE(ads->hasCachedMoreApps());
    // One failure comes from the show under the bad signature, the other from caching with the
    // network down.
    EXPECT_EQ(events, std::vector<std::string>({"more apps failed", "more apps failed"}));
}

TEST_F(Ads, ADroppedClientCallsNobody) {
    LQInterstitialAds* ads = startInterstitial("bad");
    ads->cacheMoreApps();
    LQFullScreenAdSession* session = LQFullScreenAdSession::startSession(kFullScreenAdAppId);
    session->openAdLinkPage(&recorder);
    // Resetting drops both requests before the loop runs, so neither client calls back.
    lqAdNetworkReset();
    settle();
    EXPECT_TRUE(events.empty());
    // The window still has a single subview, so no page was added.
    EXPECT_EQ(window->subviewList().size(), 1u);
}

TEST_F(Ads, TheBannerLoadsLaterAndATapOpensItsPage) {
    Ref<LQBannerView> banner = Ref<LQBannerView>::adopt(
        LQBannerView::alloc_initWithFrame(CGRectMake(0, 0, LQBannerView::kWidth, LQBannerView::kHeight)));
    banner->setPublisherId(kBannerPublisherId);
    banner->setRootViewController(root);
    banner->setDelegate(&recorder);
    root->view()->addSubview(banner);
    EXPECT_TRUE(banner->layerContents().empty() ||
                banner->layerContents().at(10, 10)[3] == 0);  // nothing drawn before an advertisement
    banner->loadRequest();
    EXPECT_FALSE(banner->hasAd());
    settle();
    EXPECT_TRUE(banner->hasAd());
    EXPECT_EQ(banner->adName(), lqAdSampleApps()[0].name);
    EXPECT_EQ(events, std::vector<std::string>({"banner received"}));
    // The banner draws into a 320 × 50 pixel buffer.
    EXPECT_EQ(banner->layerContents().width, 320);
    EXPECT_EQ(banner->layerContents().height, 50);

    // The tap opens a landing page in the window, not inside the banner.
    tapButton(banner, LQBannerView::kBannerButton);
    ASSERT_NE(banner->lqLandingPage(), nullptr);
    EXPECT_EQ(banner->lqLandingPage()->superview(), window.get());
    tapButton(banner->lqLandingPage(), LQAdPageView::kCloseButton);
    EXPECT_EQ(banner->lqLandingPage(), nullptr);

    // Kept hidden, as the game keeps it, it takes no touch.
    banner->setHidden(true);
    // The middle of the banner, converted to window coordinates, so the touch would hit it if it
    // were visible.
    CGPoint inside = banner->convertPointToView(CGPointMake(160, 25), nullptr);
    // The touch begins at 2.0 s and ends at 2.1 s, and the hidden banner does not open a page.
    input->deliver({{1, UITouchPhaseBegan, inside}}, 2.0);
    input->deliver({{1, UITouchPhaseEnded, inside}}, 2.1);
    EXPECT_EQ(banner->lqLandingPage(), nullptr);

    banner->loadRequest();  // a new request brings the next application
    settle();
    EXPECT_EQ(banner->adName(), lqAdSampleApps()[1].name);
    banner->removeFromSuperview();
}

TEST_F(Ads, ABannerWithoutAValidPublisherOrNetworkGetsNothing) {
    Ref<LQBannerView> banner = Ref<LQBannerView>::adopt(
        LQBannerView::alloc_initWithFrame(CGRectMake(0, 0, LQBannerView::kWidth, LQBannerView::kHeight)));
    banner->setDelegate(&recorder);
    banner->setPublisherId("c9e4b2d7a0f6e8");  // one digit short
    banner->loadRequest();
    settle();
    banner->setPublisherId(kBannerPublisherId);
    lqAdNetworkSetReachable(false);
    banner->loadRequest();
    settle();
    EXPECT_FALSE(banner->hasAd());
    // The short identifier fails for lack of a session, and the valid one fails because the
    // network is down.
    EXPECT_EQ(events, std::vector<std::string>({"banner failed " + std::to_string(LQAdErrorNoSession),
                                                "banner failed " + std::to_string(LQAdErrorNetworkUnreachable)}));
    EXPECT_EQ(banner->buttonFrame(LQBannerView::kBannerButton), CGRectZero);  // nothing to tap
    // With no advertisement, asking for the landing page opens nothing.
    banner->lqOpenLandingPage();
    EXPECT_EQ(banner->lqLandingPage(), nullptr);
}

TEST_F(Ads, PagesAreDrawnWithTheirCloseButtonAndNeverShowIdentifiers) {
    LQFullScreenAdSession* session = LQFullScreenAdSession::startSession(kFullScreenAdAppId);
    session->showFullScreenAd();
    settle();
    ASSERT_TRUE(session->isShowing());
    lqImageBuffer shown;
    // Composes the whole 480 × 320 screen at scale 1 into `shown`.
    lqComposeScreen(shown, 480, 320, 1);
    CGRect close = session->lqPage()->buttonFrame(LQAdPageView::kCloseButton);
    // Compares a pixel 3 points inside the close button with one 4 points to the left of it, on
    // the button's middle row.
    const uint8_t* c = shown.at(static_cast<int>(close.origin.x + 3), static_cast<int>(CGRectGetMidY(close)));
    const uint8_t* bar = shown.at(static_cast<int>(close.origin.x - 4), static_cast<int>(CGRectGetMidY(close)));
    EXPECT_NE(std::vector<uint8_t>(c, c + 3), std::vector<uint8_t>(bar, bar + 3));  // the button stands out
    CGRect get = session->lqPage()->buttonFrame(LQAdPageView::kAppButton);
    const uint8_t* g = shown.at(static_cast<int>(get.origin.x + 4), static_cast<int>(CGRectGetMidY(get)));
    EXPECT_GT(g[1], g[0] + 60);  // green

    // Each text drawn on the page is checked against every configured identifier.
    for (const std::string& t : session->lqPage()->shownTexts())
        for (const char* id : {kFullScreenAdAppId, kInterstitialAppId, kInterstitialAppSignature, kBannerPublisherId})
            EXPECT_EQ(t.find(id), std::string::npos) << t;
    session->lqClose();

    LQInterstitialAds* ads = startInterstitial();
    ads->showMoreApps();
    settle();
    ASSERT_TRUE(ads->isShowingMoreApps());
    lqComposeScreen(shown, 480, 320, 1);
    // The first row's icon, in the application's colour, below the title bar.
    const uint8_t* icon = shown.at(31, 70);
    const lqColor& first = lqAdSampleApps()[0].colour;
    // The icon pixel must match the first sample application's colour exactly in all three
    // channels.
    EXPECT_EQ(std::vector<uint8_t>(icon, icon + 3), std::vector<uint8_t>({first.r, first.g, first.b}));
}

}  // namespace
