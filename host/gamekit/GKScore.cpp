/*
 * Score objects. New ones belong to the local player and are stamped with the current time.
 * lqLoaded builds ranked ones from stored records for leaderboard loads. Reporting copies category
 * and value, then on the request thread checks in order for an injected error, sign-in and a
 * non-empty category before recording.
 */
#include "host/gamekit/GKScore.h"

#include "host/foundation/NSLog.h"
#include "host/gamekit/GKPlayer.h"
#include "host/gamekit/lqGameKit.h"

GKScore* GKScore::alloc_initWithCategory(const std::string& category) {
    return lqAllocInit<GKScore>([&](GKScore* s) { return s->initWithCategory(category); });
}

bool GKScore::initWithCategory(const std::string& category) {
    category_ = category;
    playerID_ = lqGameKitLocalPlayerID();
    // This is the creation time; the stored record instead gets the time of recording.
    date_ = lqGameKitNow();
    return true;
}

std::string GKScore::formattedValue() const { return lqFormat("%lld", static_cast<long long>(value_)); }

void GKScore::reportScoreWithCompletionHandler(std::function<void(NSError* error)> completionHandler) {
    // The request carries its own copy of the values, as a sent request would.
    Ref<GKScore> self(this);
    std::string category = category_;
    int64_t value = value_;
    lqGameKitPerform([self, category, value, completionHandler] {
        NSError* error = lqGameKitTakeInjectedError();
        if (!error) error = lqGameKitRequireSignIn();
        if (!error && category.empty())
            error = NSError::errorWithDomain(GKErrorDomain, GKErrorScoreNotSet, "The score has no leaderboard.");
        // The store keeps only the local player's best per category, so reporting 900 after 1200
        // changes nothing. The alias is read when the score is recorded.
        if (!error)
            lqGameKitRecordScore(category, {lqGameKitLocalPlayerID(), lqGameKitLocalAlias(), value, lqGameKitNow()});
        if (completionHandler) completionHandler(error);
    });
}

std::string GKScore::description() const {
    return lqFormat("<%s %p>(category: %s, value: %lld, rank: %d)", className().c_str(), static_cast<const void*>(this),
                    category_.c_str(), static_cast<long long>(value_), static_cast<int>(rank_));
}

GKScore* GKScore::lqLoaded(const std::string& category, const std::string& playerID, int64_t value, double date,
                           NSInteger rank) {
    // Built directly without initWithCategory, so the player ID and date come from the record
    // rather than from the local player and the clock.
    auto* s = new GKScore();
    s->category_ = category;
    s->playerID_ = playerID;
    s->value_ = value;
    s->date_ = date;
    s->rank_ = rank;
    return lqAutorelease(s);
}
