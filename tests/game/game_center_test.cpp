/*
 * Tests GameCenterManager against the in-memory GameKit store: availability by system version,
 * authentication, score reporting and reload, achievement submission through the
 * earned-achievement cache, reset and player lookup. A Recorder delegate declares which callbacks
 * it answers and notes every call with its thread and, for achievements, the completion at call
 * time. Network work finishes off the main thread, and callbacks arrive only when
 * settleGameNetwork runs the main queue. Each test therefore settles after its requests, and
 * signIn authenticates and clears the recorded calls first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/GameCenter/GCViewController.h"
#include "Classes/GameCenter/GameCenterManager.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSThread.h"
#include "host/gamekit/GameKit.h"
#include "host/uikit/UIDevice.h"
#include "support/game_network.h"
#include "support/log_capture.h"

namespace {

// Answers the callbacks in `answers` and notes each call: name, argument, error, thread.
class Recorder : public GameCenterManagerDelegate {
public:
    struct Call {
        std::string name;
        Ref<NSObject> arg;
        Ref<NSError> error;
        bool onMainThread;
        double percent;  // an achievement's completion when it was reported (the cache keeps changing it)
    };
    // Bit set of the callbacks the delegate claims to answer: all bits by default, or a single
    // gameCenterCallbackBit to answer only that one.
    unsigned answers = ~0u;
    std::vector<Call> calls;

    unsigned gameCenterCallbacks() const override { return answers; }
    void processGameCenterAuth(NSError* e) override { note("auth", nullptr, e); }
    void scoreReported(NSError* e) override { note("score", nullptr, e); }
    void reloadScoresComplete(GKLeaderboard* l, NSError* e) override { note("reload", l, e); }
    void achievementSubmitted(GKAchievement* a, NSError* e) override { note("achievement", a, e); }
    void achievementResetResult(NSError* e) override { note("reset", nullptr, e); }
    void mappedPlayerIDToPlayer(GKPlayer* p, NSError* e) override { note("player", p, e); }

private:
    void note(const char* name, NSObject* arg, NSError* e) {
        auto* a = dynamic_cast<GKAchievement*>(arg);
        calls.push_back({name, arg, e, NSThread::isMainThread(), a ? a->percentComplete() : 0});
    }
};

class GameCenter : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from a reset GameKit with the memory store, so sign-in and earned
        // achievements do not carry over.
        lqGameKitReset();
        lqGameKitUseMemoryStore();
        manager = Ref<GameCenterManager>::adopt(GameCenterManager::alloc_init());
        manager->setDelegate(&delegate);
    }
    void TearDown() override {
        // Pending network work is settled while the manager and delegate still exist. The system
        // version is set back to 4.3 because the availability test changes it.
        settleGameNetwork();
        manager = nullptr;
        lqGameKitReset();
        lqSetSystemVersion("4.3");
    }

    void signIn() {
        manager->authenticateLocalUser();
        settleGameNetwork();
        ASSERT_TRUE(GKLocalPlayer::localPlayer()->isAuthenticated());
        // Drops the auth callback so tests that sign in see only their own calls.
        delegate.calls.clear();
    }

    void submit(const std::string& id, double percent) {
        manager->submitAchievement(id, percent);
        settleGameNetwork();
    }

    // Declared first, so it is destroyed last, after the manager and the delegate.
    NSAutoreleasePool pool;
    Recorder delegate;
    Ref<GameCenterManager> manager;
};

TEST_F(GameCenter, AvailableFromSystem41WhenTheLocalPlayerClassExists) {
    struct Case {
        const char* version;
        bool installed;
        bool available;
    };
    // Availability needs system 4.1 or later and the local player class installed: 4.0 and 3.1.3
    // are too old, and 5.0 without the class is not available.
    for (Case c : {Case{"4.0", true, false}, Case{"3.1.3", true, false}, Case{"4.1", true, true},
                   Case{"4.10", true, true}, Case{"5.0", true, true}, Case{"5.0", false, false}}) {
        lqSetSystemVersion(c.version);
        lqGameKitSetInstalled(c.installed);
        EXPECT_EQ(GameCenterManager::isGameCenterAvailable(), c.available) << c.version << " " << c.installed;
    }
}

TEST_F(GameCenter, AuthenticationIsReportedOnceOnTheMainThreadAfterTheCallReturns) {
    manager->authenticateLocalUser();
    lqGameKitWaitUntilIdle();
    // Finished on the network's thread, but the delegate hears nothing until the main queue runs.
    EXPECT_TRUE(delegate.calls.empty());
    settleGameNetwork();
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].name, "auth");
    EXPECT_EQ(delegate.calls[0].error, nullptr);
    EXPECT_TRUE(delegate.calls[0].onMainThread);

    // Signed in already: nothing starts, nothing is called back.
    manager->authenticateLocalUser();
    settleGameNetwork();
    EXPECT_EQ(delegate.calls.size(), 1u);
}

TEST_F(GameCenter, PlatformErrorsReachTheDelegateUnchanged) {
    NSError* failure = NSError::errorWithDomain(GKErrorDomain, GKErrorUserDenied, "no");
    // The next request fails with this error, which the delegate must receive as the same object.
    lqGameKitFailNextRequest(failure);
    manager->authenticateLocalUser();
    settleGameNetwork();
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].error.get(), failure);
    EXPECT_FALSE(GKLocalPlayer::localPlayer()->isAuthenticated());
}

TEST_F(GameCenter, ADelegateThatDoesNotAnswerGetsNothingAndMissedMethodIsLogged) {
    LogCapture log;
    // Only the score callback is answered, so the auth result is dropped and one Missed Method
    // line is logged on the main thread.
    delegate.answers = gameCenterCallbackBit(GameCenterCallback::ScoreReported);
    manager->authenticateLocalUser();
    settleGameNetwork();
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(log.count("Missed Method"), 1u);
    EXPECT_EQ(log.countOnMainThread("Missed Method"), 1u);

    // The answered callback still arrives; no delegate at all counts as not answering.
    manager->reportScore(10, "board");
    settleGameNetwork();
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].name, "score");
    manager->setDelegate(nullptr);
    // A call with no delegate logs a second Missed Method line.
    manager->callDelegate(GameCenterCallback::ScoreReported, nullptr, nullptr);
    EXPECT_EQ(log.count("Missed Method"), 2u);
}

TEST_F(GameCenter, ScoresAreReportedAndTheTopScoreReloaded) {
    signIn();
    manager->reportScore(4321, "board");
    settleGameNetwork();
    manager->reloadHighScoresForCategory("board");
    settleGameNetwork();
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[0].name, "score");
    EXPECT_EQ(delegate.calls[0].error, nullptr);
    auto* board = dynamic_cast<GKLeaderboard*>(delegate.calls[1].arg.get());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->category(), "board");
    // The reload asks for the all-time board from rank 1, one score long, which here is the 4321
    // just reported.
    EXPECT_EQ(board->timeScope(), GKLeaderboardTimeScopeAllTime);
    EXPECT_EQ(board->range().location, 1u);
    EXPECT_EQ(board->range().length, 1u);
    ASSERT_NE(board->scores(), nullptr);
    ASSERT_EQ(board->scores()->count(), 1u);
    EXPECT_EQ(static_cast<GKScore*>(board->scores()->objectAtIndex(0))->value(), 4321);
}

TEST_F(GameCenter, AnAchievementIsReportedOnlyWhenItsCompletionRises) {
    signIn();
    // Worked through: 50 is reported, 40 is below the cached 50 and dropped, 60 is reported, done
    // at 100 is reported and its repeat is not, so the cache ends with two entries.
    submit("new", 50);
    submit("new", 40);  // below what the cache holds
    submit("new", 60);  // raised
    submit("done", 100);
    submit("done", 100);  // already complete
    std::vector<std::pair<std::string, double>> reported;
    for (const auto& c : delegate.calls) {
        ASSERT_EQ(c.name, "achievement");
        auto* a = dynamic_cast<GKAchievement*>(c.arg.get());
        ASSERT_NE(a, nullptr);
        reported.emplace_back(a->identifier(), c.percent);
    }
    EXPECT_EQ(reported, (std::vector<std::pair<std::string, double>>{{"new", 50}, {"new", 60}, {"done", 100}}));
    NSMutableDictionary* cache = manager->earnedAchievementCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->count(), 2u);
}

TEST_F(GameCenter, TheFirstSubmissionLoadsWhatThePlayerHasEarned) {
    signIn();
    // Seeds the store with 70 percent earned; nothing is cached until the first submission.
    lqGameKitRecordAchievement({"earned", 70, lqGameKitNow()});
    EXPECT_EQ(manager->earnedAchievementCache(), nullptr);
    // The first submission loads the earned achievements into the cache, finds 70 there and drops
    // 60.
    submit("earned", 60);
    EXPECT_TRUE(delegate.calls.empty()) << "70 percent earned before: 60 is not reported";
    auto* cached = manager->earnedAchievementCache()->objectForKeyOfClass<GKAchievement>("earned");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->percentComplete(), 70.0);
}

TEST_F(GameCenter, AFailedLoadReportsNoAchievementAndSubmitsNothing) {
    signIn();
    NSError* failure = NSError::errorWithDomain(GKErrorDomain, GKErrorCommunicationsFailure, "down");
    lqGameKitFailNextRequest(failure);
    // The load fails, so the delegate gets one achievement callback with no achievement and with
    // the error; the cache stays empty and nothing is stored.
    submit("new", 50);
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].name, "achievement");
    EXPECT_EQ(delegate.calls[0].arg, nullptr);
    EXPECT_EQ(delegate.calls[0].error.get(), failure);
    EXPECT_EQ(manager->earnedAchievementCache(), nullptr);
    EXPECT_TRUE(lqGameKitAchievements().empty());
}

TEST_F(GameCenter, ResettingDropsTheCacheAndThePlayersAchievements) {
    signIn();
    submit("new", 50);
    delegate.calls.clear();
    // Reset drops the cache at once, before the network settles; the reset callback follows, and
    // the store ends up empty.
    manager->resetAchievements();
    EXPECT_EQ(manager->earnedAchievementCache(), nullptr);
    settleGameNetwork();
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].name, "reset");
    EXPECT_TRUE(lqGameKitAchievements().empty());
}

TEST_F(GameCenter, PlayerLookupAnswersTheMatchingPlayerOrNothing) {
    signIn();
    manager->mapPlayerIDtoPlayer(GKLocalPlayer::localPlayer()->playerID());
    // Callbacks come in request order: the local player's ID maps to the local player, and an
    // unknown ID to no player and no error.
    manager->mapPlayerIDtoPlayer("G:stranger");
    settleGameNetwork();
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[0].arg.get(), GKLocalPlayer::localPlayer());
    EXPECT_EQ(delegate.calls[1].arg, nullptr);
    EXPECT_EQ(delegate.calls[1].error, nullptr);
}

// Orientations 1 and 2 are refused and 3 and 4 are accepted.
TEST(GCViewControllerTest, TurnsToEveryOrientationButPortrait) {
    NSAutoreleasePool pool;
    Ref<GCViewController> c = Ref<GCViewController>::adopt(GCViewController::alloc_init());
    EXPECT_FALSE(c->shouldAutorotateToInterfaceOrientation(1));
    EXPECT_FALSE(c->shouldAutorotateToInterfaceOrientation(2));
    EXPECT_TRUE(c->shouldAutorotateToInterfaceOrientation(3));
    EXPECT_TRUE(c->shouldAutorotateToInterfaceOrientation(4));
}

}  // namespace
