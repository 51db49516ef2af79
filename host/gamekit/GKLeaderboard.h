// A query of one leaderboard: which scores, over which time, which ranks.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSError.h"
#include "host/foundation/NSObject.h"

class GKScore;

enum GKLeaderboardTimeScope : int {
    GKLeaderboardTimeScopeToday = 0,
    GKLeaderboardTimeScopeWeek = 1,
    GKLeaderboardTimeScopeAllTime = 2,
};

enum GKLeaderboardPlayerScope : int {
    GKLeaderboardPlayerScopeGlobal = 0,
    GKLeaderboardPlayerScopeFriendsOnly = 1,
};

class GKLeaderboard : public NSObject {
public:
    static GKLeaderboard* alloc_init();  // owned by the caller
    virtual bool init();

    const std::string& category() const { return category_; }
    void setCategory(const std::string& c) { category_ = c; }
    int timeScope() const { return timeScope_; }
    void setTimeScope(int s) { timeScope_ = s; }
    int playerScope() const { return playerScope_; }
    void setPlayerScope(int s) { playerScope_ = s; }
    // Ranks from location (1 is the best), length of them; (1, 25) at first.
    NSRange range() const { return range_; }
    void setRange(NSRange r) { range_ = r; }

    // After a load: the scores in the range (null when none), the local
    // player's score (null when none) and how many scores the scope holds.
    NSArray* scores() const { return scores_.get(); }
    GKScore* localPlayerScore() const;
    NSUInteger maxRange() const { return maxRange_; }
    bool isLoading() const { return loading_.load(); }

    // Loads the scores; the handler runs on the game network's thread with the
    // scores in the range (GKScore, best first; null when there are none) or
    // an error (not signed in: GKErrorNotAuthenticated). A range that starts
    // at 0 is refused with GKErrorUnknown.
    void loadScoresWithCompletionHandler(std::function<void(NSArray* scores, NSError* error)> completionHandler);

    std::string description() const override;

protected:
    ~GKLeaderboard() override = default;

private:
    std::string category_;
    int timeScope_ = GKLeaderboardTimeScopeAllTime;
    int playerScope_ = GKLeaderboardPlayerScopeGlobal;
    NSRange range_ = {1, 25};
    Ref<NSArray> scores_;
    Ref<GKScore> localPlayerScore_;
    NSUInteger maxRange_ = 0;
    std::atomic<bool> loading_{false};
};
