/*
 * Tests the shared tournament client against the host's simulated service: the dashboard and its
 * offers, starting a tournament, ending it by forfeit, score or time limit, pushes and notices,
 * URLs and notifications, the record store and its file, drawing, and seeds. Each test gets the
 * phone profile, a reset service with a memory store, seeds counted up from 4242, the player name
 * "Ann", a landscape window and a client initialized with a recording delegate and notice handler.
 * Starts, ends and messages come later, on the main queue or on timers, so tests drive them with
 * settle() and with wait() on the virtual clock.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/backends/lqCompositor.h"
#include "host/backends/lqTouchInput.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSRunLoop.h"
#include "host/foundation/NSString.h"
#include "host/services/LQServiceSettings.h"
#include "host/services/LQTournamentClient.h"
#include "host/services/LQTournamentDashboard.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UIViewController.h"
#include "host/uikit/UIWindow.h"
#include "support/landscape_window.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// The game's side: writes down every callback.
class RecordingDelegate : public LQTournamentDelegate {
public:
    // Writes the id, the seed and the kind, so the first start in a test reads "start <id> seed
    // 4242 controlled".
    void tournamentDidStartWithDetails(LQTournamentDetails* d) override {
        events.push_back("start " + d->tournamentId() + " seed " + std::to_string(d->randomSeed()) +
                         (d->isGameControlled() ? " controlled" : " timed"));
    }
    void tournamentDidEnd() override { events.push_back("end"); }
    // Only kTournamentId is supported; the dashboard leaves out offers with any other id.
    bool supportsTournamentWithId(const std::string& id) override { return id == kTournamentId; }
    void tournamentDashboardWillAppear() override { events.push_back("will appear"); }
    void tournamentDashboardDidDisappear() override { events.push_back("did disappear"); }
    void tournamentDidReceiveCustomMessage(LQTournamentCustomMessage* m) override {
        events.push_back("message " + m->text()->str());
    }
    std::vector<std::string> events;
};

// Reference-counted, with a protected destructor, so it is made through Ref::adopt and goes only
// by release; the client holds a reference of its own, which purgeSharedClient gives back.
class RecordingNotices : public NSObject, public LQTournamentNoticeHandler {
public:
    void tournamentShowNotice(const LQTournamentNotice& n) override { shown.push_back(n.text); }
    void tournamentClearNotices() override { ++clears; }
    void tournamentSetNoticePosition(int p) override { position = p; }
    std::vector<std::string> shown;
    int clears = 0;
    // Starts at -1 so a test can see that initialization set a position.
    int position = -1;

protected:
    ~RecordingNotices() override = default;
};

// An id the delegate does not support, for offers that must not be shown.
const char* const kOtherId = "XYZ00000000000000001";

class Tournament : public ::testing::Test, protected lqtest::LandscapeWindow {
protected:
    void SetUp() override {
        ASSERT_TRUE(lqSelectDeviceProfile("phone"));
        lqTournamentReset();
        lqTournamentUseMemoryStore();
        // Each start takes the next value: the first gets 4242, the next 4243.
        lqTournamentSetSeedSource([this] { return nextSeed++; });
        lqTournamentSetPlayerName("Ann");
        openWindow();
        notices = Ref<RecordingNotices>::adopt(new RecordingNotices());
        client = LQTournamentClient::sharedClient();
        // The handler is given here, so the notice position is set before any test body runs.
        ASSERT_TRUE(client->initializeWithGameKey(kTournamentGameKey, LQTournamentSettings(), &delegate, notices));
    }
    void TearDown() override {
        // The service is reset before the last settle, so callbacks still queued by the test run
        // against a reset service rather than into the next test.
        lqTournamentReset();
        settle();
        closeWindow();
    }

    // Runs what the main queue and the due timers hold, as a refresh would.
    void settle() {
        // The limit is the virtual clock's now, so only timers already due fire; at most ten
        // passes, stopping early once a pass runs nothing.
        for (int i = 0; i < 10 && NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, lqHostTime()); ++i) {}
    }
    void wait(NSTimeInterval seconds) {
        // The clock moves first, so timers falling due within the interval fire in the settle that
        // follows.
        clock.advance(seconds);
        settle();
    }
    // Opens the dashboard and plays the first offer; the start arrives.
    void startTournament() {
        client->openDashboard();
        ASSERT_NE(client->lqDashboard(), nullptr);
        // Playing closes the dashboard at once, but the start is queued, so the settle is needed
        // before a current tournament exists.
        tapButton(client->lqDashboard(), LQTournamentDashboardView::kPlayButton);
        settle();
        ASSERT_NE(client->currentTournament(), nullptr);
    }

    NSAutoreleasePool pool;
    VirtualClock clock;
    int32_t nextSeed = 4242;
    RecordingDelegate delegate;
    Ref<RecordingNotices> notices;
    LQTournamentClient* client = nullptr;
};

TEST_F(Tournament, TheDashboardOffersSupportedTournamentsAndPlayStartsOneAfterItCloses) {
    lqTournamentSetOffers({{kOtherId, "Elsewhere", true}, {kTournamentId, "Rolling Tournament", true}});
    EXPECT_EQ(notices->position, kLQNoticePositionTop);

    client->openDashboard();
    client->openDashboard();                                      // open already: nothing more
    Ref<LQTournamentDashboardView> dash = client->lqDashboard();  // kept to look at after it has gone
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(delegate.events, std::vector<std::string>({"will appear"}));
    EXPECT_EQ(dash->superview(), window.get());
    EXPECT_EQ(dash->frame(), window->bounds());
    ASSERT_EQ(dash->offers().size(), 1u);  // the unsupported one is not offered
    EXPECT_EQ(dash->offers()[0].title, "Rolling Tournament");
    EXPECT_EQ(dash->playerName(), "Ann");

    // The button is pressed through the view, as a touch would, rather than by calling lqPlay.
    tapButton(dash, LQTournamentDashboardView::kPlayButton);
    // The dashboard has gone and the game runs again; the start comes later, as a server's answer.
    EXPECT_EQ(dash->superview(), nullptr);
    EXPECT_FALSE(client->isDashboardOpen());
    EXPECT_EQ(delegate.events, std::vector<std::string>({"will appear", "did disappear"}));
    settle();
    // 4242 is the seed source's first value; "controlled" because the offer's third field is true.
    std::string start = std::string("start ") + kTournamentId + " seed 4242 controlled";
    EXPECT_EQ(delegate.events, std::vector<std::string>({"will appear", "did disappear", start}));
    ASSERT_NE(client->currentTournament(), nullptr);
    EXPECT_EQ(client->currentTournament()->randomSeed(), 4242);
}

TEST_F(Tournament, CloseLeavesWithoutATournamentAndEveryOpeningIsPaired) {
    client->openDashboard();
    // Both ways of closing, the button and lqCloseDashboard, must each pair a "did disappear" with
    // the "will appear" before it.
    tapButton(client->lqDashboard(), LQTournamentDashboardView::kCloseButton);
    client->openDashboard();
    client->lqCloseDashboard();
    settle();
    EXPECT_EQ(delegate.events,
              std::vector<std::string>({"will appear", "did disappear", "will appear", "did disappear"}));
    EXPECT_EQ(client->currentTournament(), nullptr);
    EXPECT_EQ(window->subviewList().size(), 1u);  // only the root view is left
}

TEST_F(Tournament, WithoutASupportedTournamentNothingCanBePlayed) {
    lqTournamentSetOffers({{kOtherId, "Elsewhere", true}});
    client->openDashboard();
    ASSERT_NE(client->lqDashboard(), nullptr);
    EXPECT_TRUE(client->lqDashboard()->offers().empty());
    // With no offers the Play button has a zero frame, and lqPlay(0) starts nothing and leaves the
    // dashboard open.
    EXPECT_EQ(client->lqDashboard()->buttonFrame(LQTournamentDashboardView::kPlayButton), CGRectZero);
    client->lqPlay(0);
    settle();
    EXPECT_EQ(client->currentTournament(), nullptr);
    EXPECT_TRUE(client->isDashboardOpen());
}

TEST_F(Tournament, ABadGameKeyLeavesTheServiceOffWithoutLoggingTheKey) {
    // A new client, so no earlier successful initialization lingers.
    LQTournamentClient::purgeSharedClient();
    client = LQTournamentClient::sharedClient();
    LogCapture log;
    std::string upper = kTournamentGameKey;
    // toupper is given an unsigned char, since a negative char is not a valid argument.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Tried keys: empty, upper-cased, one character too long, first character dropped; each must
    // fail.
    for (const std::string& key :
         {std::string(), upper, std::string(kTournamentGameKey) + "0", std::string(kTournamentGameKey).substr(1)}) {
        EXPECT_FALSE(client->initializeWithGameKey(key, LQTournamentSettings(), &delegate, notices)) << key;
        for (const std::string& line : log.all()) {
            // The empty key is skipped because find of an empty string matches every line at 0.
            if (!key.empty()) {
                EXPECT_EQ(line.find(key), std::string::npos) << line;
            }
        }
    }
    EXPECT_FALSE(client->isInitialized());
    client->openDashboard();
    EXPECT_FALSE(client->isDashboardOpen());
    // An uninitialized client opens no dashboard and calls no delegate.
    EXPECT_TRUE(delegate.events.empty());
}

TEST_F(Tournament, AForfeitIsRecordedOnceShownAndEndsTheTournamentAfterTheResultsDelay) {
    lqTournamentSetResultsDelay(2);
    startTournament();
    delegate.events.clear();

    client->reportForfeit();
    client->reportForfeit();  // "no", then home: the second changes nothing
    EXPECT_EQ(client->currentTournament(), nullptr);
    std::vector<lqTournamentRecord> records = lqTournamentRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "forfeit");
    EXPECT_EQ(notices->shown, std::vector<std::string>({"You forfeited the tournament"}));

    // With a 2 s results delay, 1.9 s is too early; the next 0.2 s brings the clock to 2.1 s, past
    // the delay, and the end comes once.
    wait(1.9);
    EXPECT_TRUE(delegate.events.empty());
    EXPECT_TRUE(client->isEndPending());
    wait(0.2);
    EXPECT_EQ(delegate.events, std::vector<std::string>({"end"}));
    EXPECT_FALSE(client->isEndPending());
    wait(10);
    EXPECT_EQ(delegate.events.size(), 1u);
}

TEST_F(Tournament, AControlledTournamentEndsWithItsScoreAndOthersIgnoreScores) {
    // Even with no delay the end comes on a timer, not inside the report call, hence wait(0.01).
    lqTournamentSetResultsDelay(0);
    startTournament();
    client->reportControlledTournamentOver(42);
    client->reportControlledTournamentOver(43);  // over already
    // Once the first score has ended the tournament, a second score and a forfeit are both
    // ignored; one record stays.
    client->reportForfeit();                     // so is this
    std::vector<lqTournamentRecord> records = lqTournamentRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "score");
    EXPECT_EQ(records[0].value, 42);
    EXPECT_EQ(notices->shown, std::vector<std::string>({"Tournament over: your score is 42"}));
    wait(0.01);
    EXPECT_EQ(delegate.events.back(), "end");

    // A tournament the service controls takes no score and ends at its time limit.
    lqTournamentSetOffers({{kTournamentId, "Timed", false}});
    lqTournamentSetTimeLimit(60);
    delegate.events.clear();
    startTournament();
    // The second start of the test gets the next seed, 4243; the offer's false field makes it
    // timed.
    EXPECT_EQ(delegate.events.back(), std::string("start ") + kTournamentId + " seed 4243 timed");
    client->reportControlledTournamentOver(7);
    EXPECT_EQ(lqTournamentRecords().size(), 1u);
    EXPECT_NE(client->currentTournament(), nullptr);
    // With a 60 s limit, 59 s leaves it running and one more second ends it with a notice.
    wait(59);
    EXPECT_NE(client->currentTournament(), nullptr);
    wait(1);
    EXPECT_EQ(client->currentTournament(), nullptr);
    EXPECT_EQ(notices->shown.back(), "Time is up: the tournament is over");
    wait(0.01);
    EXPECT_EQ(delegate.events.back(), "end");
}

TEST_F(Tournament, ANewTournamentCancelsThePendingEndOfTheLastOne) {
    // The forfeit's end would fall due at 3 s; by 6 s, after the new start, it has not come, so
    // the start cancelled it.
    lqTournamentSetResultsDelay(3);
    startTournament();
    client->reportForfeit();
    wait(1);
    startTournament();  // played again before the last one's end was told
    delegate.events.clear();
    wait(5);
    EXPECT_TRUE(delegate.events.empty());
    EXPECT_NE(client->currentTournament(), nullptr);
    EXPECT_EQ(client->currentTournament()->randomSeed(), 4243);
}

TEST_F(Tournament, PushesFillThePlayersNameAndNeedARunningTournament) {
    // Before any tournament a push shows nothing and stores no record, so the records below count
    // only the two later pushes.
    client->pushMessageToOtherPlayers("%PLAYER_NAME% complete Rolling!");
    EXPECT_TRUE(notices->shown.empty());
    startTournament();
    // The game fills "%@ complete Rolling!" with the placeholder.
    client->pushMessageToOtherPlayers(lqFormat("%s complete Rolling!", "%PLAYER_NAME%"));
    // A name holding the placeholder or format signs is taken as text.
    lqTournamentSetPlayerName("%PLAYER_NAME% 100%s");
    // Each placeholder is replaced by the name once, and the name is not expanded again, so its
    // own placeholder and %s stay as text.
    client->pushMessageToOtherPlayers("%PLAYER_NAME% and %PLAYER_NAME%");
    EXPECT_EQ(notices->shown,
              std::vector<std::string>({"Ann complete Rolling!", "%PLAYER_NAME% 100%s and %PLAYER_NAME% 100%s"}));
    std::vector<lqTournamentRecord> records = lqTournamentRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, "push");
    EXPECT_EQ(records[0].text, "Ann complete Rolling!");
    // Pushes leave the tournament running.
    EXPECT_NE(client->currentTournament(), nullptr);
}

TEST_F(Tournament, ClearingTheNoticesGoesToTheHandler) {
    // The client only passes the call on to the handler.
    client->clearAndDismissNotices();
    EXPECT_EQ(notices->clears, 1);
}

TEST_F(Tournament, URLsAndNotificationsAreTakenOnlyWhenTheyAreTheServices) {
    struct Case {
        std::string url;
        bool handled;
    };
    // Taken only when the scheme, matched without case, is lqtournament followed by a colon; the
    // word in a path, without a colon or after an empty scheme is not.
    for (const Case& c : std::vector<Case>{{"lqtournament://dashboard", true},
                                           {"LQTournament:anything", true},
                                           {"https://example.com/lqtournament", false},
                                           {"lqtournament", false},
                                           {":lqtournament", false},
                                           {"", false}})
        EXPECT_EQ(client->handleOpenURL(c.url), c.handled) << c.url;

    // Builds {aps: {alert: ...}} and, for the service's own, adds an empty tournament dictionary.
    auto withAlert = [](NSObject* alert, bool ours) {
        NSMutableDictionary* aps = NSMutableDictionary::dictionary();
        aps->setObject(alert, "alert");
        NSMutableDictionary* n = NSMutableDictionary::dictionary();
        n->setObject(aps, "aps");
        if (ours) n->setObject(NSDictionary::dictionary(), "tournament");
        return n;
    };
    client->handleNotification(withAlert(NSString::stringWithString("Bo complete Rolling!"), true));
    client->handleNotification(withAlert(NSString::stringWithString("not ours"), false));
    client->handleNotification(withAlert(NSDictionary::dictionary(), true));  // no text: nothing
    // Both keys are present but hold strings, not dictionaries; this, like nil, shows nothing.
    NSMutableDictionary* odd = NSMutableDictionary::dictionary();
    odd->setObject(NSString::stringWithString("x"), "aps");
    odd->setObject(NSString::stringWithString("x"), "tournament");
    client->handleNotification(odd);
    client->handleNotification(nullptr);
    EXPECT_EQ(notices->shown, std::vector<std::string>({"Bo complete Rolling!"}));

    const uint8_t token[] = {0xde, 0xad, 0x01};
    EXPECT_FALSE(client->hasDeviceToken());
    // A zero-length token is not kept.
    client->registerDeviceToken(NSData::dataWithBytes(token, 0));
    EXPECT_FALSE(client->hasDeviceToken());
    client->registerDeviceToken(NSData::dataWithBytes(token, sizeof token));
    EXPECT_TRUE(client->hasDeviceToken());
}

TEST_F(Tournament, CustomMessagesArriveOnTheMainQueue) {
    // The message is queued, not told within the call.
    client->lqReceiveCustomMessage("blind attack");
    EXPECT_TRUE(delegate.events.empty());
    settle();
    EXPECT_EQ(delegate.events, std::vector<std::string>({"message blind attack"}));
}

TEST_F(Tournament, ADroppedClientCallsNobodyAndLetsGoOfItsHandler) {
    client->openDashboard();
    tapButton(client->lqDashboard(), LQTournamentDashboardView::kPlayButton);
    client->lqReceiveCustomMessage("late");
    // Counted before the purge, so the drop shows that the client let go of its reference.
    uint32_t held = notices->retainCount();
    delegate.events.clear();
    LQTournamentClient::purgeSharedClient();
    EXPECT_LT(notices->retainCount(), held);
    // Neither the queued start nor the queued message reaches the delegate once the client has
    // gone.
    settle();  // the start and the message were still queued
    EXPECT_TRUE(delegate.events.empty());
}

TEST_F(Tournament, IdentifiersAreNeitherLoggedNorShown) {
    LogCapture log;
    lqTournamentSetOffers({{kTournamentId, "Rolling Tournament", true}});
    startTournament();
    client->pushMessageToOtherPlayers("%PLAYER_NAME% complete Rolling!");
    client->reportControlledTournamentOver(12);
    client->openDashboard();
    std::vector<std::string> seen = log.all();
    for (const std::string& t : client->lqDashboard()->shownTexts()) seen.push_back(t);
    seen.push_back(client->description());
    for (const std::string& line : seen) {
        // Neither the game key nor the tournament id may appear in logs, dashboard texts or the
        // description.
        EXPECT_EQ(line.find(kTournamentGameKey), std::string::npos) << line;
        EXPECT_EQ(line.find(kTournamentId), std::string::npos) << line;
    }
    // The latest result leads the dashboard's list.
    ASSERT_FALSE(client->lqDashboard()->results().empty());
    // A score of 12 is listed as "12 s" under "Tournament over".
    EXPECT_EQ(client->lqDashboard()->results()[0], (std::pair<std::string, std::string>{"Tournament over", "12 s"}));
}

TEST_F(Tournament, TheRecordFileKeepsResultsAcrossRunsAndADamagedOneIsSetAside) {
    TempDir dir;
    std::string path = dir.file("tournaments.plist");
    lqTournamentUseStoreFile(path);
    startTournament();
    client->pushMessageToOtherPlayers("hello");
    client->reportControlledTournamentOver(99);
    // Waits for the store to finish writing, so the file holds both records before it is read
    // again.
    lqTournamentWaitUntilSaved();

    lqTournamentUseStoreFile(path);  // read again, as the next run would
    std::vector<lqTournamentRecord> records = lqTournamentRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, "push");
    EXPECT_EQ(records[0].text, "hello");
    EXPECT_EQ(records[1].kind, "score");
    EXPECT_EQ(records[1].value, 99);
    // The clock never moved in this test, so the record's date is the virtual clock's start.
    EXPECT_DOUBLE_EQ(records[1].date, static_cast<double>(VirtualClock::kEpoch));

    { std::ofstream(path, std::ios::trunc) << "<plist><dict><key>records"; }
    LogCapture log;
    lqTournamentUseStoreFile(path);
    EXPECT_TRUE(lqTournamentRecords().empty());
    EXPECT_EQ(log.count("is damaged"), 1u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>({"tournaments.plist.corrupt"}));
}

TEST_F(Tournament, OnlyTheNewestRecordsAreKept) {
    startTournament();
    // Five more pushes than the limit: the oldest five, "0" to "4", are dropped, so "5" leads and
    // the last is limit + 4.
    for (size_t i = 0; i < kTournamentRecordLimit + 5; ++i) client->pushMessageToOtherPlayers(std::to_string(i));
    std::vector<lqTournamentRecord> records = lqTournamentRecords();
    ASSERT_EQ(records.size(), kTournamentRecordLimit);
    EXPECT_EQ(records.front().text, "5");
    EXPECT_EQ(records.back().text, std::to_string(kTournamentRecordLimit + 4));
}

TEST_F(Tournament, TheDashboardIsDrawnOverTheGameWithItsButtons) {
    client->openDashboard();
    LQTournamentDashboardView* dash = client->lqDashboard();
    lqImageBuffer shown;
    // The screen is composed at 480 by 320 with scale 1, so button frames map straight to pixels.
    lqComposeScreen(shown, 480, 320, 1);
    ASSERT_EQ(shown.width, 480);
    auto at = [&](CGRect r) {
        // Samples the middle of a button, 3 pixels above its bottom edge.
        return shown.at(static_cast<int>(CGRectGetMidX(r)), static_cast<int>(CGRectGetMaxY(r) - 3));
    };
    // Green Play, blue Close, over the dashboard's dark background (not the black screen).
    const uint8_t* play = at(dash->buttonFrame(LQTournamentDashboardView::kPlayButton));
    // The green channel beats red by more than 60 for Play, and the blue channel does for Close
    // below.
    EXPECT_GT(play[1], play[0] + 60);
    const uint8_t* close = at(dash->buttonFrame(LQTournamentDashboardView::kCloseButton));
    EXPECT_GT(close[2], close[0] + 60);
    // A point near the lower left must have some blue, so the dashboard's background covers the
    // black screen.
    const uint8_t* back = shown.at(5, 300);
    EXPECT_GT(back[2], 20);
}

TEST_F(Tournament, TheDashboardTakesTheScreensPixelsUnlessHighResolutionIsOff) {
    // On the retina profile the screen is 960 by 640 pixels; with high resolution off the
    // dashboard stays at 480 by 320.
    ASSERT_TRUE(lqSelectDeviceProfile("phone-retina"));
    for (bool high : {true, false}) {
        LQTournamentSettings settings;
        settings.supportsHighResolution = high;
        // The initialized client is initialized again, taking the new settings for the next
        // dashboard.
        ASSERT_TRUE(client->initializeWithGameKey(kTournamentGameKey, settings, &delegate, notices));
        client->openDashboard();
        ASSERT_NE(client->lqDashboard(), nullptr);
        EXPECT_EQ(client->lqDashboard()->layerContents().width, high ? 960 : 480);
        EXPECT_EQ(client->lqDashboard()->layerContents().height, high ? 640 : 320);
        client->lqCloseDashboard();
    }
}

// Without a seed source, a run on the virtual clock takes its seeds from the
// host's seeded generator, so a headless replay plays the same tournament.
TEST_F(Tournament, OnTheVirtualClockSeedsComeFromTheSeededGenerator) {
    // With no seed source the seeds fall back to the host's generator.
    lqTournamentSetSeedSource(nullptr);
    std::vector<int32_t> seeds[2];
    for (auto& run : seeds) {
        // Seeding 7 before each run must give the same three seeds both times, and the first seed
        // must be the first lqRandom value after that seeding.
        lqSrandom(7);
        for (int i = 0; i < 3; ++i) {
            startTournament();
            run.push_back(client->currentTournament()->randomSeed());
        }
    }
    EXPECT_EQ(seeds[0], seeds[1]);
    lqSrandom(7);
    EXPECT_EQ(seeds[0][0], static_cast<int32_t>(lqRandom()));
}

}  // namespace
