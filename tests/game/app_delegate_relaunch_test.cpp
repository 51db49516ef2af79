// The game run twice in one process, as a host may: the first application
// delegate goes while the shared tournament and advertising clients still
// hold answers for it, and the second must get its own while nothing reaches
// the first. Headless: the backend without a display, driven refresh by
// refresh, stores in memory.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Classes/App/AppDelegate.h"
#include "Classes/Common/GameUtils.h"
#include "engine/core/CCDirector.h"
#include "game_launch.h"
#include "host/audio/lqAudioOutput.h"
#include "host/backends/lqHeadlessBackend.h"
#include "host/foundation/LQWeak.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/foundation/NSUserDefaults.h"
#include "host/gamekit/lqGameKit.h"
#include "host/services/LQAdPage.h"
#include "host/services/LQFullScreenAds.h"
#include "host/services/LQInterstitialAds.h"
#include "host/services/LQTournamentClient.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/lqResources.h"
#include "services/LQTournamentNotificationNode.h"
#include "support/game_network.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> g_log;
void note(const std::string& line) { g_log.push_back(line); }

size_t logged(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : g_log)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

// Counts the tournament starts the delegate announces to the game.
class StartWatcher : public NSObject {
public:
    void seen(NSObject*) { ++count; }
    int count = 0;
};

class Relaunch;

// What of a tournament is still to come when the delegate goes.
struct TournamentCase {
    const char* name;
    // Leaves the tournament's callback pending for the running delegate.
    void (*leavePending)(Relaunch&);
    // Checks, once everything has come, that the running delegate heard it.
    void (*expectHeard)(Relaunch&);
};

void PrintTo(const TournamentCase& c, std::ostream* os) { *os << c.name; }

class Relaunch : public ::testing::TestWithParam<TournamentCase> {
public:
    void SetUp() override {
        ASSERT_TRUE(lqSelectDeviceProfile("phone"));
        lqSetResourceDirectory(LQ_RESOURCE_DIR);
        lqAudioSetOutput(lqAudioOutputKind::None);  // a headless run is silent
        useFreshGameState(dir.path());
        lqTournamentReset();
        lqTournamentUseMemoryStore();
        lqAdNetworkReset();
        backend = std::make_unique<lqHeadlessBackend>(lqCommandLine());
        std::string why;
        ASSERT_TRUE(backend->open(&why)) << why;
        watcher = Ref<StartWatcher>::adopt(new StartWatcher());
        NSNotificationCenter::defaultCenter()->addObserver(watcher, lq_selector(StartWatcher, seen),
                                                           "startSinglePlayerGame", nullptr);
        g_log.clear();
        lqSetLogSink(note);
    }
    void TearDown() override {
        lqSetLogSink(nullptr);
        NSNotificationCenter::defaultCenter()->removeObserver(watcher);
        if (running) quit();
        if (auto* d = dynamic_cast<CCDirectorIOS*>(CCDirector::existingDirector())) {
            d->setDeviceOrientation(kCCDeviceOrientationPortrait);
            d->setContentScaleFactor(1);
        }
        settleGameNetwork();
        backend.reset();
        LQInterstitialAds::purgeSharedInterstitialAds();
        LQFullScreenAdSession::purgeSharedSession();
        lqAdNetworkReset();
        lqTournamentReset();
        LQTournamentNotificationNode::purgeSharedNode();
        NSUserDefaults::resetStandardUserDefaults();
        lqSetConfigDirectory("");
        lqSetResourceDirectory("");
        lqGameKitReset();
        UIImage::clearNamedImageCache();
        lqAudioResetOutput();
    }

