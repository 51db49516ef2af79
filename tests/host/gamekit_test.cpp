/*
 * Tests the in-process GameKit: sign-in, score reports, leaderboards, achievements, player lookup,
 * the store file, and the leaderboard and achievement screens. Requests complete on a request
 * thread, and their handlers write into an Outcome without any lock. Each test therefore calls
 * lqGameKitWaitUntilIdle before reading an Outcome. SetUp resets GameKit and switches to a memory
 * store, so a file is touched only when a test chooses one. The screen tests present the GameKit
 * controllers modally on a landscape window's root controller and drive them with synthetic
 * touches.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/backends/lqCompositor.h"
#include "host/backends/lqTouchInput.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSString.h"
#include "host/foundation/NSThread.h"
#include "host/gamekit/GameKit.h"
#include "host/gamekit/lqGameKitScreen.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UIWindow.h"
#include "support/game_network.h"
#include "support/landscape_window.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// What a completion handler saw, read after the request thread went idle.
struct Outcome {
    // Counting the calls exposes a handler that runs twice or never.
    int calls = 0;
    // Starts as true, so a handler that runs off the main thread is what turns it false.
    bool onMainThread = true;
    Ref<NSError> error;
    Ref<NSArray> list;
};

// Captures o by reference. o must outlive the request, which the idle wait ensures.
std::function<void(NSError*)> record(Outcome& o) {
    return [&o](NSError* e) {
        ++o.calls;
        o.onMainThread = NSThread::isMainThread();
        o.error = e;
    };
}

std::function<void(NSArray*, NSError*)> recordList(Outcome& o) {
    return [&o](NSArray* a, NSError* e) {
        ++o.calls;
        o.onMainThread = NSThread::isMainThread();
        o.list = a;
        o.error = e;
    };
}

class GameKit : public ::testing::Test {
protected:
    void SetUp() override {
        lqGameKitReset();
        lqGameKitUseMemoryStore();
    }
    void TearDown() override {
        settleGameNetwork();
        lqGameKitReset();
    }

    // Its ASSERTs end only this helper, not the calling test.
    void signIn() {
        Outcome o;
        GKLocalPlayer::localPlayer()->authenticateWithCompletionHandler(record(o));
        lqGameKitWaitUntilIdle();
        ASSERT_EQ(o.calls, 1);
        ASSERT_EQ(o.error, nullptr);
    }

    void report(const std::string& category, int64_t value) {
        // alloc_init returns an owned object, which adopt takes over without another retain.
        Ref<GKScore> s = Ref<GKScore>::adopt(GKScore::alloc_initWithCategory(category));
        s->setValue(value);
        Outcome o;
        s->reportScoreWithCompletionHandler(record(o));
        lqGameKitWaitUntilIdle();
        ASSERT_EQ(o.error, nullptr);
    }

    NSAutoreleasePool pool;
};

TEST_F(GameKit, SignInCompletesOnTheNetworkThreadAndSignsTheLocalPlayerIn) {
    GKLocalPlayer* me = GKLocalPlayer::localPlayer();
    EXPECT_FALSE(me->isAuthenticated());
    Outcome o;
    me->authenticateWithCompletionHandler(record(o));
    lqGameKitWaitUntilIdle();
    EXPECT_EQ(o.calls, 1);
    // The handler ran on the request thread.
    EXPECT_FALSE(o.onMainThread);
    EXPECT_EQ(o.error, nullptr);
    EXPECT_TRUE(me->isAuthenticated());
    EXPECT_FALSE(me->alias().empty());
    EXPECT_FALSE(me->playerID().empty());
}

TEST_F(GameKit, AnInjectedFailureReachesTheHandlerUnchangedAndLeavesThePlayerSignedOut) {
    // The handler must receive this same error object; the check compares pointers.
    NSError* failure = NSError::errorWithDomain(GKErrorDomain, GKErrorCommunicationsFailure, "offline");
    lqGameKitFailNextRequest(failure);
    Outcome o;
    GKLocalPlayer::localPlayer()->authenticateWithCompletionHandler(record(o));
    lqGameKitWaitUntilIdle();
    EXPECT_EQ(o.error.get(), failure);
    EXPECT_FALSE(GKLocalPlayer::localPlayer()->isAuthenticated());
    // Only the next request fails.
    signIn();
}

TEST_F(GameKit, EveryRequestNeedsASignedInPlayer) {
    Outcome score, board, load, reset, players;
    // All five requests are issued signed out before a single wait. Each one fails with
    // GKErrorNotAuthenticated and no list, and no score is stored.
    Ref<GKScore> s = Ref<GKScore>::adopt(GKScore::alloc_initWithCategory("board"));
    s->reportScoreWithCompletionHandler(record(score));
    Ref<GKLeaderboard> l = Ref<GKLeaderboard>::adopt(GKLeaderboard::alloc_init());
    l->setCategory("board");
    l->loadScoresWithCompletionHandler(recordList(board));
    GKAchievement::loadAchievementsWithCompletionHandler(recordList(load));
    GKAchievement::resetAchievementsWithCompletionHandler(record(reset));
    GKPlayer::loadPlayersForIdentifiers(NSArray::arrayWithObjects({NSString::stringWithString("G:local")}),
                                        recordList(players));
    lqGameKitWaitUntilIdle();
    for (Outcome* o : {&score, &board, &load, &reset, &players}) {
        EXPECT_EQ(o->calls, 1);
        ASSERT_NE(o->error, nullptr);
        EXPECT_EQ(o->error->domain(), GKErrorDomain);
        EXPECT_EQ(o->error->code(), GKErrorNotAuthenticated);
        EXPECT_EQ(o->list, nullptr);
    }
    EXPECT_TRUE(lqGameKitScores("board").empty());
}

TEST_F(GameKit, LeaderboardsRankBestFirstWithinTheRangeAndTimeScope) {
    signIn();
    double now = lqGameKitNow();
    // Seeds the board: ann with 300 a minute ago, bob with 500 three days ago, and cy on a
    // different board.
    lqGameKitRecordScore("board", {"G:a", "ann", 300, now - 60});
    lqGameKitRecordScore("board", {"G:b", "bob", 500, now - 3 * 86400.0});
    lqGameKitRecordScore("other", {"G:c", "cy", 999, now});
    report("board", 100);
    report("board", 400);
    report("board", 200);  // lower than the player's best: kept out

    Ref<GKLeaderboard> l = Ref<GKLeaderboard>::adopt(GKLeaderboard::alloc_init());
    l->setCategory("board");
    // Ranks start at 1. All-time order is bob 500, the local player 400, then ann 300. Location 2
    // with length 2 gives ranks 2 and 3, and maxRange counts all three players.
    l->setRange(NSMakeRange(2, 2));
    Outcome o;
    l->loadScoresWithCompletionHandler(recordList(o));
    lqGameKitWaitUntilIdle();
    ASSERT_EQ(o.error, nullptr);
    ASSERT_NE(o.list, nullptr);
    ASSERT_EQ(o.list->count(), 2u);
    auto* second = static_cast<GKScore*>(o.list->objectAtIndex(0));
    auto* third = static_cast<GKScore*>(o.list->objectAtIndex(1));
    EXPECT_EQ(second->value(), 400);
    EXPECT_EQ(second->rank(), 2);
    EXPECT_EQ(second->playerID(), GKLocalPlayer::localPlayer()->playerID());
    EXPECT_EQ(third->value(), 300);
    EXPECT_EQ(third->rank(), 3);
    EXPECT_EQ(l->maxRange(), 3u);
    ASSERT_NE(l->localPlayerScore(), nullptr);
    EXPECT_EQ(l->localPlayerScore()->rank(), 2);

    // Today leaves out bob's score from three days ago.
    l->setTimeScope(GKLeaderboardTimeScopeToday);
    l->setRange(NSMakeRange(1, 1));
    Outcome today;
    l->loadScoresWithCompletionHandler(recordList(today));
    lqGameKitWaitUntilIdle();
    ASSERT_NE(today.list, nullptr);
    EXPECT_EQ(static_cast<GKScore*>(today.list->objectAtIndex(0))->value(), 400);
    EXPECT_EQ(l->maxRange(), 2u);

    // Past the end: no scores; a range from rank 0: an error.
    l->setRange(NSMakeRange(10, 5));
    Outcome none, bad;
    l->loadScoresWithCompletionHandler(recordList(none));
    l->setRange(NSMakeRange(0, 5));
    l->loadScoresWithCompletionHandler(recordList(bad));
    lqGameKitWaitUntilIdle();
    EXPECT_EQ(none.error, nullptr);
    EXPECT_EQ(none.list, nullptr);
    ASSERT_NE(bad.error, nullptr);
}

TEST_F(GameKit, AchievementsKeepTheHighestCompletionUntilReset) {
    signIn();
    // 40 is below the stored 50 and does not replace it. 80 is kept, and it stays short of
    // completed because it is under 100.
    for (double percent : {50.0, 40.0, 80.0}) {
        Ref<GKAchievement> a = Ref<GKAchievement>::adopt(GKAchievement::alloc_initWithIdentifier("first"));
        a->setPercentComplete(percent);
        Outcome o;
        a->reportAchievementWithCompletionHandler(record(o));
        lqGameKitWaitUntilIdle();
        EXPECT_EQ(o.error, nullptr);
    }
    Outcome loaded;
    GKAchievement::loadAchievementsWithCompletionHandler(recordList(loaded));
    lqGameKitWaitUntilIdle();
    ASSERT_NE(loaded.list, nullptr);
    ASSERT_EQ(loaded.list->count(), 1u);
    auto* first = static_cast<GKAchievement*>(loaded.list->objectAtIndex(0));
    EXPECT_EQ(first->identifier(), "first");
    EXPECT_EQ(first->percentComplete(), 80.0);
    EXPECT_FALSE(first->isCompleted());

    Outcome reset, after;
    GKAchievement::resetAchievementsWithCompletionHandler(record(reset));
    // Both requests are queued before the wait. The load must see the reset's result, so they are
    // handled in the order they were issued.
    GKAchievement::loadAchievementsWithCompletionHandler(recordList(after));
    lqGameKitWaitUntilIdle();
    EXPECT_EQ(reset.error, nullptr);
    ASSERT_NE(after.list, nullptr);
    EXPECT_EQ(after.list->count(), 0u);
}

TEST_F(GameKit, PlayersAreFoundOnlyByTheLocalPlayersIdentifier) {
    signIn();
    Outcome o;
    NSArray* ids = NSArray::arrayWithObjects(
        {NSString::stringWithString("G:nobody"), NSString::stringWithString(GKLocalPlayer::localPlayer()->playerID())});
    GKPlayer::loadPlayersForIdentifiers(ids, recordList(o));
    lqGameKitWaitUntilIdle();
    ASSERT_NE(o.list, nullptr);
    ASSERT_EQ(o.list->count(), 1u);
    EXPECT_EQ(o.list->objectAtIndex(0), GKLocalPlayer::localPlayer());
}

TEST_F(GameKit, TheStoreFileKeepsScoresAndAchievementsAcrossRuns) {
    TempDir dir;
    std::string path = dir.file("gamekit.plist");
    lqGameKitUseStoreFile(path);
    signIn();
    report("board", 1234);
    Ref<GKAchievement> a = Ref<GKAchievement>::adopt(GKAchievement::alloc_initWithIdentifier("done"));
    a->setPercentComplete(100);
    // A null handler is accepted.
    a->reportAchievementWithCompletionHandler(nullptr);
    lqGameKitWaitUntilIdle();

    // Choosing the file again reads it afresh, as a new run would.
    lqGameKitUseStoreFile(path);
    std::vector<lqGameKitScoreRecord> scores = lqGameKitScores("board");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].value, 1234);
    // The stored score keeps the player's alias.
    EXPECT_EQ(scores[0].alias, GKLocalPlayer::localPlayer()->alias());
    std::vector<lqGameKitAchievementRecord> achievements = lqGameKitAchievements();
    ASSERT_EQ(achievements.size(), 1u);
    EXPECT_EQ(achievements[0].identifier, "done");
    EXPECT_EQ(achievements[0].percentComplete, 100.0);

    // A damaged file is kept aside and the store starts empty.
    { std::ofstream(path) << "<plist><dict><key>scores"; }
    LogCapture log;
    lqGameKitUseStoreFile(path);
    EXPECT_TRUE(lqGameKitScores("board").empty());
    // The damaged file is renamed with a .corrupt suffix and logged once. No new store file is
    // written beside it.
    EXPECT_EQ(log.count("gamekit.plist.corrupt"), 1u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"gamekit.plist.corrupt"});
}

TEST_F(GameKit, TheClassesCanBeSwitchedOffToStandForAnOldSystem) {
    EXPECT_TRUE(lqGameKitClassExists("GKLocalPlayer"));
    EXPECT_FALSE(lqGameKitClassExists("NotAGameKitClass"));
    lqGameKitSetInstalled(false);
    EXPECT_FALSE(lqGameKitClassExists("GKLocalPlayer"));
}

// ---- The screens ----

class Finisher : public GKLeaderboardViewControllerDelegate, public GKAchievementViewControllerDelegate {
public:
    // Must be set before a delegate method runs, because each method dismisses the modal
    // controller presented on it.
    UIViewController* presenter = nullptr;
    int finished = 0;
    void leaderboardViewControllerDidFinish(GKLeaderboardViewController*) override {
        ++finished;
        presenter->dismissModalViewControllerAnimated(true);
    }
    void achievementViewControllerDidFinish(GKAchievementViewController*) override {
        ++finished;
        presenter->dismissModalViewControllerAnimated(true);
    }
};

// The profile is selected before the window opens, so the window takes its size. TearDown closes
// the window before restoring the profile and resetting GameKit.
class GameKitScreens : public GameKit, protected lqtest::LandscapeWindow {
protected:
    void SetUp() override {
        GameKit::SetUp();
        ASSERT_TRUE(lqSelectDeviceProfile(GetProfile()));
        openWindow();
    }
    void TearDown() override {
        closeWindow();
        lqSelectDeviceProfile("phone");
        GameKit::TearDown();
    }
    // Virtual, so the retina subclass changes only the profile.
    virtual const char* GetProfile() const { return "phone"; }
};

TEST_F(GameKitScreens, TheLeaderboardCoversTheWindowListsScoresAndDoneTellsTheDelegate) {
    signIn();
    report("board", 77);
    lqGameKitRecordScore("board", {"G:z", "zed", 90, lqGameKitNow()});

    Ref<GKLeaderboardViewController> board =
        Ref<GKLeaderboardViewController>::adopt(GKLeaderboardViewController::alloc_init());
    board->setCategory("board");
    Finisher finisher;
    finisher.presenter = root;
    board->setLeaderboardDelegate(&finisher);
    root->presentModalViewController(board, true);

    lqGameKitScreenView* screen = board->lqScreen();
    EXPECT_EQ(screen->window(), window.get());
    // The "phone" profile in landscape is 480 × 320 points.
    EXPECT_EQ(screen->frame().size.width, 480);
    EXPECT_EQ(screen->frame().size.height, 320);
    ASSERT_EQ(screen->rows().size(), 2u);
    // Rows are best first: zed's 90 comes above the local player's 77. Each row's second field is
    // the score as text.
    EXPECT_EQ(screen->rows()[0].second, "90");
    EXPECT_EQ(screen->rows()[1].second, "77");
    EXPECT_EQ(root->modalViewController(), board.get());

    // It is drawn: the composed screen is no longer the black of an empty window.
    lqImageBuffer shown;
    // The screen is composed at 480 × 320 and scale 1. A sample point inside the screen view
    // passes if any of its colour channels is non-zero.
    lqComposeScreen(shown, 480, 320, 1);
    const uint8_t* p = shown.at(240, 200);
    EXPECT_GT(p[0] + p[1] + p[2], 0);

    // A touch that leaves the button before it ends does nothing.
    CGRect done = screen->convertRectToView(screen->doneButtonFrame(), nullptr);
    CGPoint inside = CGPointMake(CGRectGetMidX(done), CGRectGetMidY(done));
    // The touch begins on the button but ends at (240,200), outside it.
    input->deliver({{1, UITouchPhaseBegan, inside}}, 1.0);
    input->deliver({{1, UITouchPhaseEnded, CGPointMake(240, 200)}}, 1.1);
    EXPECT_EQ(finisher.finished, 0);

    // The tap begins and ends on the button. The delegate dismisses the controller, which clears
    // the modal controller and detaches the screen from the window.
    tap(inside);
    EXPECT_EQ(finisher.finished, 1);
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_EQ(screen->window(), nullptr);
}

TEST_F(GameKitScreens, WithoutSignInOrScoresTheScreensSaySo) {
    Ref<GKLeaderboardViewController> board =
        Ref<GKLeaderboardViewController>::adopt(GKLeaderboardViewController::alloc_init());
    board->setCategory("board");
    root->presentModalViewController(board, false);
    // Without sign-in, the leaderboard shows no rows.
    EXPECT_TRUE(board->lqScreen()->rows().empty());
    root->dismissModalViewControllerAnimated(false);

    signIn();
    Ref<GKAchievementViewController> ach =
        Ref<GKAchievementViewController>::adopt(GKAchievementViewController::alloc_init());
    Finisher finisher;
    finisher.presenter = root;
    ach->setAchievementDelegate(&finisher);
    lqGameKitRecordAchievement({"beaten", 300, lqGameKitNow()});
    root->presentModalViewController(ach, false);
    ASSERT_EQ(ach->lqScreen()->rows().size(), 1u);
    // A recorded 300 percent is shown as "100%".
    EXPECT_EQ(ach->lqScreen()->rows()[0], (std::pair<std::string, std::string>{"beaten", "100%"}));
    // Ends the screen the same way its done button would, by calling the delegate.
    ach->lqDone();
    EXPECT_EQ(finisher.finished, 1);
    EXPECT_EQ(ach->lqScreen()->window(), nullptr);
}

class GameKitScreensRetina : public GameKitScreens {
protected:
    const char* GetProfile() const override { return "phone-retina"; }
};

TEST_F(GameKitScreensRetina, TheScreenIsDrawnAtThePixelSizeOfTheScreen) {
    Ref<GKLeaderboardViewController> board =
        Ref<GKLeaderboardViewController>::adopt(GKLeaderboardViewController::alloc_init());
    root->presentModalViewController(board, false);
    const lqImageBuffer& contents = board->lqScreen()->layerContents();
    // 480 × 320 points times scale 2.
    EXPECT_EQ(contents.width, 960);
    EXPECT_EQ(contents.height, 640);
    root->dismissModalViewControllerAnimated(false);
}

}  // namespace
