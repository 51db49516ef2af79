// The service clients outlive their delegates: a delegate that goes while a
// callback for it is still queued (main queue, timer) must hear nothing, and
// the client must answer no delegate until a new one is set.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSError.h"
#include "host/foundation/NSRunLoop.h"
#include "host/foundation/NSString.h"
#include "host/services/LQAdPage.h"
#include "host/services/LQBannerView.h"
#include "host/services/LQFullScreenAds.h"
#include "host/services/LQInterstitialAds.h"
#include "host/services/LQServiceSettings.h"
#include "host/services/LQTournamentClient.h"
#include "host/uikit/UIDevice.h"
#include "support/landscape_window.h"

namespace {

// A delegate of every client, as the game's application delegate is. What it
// hears goes to a log that outlives it, under its name.
class Listener : public NSObject,
                 public LQTournamentDelegate,
                 public LQFullScreenAdDelegate,
                 public LQInterstitialAdDelegate,
                 public LQBannerViewDelegate {
public:
    Listener(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

    // The next callback lets go of the last reference and goes on using the
    // object, as a delegate whose callback replaces the scene that owns it does.
    void letGoWhenNextCalled() { letGo_ = true; }

    void tournamentDidStartWithDetails(LQTournamentDetails*) override { heard("start"); }
    void tournamentDidEnd() override { heard("end"); }
    bool supportsTournamentWithId(const std::string& id) override { return id == kTournamentId; }
    void tournamentDashboardWillAppear() override { heard("will appear"); }
    void tournamentDashboardDidDisappear() override { heard("did disappear"); }
    void tournamentDidReceiveCustomMessage(LQTournamentCustomMessage* m) override {
        heard("message " + m->text()->str());
    }

    void fullScreenAdDidFailWithError(NSError* e) override { heard("failed " + std::to_string(e->code())); }
    void fullScreenAdDidReceive() override { heard("received"); }
    void fullScreenAdDisplayed() override { heard("displayed"); }
    void fullScreenAdUserClosed() override { heard("closed"); }
    void fullScreenAdInstallDidReceive() override { heard("install"); }
    void fullScreenAdInstallDidFail() override { heard("install failed"); }

    void moreAppsPageDidFailToLoad() override { heard("more apps failed"); }

    void bannerViewDidReceiveAd(LQBannerView*) override { heard("banner received"); }
    void bannerViewDidFailToReceiveAd(LQBannerView*, NSError* e) override {
        heard("banner failed " + std::to_string(e->code()));
    }

protected:
    ~Listener() override { log_->push_back(name_ + " gone"); }

private:
    void heard(const std::string& what) {
        log_->push_back(name_ + " " + what);
        if (!letGo_) return;
        letGo_ = false;
        release();
        log_->push_back(name_ + " let go");  // still itself until the call returns
    }

    std::string name_;
    std::vector<std::string>* log_;
    bool letGo_ = false;
};

class DelegateGone;

// A client, made to call its delegate later, and what the delegate then hears.
struct ClientCase {
    const char* name;
    // Sets the listener as the delegate and queues a callback for it.
    std::function<void(DelegateGone&, Listener*)> queue;
    // Whether the client's delegate now is the listener (or none, for null).
    std::function<bool(DelegateGone&, Listener*)> isDelegate;
    // In order, when the listener lives until they have all come.
    std::vector<std::string> heard;
};

void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.name; }

class DelegateGone : public ::testing::TestWithParam<ClientCase>, protected lqtest::LandscapeWindow {
public:
    void SetUp() override {
        ASSERT_TRUE(lqSelectDeviceProfile("phone"));
        lqAdNetworkReset();
        lqTournamentReset();
        lqTournamentUseMemoryStore();
        lqTournamentSetSeedSource([] { return 7; });
        openWindow();
        banner = Ref<LQBannerView>::adopt(
            LQBannerView::alloc_initWithFrame(CGRectMake(0, 0, LQBannerView::kWidth, LQBannerView::kHeight)));
        banner->setPublisherId(kBannerPublisherId);
    }
    void TearDown() override {
        banner = nullptr;
        lqAdNetworkReset();
        lqTournamentReset();
        settle();
        closeWindow();
    }

    // Runs the main queue and every timer due within the next few seconds
    // (the tournament's results delay among them) until nothing is left.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 10 && NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, lqHostTime()); ++i) {}
            clock.advance(5);
        }
        for (int i = 0; i < 10 && NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, lqHostTime()); ++i) {}
    }

    LQTournamentClient* tournament(Listener* l) {
        LQTournamentClient* client = LQTournamentClient::sharedClient();
        EXPECT_TRUE(client->initializeWithGameKey(kTournamentGameKey, LQTournamentSettings(), l, nullptr));
        return client;
    }
    // Plays the offered tournament from the dashboard; its start is queued.
    LQTournamentClient* playTournament(Listener* l) {
        LQTournamentClient* client = tournament(l);
        client->openDashboard();
        client->lqPlay(0);
        EXPECT_NE(client->currentTournament(), nullptr);
        return client;
    }

    NSAutoreleasePool pool;
    VirtualClock clock;
    std::vector<std::string> log;
    Ref<LQBannerView> banner;
};

