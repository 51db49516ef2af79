// A thin layer over the game network: tells whether it can be used, signs
// the local player in, and runs score, leaderboard, achievement and player
// requests whose results it hands to its delegate, always on the main
// thread and after the call that started the request has returned.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "host/foundation/LQWeak.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSError.h"
#include "host/foundation/NSObject.h"

class GKAchievement;
class GKLeaderboard;
class GKPlayer;

// The delegate's callbacks, in the order the protocol lists them.
enum class GameCenterCallback : unsigned {
    ProcessGameCenterAuth,   // processGameCenterAuth: (error)
    ScoreReported,           // scoreReported: (error)
    ReloadScoresComplete,    // reloadScoresComplete:error: (leaderboard, error)
    AchievementSubmitted,    // achievementSubmitted:error: (achievement, error)
    AchievementResetResult,  // achievementResetResult: (error)
    MappedPlayerIDToPlayer,  // mappedPlayerIDToPlayer:error: (player, error)
};

constexpr unsigned gameCenterCallbackBit(GameCenterCallback c) { return 1u << static_cast<unsigned>(c); }

// Every callback is optional: a delegate names the ones it answers in
// gameCenterCallbacks() (bits from gameCenterCallbackBit) and overrides them.
class GameCenterManagerDelegate {
public:
    virtual ~GameCenterManagerDelegate() = default;
    virtual unsigned gameCenterCallbacks() const { return 0; }

    virtual void processGameCenterAuth(NSError* error) { (void)error; }
    virtual void scoreReported(NSError* error) { (void)error; }
    virtual void reloadScoresComplete(GKLeaderboard* leaderboard, NSError* error) {
        (void)leaderboard;
        (void)error;
    }
    virtual void achievementSubmitted(GKAchievement* achievement, NSError* error) {
        (void)achievement;
        (void)error;
    }
    virtual void achievementResetResult(NSError* error) { (void)error; }
    virtual void mappedPlayerIDToPlayer(GKPlayer* player, NSError* error) {
        (void)player;
        (void)error;
    }
};

class GameCenterManager : public NSObject {
public:
    static GameCenterManager* alloc_init();  // owned by the caller
    virtual bool init();

    // The local-player class exists and the system version is at least "4.1" (numerically).
    static bool isGameCenterAvailable();

    // Calls the callback with its own parameters when the delegate answers it,
    // else (no delegate, or one gone since) logs "Missed Method". The argument
    // is ignored by one-parameter callbacks.
    void callDelegate(GameCenterCallback callback, NSObject* arg, NSError* error);
    // The same, queued on the main thread; the wrapper, argument and error are
    // kept alive until it has run.
    void callDelegateOnMainThread(GameCenterCallback callback, NSObject* arg, NSError* error);

    // Nothing when the local player is signed in already.
    void authenticateLocalUser();
    // The top score of the category over all time.
    void reloadHighScoresForCategory(const std::string& category);
    void reportScore(int64_t score, const std::string& category);
    void submitAchievement(const std::string& identifier, double percentComplete);
    void resetAchievements();
    void mapPlayerIDtoPlayer(const std::string& playerID);

    // Achievement identifier -> GKAchievement; null until the first submission
    // loads it. Atomic: reads and writes may come from the request thread.
    NSMutableDictionary* earnedAchievementCache() const;  // autoreleased
    void setEarnedAchievementCache(NSMutableDictionary* cache);
    // Not retained. An answer can come after the delegate has gone: a delegate
    // that is an NSObject stops being the delegate when it goes.
    GameCenterManagerDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(GameCenterManagerDelegate* d) { delegate_ = d; }

protected:
    ~GameCenterManager() override;

private:
    // Step 2 of a submission, with the cache in place.
    void submitWithCache(const std::string& identifier, double percentComplete);

    mutable std::recursive_mutex cacheMutex_;
    Ref<NSMutableDictionary> earnedAchievementCache_;
    LQWeak<GameCenterManagerDelegate> delegate_;
};