    // A new application delegate launched as the program launches one; the
    // advertisement the main menu shows closed and the guide off (no alert
    // over the play scene a tournament's start opens).
    void launch() {
        running = Ref<AppDelegate>::adopt(new AppDelegate());
        launchGame(running, backend.get());
    }
    // The run ends and its delegate is let go, with nothing queued run first.
    void quit() {
        UIApplication* app = UIApplication::sharedApplication();
        app->lqTerminate();
        app->setDelegate(nullptr);
        app->lqSetRunningBackend(nullptr);
        UIApplication::lqDestroySharedApplication();
        running = nullptr;
    }
    // n refreshes of the display (1/60 s each).
    void refresh(int n) {
        for (int i = 0; i < n; ++i) backend->refreshOnce();
    }
    // Long enough for every queued answer and the tournament's results delay.
    void refreshUntilIdle() { refresh(5 * 60); }

    LQTournamentClient* client() { return LQTournamentClient::sharedClient(); }
    // The Play button of the dashboard: the tournament's start is queued.
    void play() {
        client()->openDashboard();
        ASSERT_TRUE(client()->isDashboardOpen());
        client()->lqPlay(0);
        ASSERT_NE(client()->currentTournament(), nullptr);
    }
    // The answers for the advertising clients: the activation's more-apps
    // load (failing, the network being down) and the free-apps page.
    void queueAdvertisingAnswers() {
        lqAdNetworkSetReachable(false);
        UIApplication::sharedApplication()->lqResignActive();
        UIApplication::sharedApplication()->lqBecomeActive();
        running->showFreeApps();
    }
    // Whether every client's delegate is the one given (or none, for null).
    void expectDelegateOfEveryClient(AppDelegate* d) {
        EXPECT_EQ(client()->delegate(), static_cast<LQTournamentDelegate*>(d));
        EXPECT_EQ(LQInterstitialAds::sharedInterstitialAds()->delegate(), static_cast<LQInterstitialAdDelegate*>(d));
        EXPECT_EQ(LQFullScreenAdSession::sharedSession()->delegate(), static_cast<LQFullScreenAdDelegate*>(d));
    }

    TempDir dir;
    NSAutoreleasePool pool;
    std::unique_ptr<lqHeadlessBackend> backend;
    Ref<AppDelegate> running;
    Ref<StartWatcher> watcher;
};

const TournamentCase kCases[] = {
    {"StartQueued", [](Relaunch& t) { t.play(); },
     [](Relaunch& t) {
         EXPECT_EQ(t.watcher->count, 1);
         EXPECT_TRUE(g_GameUtils->gGameIsLastManStanding()) << "the start takes the tournament's control flag";
     }},
    {"EndPending",
     [](Relaunch& t) {
         t.play();
         t.refresh(2);  // the start comes
         ASSERT_EQ(t.watcher->count, 1);
         t.watcher->count = 0;
         t.client()->reportForfeit();
         ASSERT_TRUE(t.client()->isEndPending());
     },
     [](Relaunch& t) {
         EXPECT_FALSE(t.client()->isEndPending());
         EXPECT_FALSE(g_GameUtils->gGameIsLastManStanding()) << "the end puts the control flag down";
     }},
};

TEST_P(Relaunch, AGoneDelegateHearsNothingAndTheNextLaunchGetsItsCallbacks) {
    const TournamentCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(c.leavePending(*this));
    queueAdvertisingAnswers();
    expectDelegateOfEveryClient(running);
    LQWeak<AppDelegate> first(running.get());
    g_log.clear();
    watcher->count = 0;

    quit();
    ASSERT_EQ(first.get(), nullptr) << "the first delegate must be gone for this to show anything";
    expectDelegateOfEveryClient(nullptr);
    refreshUntilIdle();
    EXPECT_EQ(watcher->count, 0) << "a tournament started for a gone delegate";
    EXPECT_EQ(logged("failure to load more apps"), 0u) << "an advertising answer reached a gone delegate";

    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(c.leavePending(*this));
    queueAdvertisingAnswers();
    refreshUntilIdle();
    c.expectHeard(*this);
    // Its launch's activation and the one above.
    EXPECT_EQ(logged("failure to load more apps"), 2u);
    expectDelegateOfEveryClient(running);
}

INSTANTIATE_TEST_SUITE_P(Tournament, Relaunch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TournamentCase>& info) { return info.param.name; });

}  // namespace
