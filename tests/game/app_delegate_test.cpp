/*
 * Drives the app delegate directly and checks what each entry point does to shared state. A
 * tournament start reseeds the game's own random generator and copies the control flag into the
 * global GameUtils. The tournament service is set up per device profile, and lifecycle calls pause
 * and resume the director and start the interstitial session. Going to the background writes the
 * defaults file at once, and interstitial callbacks write log lines. Each test gets a fresh
 * AppDelegate and a sink that collects log lines in g_log. Tests that touch game state build their
 * own GameUtils over a temporary directory and undo every global they set before returning.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Classes/App/AppDelegate.h"
#include "Classes/Common/GameUtils.h"
#include "engine/director_fixture.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSPropertyList.h"
#include "host/foundation/NSUserDefaults.h"
#include "host/services/LQServiceSettings.h"
#include "host/services/LQTournamentClient.h"
#include "host/uikit/UIDevice.h"
#include "services/LQTournamentNotificationNode.h"
#include "support/game_network.h"
#include "support/held_queues.h"
#include "support/temp_dir.h"

namespace {

// Lines the delegate logs, in order; cleared in each SetUp so a test sees only its own.
std::vector<std::string> g_log;
void note(const std::string& line) { g_log.push_back(line); }

// Counts how many times the observed notification is posted; the sender is ignored.
class Watcher : public NSObject {
public:
    void seen(NSObject*) { ++count; }
    int count = 0;
};

class Delegate : public DirectorFixture {
protected:
    // The sink goes in once the director fixture is up, so every line the delegate logs from here
    // on lands in g_log.
    void SetUp() override {
        DirectorFixture::SetUp();
        app = Ref<AppDelegate>::adopt(new AppDelegate());
        g_log.clear();
        lqSetLogSink(note);
    }
    // The sink is removed first so nothing logged during teardown reaches g_log. The shared
    // interstitial object is purged because the lifecycle test makes this delegate its delegate,
    // and the app is released before the director fixture goes down.
    void TearDown() override {
        lqSetLogSink(nullptr);
        LQInterstitialAds::purgeSharedInterstitialAds();
        app = nullptr;
        DirectorFixture::TearDown();
    }
    Ref<AppDelegate> app;
};

TEST_F(Delegate, TournamentStartSeedsTheHostGeneratorAndTakesTheControlFlag) {
    Ref<Watcher> w = Ref<Watcher>::adopt(new Watcher());
    NSNotificationCenter::defaultCenter()->addObserver(w, lq_selector(Watcher, seen), "startSinglePlayerGame", nullptr);
    TempDir dir;
    useFreshGameState(dir.path());
    Ref<GameUtils> game = Ref<GameUtils>::adopt(GameUtils::alloc_init());
    g_GameUtils = game;
    // The expected sequence is the first three draws after seed 1234, the seed the tournament
    // details below carry.
    lqSrandom(1234);
    long expected[3] = {lqRandom(), lqRandom(), lqRandom()};
    for (bool controlled : {true, false, true}) {
        SCOPED_TRACE(controlled);
        // Reseeding with 99 before each start means the expected draws can only appear if the
        // start seeds the game generator with 1234.
        lqSrandom(99);
        srandom(1234);  // the C library's generator is not the game's
        // cLibrary is the first value after srandom(1234). The C generator is then reseeded, so
        // after the start it must still give exactly this value.
        const long cLibrary = random();
        srandom(1234);
        // The flag is set to the opposite of the expected result so the check below shows the
        // start wrote it; the loop covers both directions and a repeated start.
        game->setGGameIsLastManStanding(!controlled);
        app->tournamentDidStartWithDetails(LQTournamentDetails::detailsWith(kTournamentId, 1234, controlled));
        EXPECT_EQ(game->gGameIsLastManStanding(), controlled);
        for (long e : expected) EXPECT_EQ(lqRandom(), e);
        EXPECT_EQ(random(), cLibrary);
    }
    // One startSinglePlayerGame notification per tournament start.
    EXPECT_EQ(w->count, 3);
    NSNotificationCenter::defaultCenter()->removeObserver(w);
    // Pending network work is settled before the globals are dropped, then defaults, the config
    // directory and GameKit state are reset for the next test.
    settleGameNetwork();
    g_GameUtils = nullptr;
    game = nullptr;
    NSUserDefaults::resetStandardUserDefaults();
    lqSetConfigDirectory("");
    lqGameKitReset();
}

TEST_F(Delegate, AcceptsOnlyTheConfiguredTournament) {
    // Only kTournamentId is accepted: a well-formed other id and the empty string are both
    // refused.
    EXPECT_TRUE(app->supportsTournamentWithId(kTournamentId));
    EXPECT_FALSE(app->supportsTournamentWithId("LQT00000000000000000"));
    EXPECT_FALSE(app->supportsTournamentWithId(""));
}

TEST_F(Delegate, TournamentSettingsClaimHighResolutionOnPhonesOnly) {
    struct Case {
        const char* profile;
        bool highResolution;
    };
    const Case cases[] = {{"phone", true}, {"phone-retina", true}, {"phone-wide", true}, {"tablet", false}};
    // Fails when a device profile is added without a row here, so the loop below always covers
    // every profile.
    EXPECT_EQ(lqDeviceProfileNames().size(), std::size(cases)) << "a profile this table does not cover";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(lqSelectDeviceProfile(c.profile));
        // The shared client is purged at the end of each pass, so this call builds settings for
        // the profile just selected rather than reusing the previous ones.
        app->initializeTournamentService();
        const LQTournamentSettings& s = LQTournamentClient::sharedClient()->settings();
        EXPECT_EQ(s.supportsHighResolution, c.highResolution);
        EXPECT_TRUE(s.dashboardMayRotate);
        EXPECT_TRUE(s.noticesFollowOrientation);
        EXPECT_EQ(s.noticePosition, kLQNoticePositionTop);
        LQTournamentClient::purgeSharedClient();
    }
    // Restores the profile the other tests assume and purges the shared notification node.
    lqSelectDeviceProfile("phone");
    LQTournamentNotificationNode::purgeSharedNode();
}

TEST_F(Delegate, LifecycleDrivesTheDirectorAndTheInterstitialSession) {
    // Resigning pauses the director. Becoming active resumes it and also starts the shared
    // interstitial session with the app as that session's delegate.
    app->applicationWillResignActive(nullptr);
    EXPECT_TRUE(director->isPaused());
    app->applicationDidBecomeActive(nullptr);
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(LQInterstitialAds::sharedInterstitialAds()->isSessionStarted());
    EXPECT_EQ(LQInterstitialAds::sharedInterstitialAds()->delegate(), app.get());

    app->tournamentDashboardWillAppear();
    EXPECT_TRUE(director->isPaused());
    app->tournamentDashboardDidDisappear();
    EXPECT_FALSE(director->isPaused());

    // A significant time change makes the director take the next frame's delta as zero.
    app->applicationSignificantTimeChange(nullptr);
    EXPECT_TRUE(director->nextDeltaTimeZero());
}

// Going to the background writes the settings there and then, not only on
// the writer that a change queues (held here, as a slow disk would hold it).
TEST_F(Delegate, GoingToTheBackgroundStoresTheSettingsAtOnce) {
    TempDir dir;
    useFreshGameState(dir.path());
    Ref<GameUtils> game = Ref<GameUtils>::adopt(GameUtils::alloc_init());
    g_GameUtils = game;
    {
        // Queued writers cannot run until this block ends, so a file that already holds 321 can
        // only have been written by the background handler.
        HeldQueues held;
        game->SetRollTime(321);
        app->applicationDidEnterBackground(nullptr);
        // Holds the autoreleased dictionary read back from disk; it drains before the queues are
        // let go.
        NSAutoreleasePool pool;
        NSDictionary* file = lqDictionaryWithContentsOfFile(dir.file("defaults.plist"));
        ASSERT_NE(file, nullptr);
        auto* roll = file->objectForKeyOfClass<NSNumber>("Roll Score");
        ASSERT_NE(roll, nullptr);
        EXPECT_EQ(roll->intValue(), 321);
    }
    // Returns to the foreground and settles the network once the held writers have been released.
    app->applicationWillEnterForeground(nullptr);
    settleGameNetwork();
    g_GameUtils = nullptr;
    game = nullptr;
    NSUserDefaults::resetStandardUserDefaults();
    lqSetConfigDirectory("");
    lqGameKitReset();
}

TEST_F(Delegate, InterstitialCallbacksAreLogged) {
    app->interstitialAdDidCache("Startup");
    app->interstitialAdDidFailToLoad("Startup");
    app->moreAppsPageDidFailToLoad();
    // Each of the four callbacks logs one line, in call order, and asking whether an interstitial
    // may display answers yes. A line must contain its phrase, not equal it.
    EXPECT_TRUE(app->interstitialAdShouldDisplay("Menu"));
    std::vector<std::string> want = {"interstitial cached at location Startup",
                                     "failure to load interstitial at location Startup", "failure to load more apps",
                                     "about to display interstitial at location Menu"};
    ASSERT_EQ(g_log.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NE(g_log[i].find(want[i]), std::string::npos) << g_log[i];
}

}  // namespace
