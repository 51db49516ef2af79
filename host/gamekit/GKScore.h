// A score on a leaderboard (its category).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/foundation/NSError.h"
#include "host/foundation/NSObject.h"

class GKScore : public NSObject {
public:
    // Owned by the caller; a score of the local player for the category.
    static GKScore* alloc_initWithCategory(const std::string& category);
    virtual bool initWithCategory(const std::string& category);

    const std::string& category() const { return category_; }
    void setCategory(const std::string& c) { category_ = c; }
    int64_t value() const { return value_; }
    void setValue(int64_t v) { value_ = v; }
    // "1234"; loaded scores are formatted the same way.
    std::string formattedValue() const;
    const std::string& playerID() const { return playerID_; }
    // Place on the leaderboard (1 is the best) of a loaded score; 0 otherwise.
    NSInteger rank() const { return rank_; }
    // Seconds since the Unix epoch.
    double date() const { return date_; }

    // Records the score (a player's best per category is kept); the handler runs
    // on the game network's thread with null or the error (not signed in:
    // GKErrorNotAuthenticated; no category: GKErrorScoreNotSet).
    void reportScoreWithCompletionHandler(std::function<void(NSError* error)> completionHandler);

    std::string description() const override;

    // A loaded score (autoreleased).
    static GKScore* lqLoaded(const std::string& category, const std::string& playerID, int64_t value, double date,
                             NSInteger rank);

protected:
    ~GKScore() override = default;

private:
    std::string category_;
    std::string playerID_;
    int64_t value_ = 0;
    NSInteger rank_ = 0;
    double date_ = 0;
};