// Compared through the interface the client answers, as its caller would.
template <class Delegate>
bool same(Delegate* answered, Listener* l) {
    return answered == static_cast<Delegate*>(l);
}
bool isTournamentDelegate(DelegateGone&, Listener* l) {
    return same(LQTournamentClient::sharedClient()->delegate(), l);
}
bool isFullScreenDelegate(DelegateGone&, Listener* l) {
    return same(LQFullScreenAdSession::sharedSession()->delegate(), l);
}

const ClientCase kCases[] = {
    {"TournamentStartOnTheMainQueue",
     [](DelegateGone& t, Listener* l) { t.playTournament(l); },
     isTournamentDelegate,
     {"start"}},
    {"TournamentEndOnATimer",
     [](DelegateGone& t, Listener* l) {
         LQTournamentClient* client = t.playTournament(l);
         t.settle();  // the start comes
         client->reportForfeit();
         EXPECT_TRUE(client->isEndPending());
     },
     isTournamentDelegate,
     {"end"}},
    {"TournamentCustomMessage",
     [](DelegateGone& t, Listener* l) { t.tournament(l)->lqReceiveCustomMessage("hi"); },
     isTournamentDelegate,
     {"message hi"}},
    {"FullScreenInstall",
     [](DelegateGone&, Listener* l) {
         // The install is told once a session: each delegate gets a new one.
         LQFullScreenAdSession::purgeSharedSession();
         LQFullScreenAdSession::sharedSession()->setDelegate(l);
         LQFullScreenAdSession::startSession(kFullScreenAdAppId);
     },
     isFullScreenDelegate,
     {"install"}},
    {"FullScreenAdLinkPage",
     [](DelegateGone& t, Listener* l) {
         LQFullScreenAdSession* session = LQFullScreenAdSession::startSession(kFullScreenAdAppId);
         t.settle();          // the install is told to nobody, as at launch
         session->lqClose();  // what the last delegate left open
         session->openAdLinkPage(l);
     },
     isFullScreenDelegate,
     {"received", "displayed"}},
    {"FullScreenFailure",
     [](DelegateGone& t, Listener* l) {
         lqAdNetworkSetReachable(false);
         LQFullScreenAdSession* session = LQFullScreenAdSession::startSession(kFullScreenAdAppId);
         t.settle();  // the install's failure is told to nobody
         session->setDelegate(l);
         session->showFullScreenAd();
     },
     isFullScreenDelegate,
     {"failed " + std::to_string(LQAdErrorNetworkUnreachable)}},
    {"InterstitialMoreAppsFailure",
     [](DelegateGone&, Listener* l) {
         LQInterstitialAds* ads = LQInterstitialAds::sharedInterstitialAds();
         ads->setDelegate(l);  // no session started: the load fails
         ads->cacheMoreApps();
     },
     [](DelegateGone&, Listener* l) { return same(LQInterstitialAds::sharedInterstitialAds()->delegate(), l); },
     {"more apps failed"}},
    {"BannerLoad",
     [](DelegateGone& t, Listener* l) {
         t.banner->setDelegate(l);
         t.banner->loadRequest();
     },
     [](DelegateGone& t, Listener* l) { return same(t.banner->delegate(), l); },
     {"banner received"}},
};

std::vector<std::string> said(const std::string& who, const std::vector<std::string>& what) {
    std::vector<std::string> lines;
    for (const std::string& w : what) lines.push_back(who + " " + w);
    return lines;
}

TEST_P(DelegateGone, NothingQueuedReachesAGoneDelegateAndTheNextOneHearsItsOwn) {
    const ClientCase& c = GetParam();
    auto* first = new Listener("first", &log);
    c.queue(*this, first);
    EXPECT_TRUE(c.isDelegate(*this, first));
    log.clear();  // what came inside the calls above, while it lived

    first->release();
    EXPECT_EQ(log, std::vector<std::string>({"first gone"}));
    EXPECT_TRUE(c.isDelegate(*this, nullptr)) << "a gone delegate is no delegate";
    settle();
    EXPECT_EQ(log, std::vector<std::string>({"first gone"})) << "a queued callback reached a gone delegate";

    Ref<Listener> second = Ref<Listener>::adopt(new Listener("second", &log));
    log.clear();
    c.queue(*this, second);
    EXPECT_TRUE(c.isDelegate(*this, second));
    log.clear();
    settle();
    EXPECT_EQ(log, said("second", c.heard));
}

// The client holds the delegate for the length of each call: one that lets go
// of itself inside its callback is still whole until the callback returns, and
// hears nothing after.
TEST_P(DelegateGone, ADelegateLettingGoInsideItsCallbackLastsUntilTheCallReturns) {
    const ClientCase& c = GetParam();
    auto* listener = new Listener("it", &log);
    c.queue(*this, listener);
    log.clear();
    listener->letGoWhenNextCalled();
    settle();
    EXPECT_EQ(log, std::vector<std::string>({"it " + c.heard.front(), "it let go", "it gone"}));
    EXPECT_TRUE(c.isDelegate(*this, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Clients, DelegateGone, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ClientCase>& info) { return info.param.name; });

}  // namespace
