/*
 * Leaderboard queries. A load copies the category, time scope and range, then works on the request
 * thread. It filters the category's sorted scores by age, ranks the survivors and keeps the ranks
 * that fall in range. Results are written back into the leaderboard from the request thread.
 * loading_ is atomic, so isLoading can be polled from another thread. The player scope is never
 * consulted.
 */
#include "host/gamekit/GKLeaderboard.h"

#include "host/foundation/NSLog.h"
#include "host/gamekit/GKPlayer.h"
#include "host/gamekit/GKScore.h"
#include "host/gamekit/lqGameKit.h"

GKLeaderboard* GKLeaderboard::alloc_init() {
    return lqAllocInit<GKLeaderboard>([](GKLeaderboard* l) { return l->init(); });
}

bool GKLeaderboard::init() { return true; }

GKScore* GKLeaderboard::localPlayerScore() const { return localPlayerScore_.get(); }

void GKLeaderboard::loadScoresWithCompletionHandler(
    std::function<void(NSArray* scores, NSError* error)> completionHandler) {
    Ref<GKLeaderboard> self(this);
    // Set before queueing so isLoading is true as soon as this returns. It is cleared on the
    // request thread whatever the outcome.
    loading_ = true;
    std::string category = category_;
    int timeScope = timeScope_;
    NSRange range = range_;
    lqGameKitPerform([self, category, timeScope, range, completionHandler] {
        NSError* error = lqGameKitTakeInjectedError();
        if (!error) error = lqGameKitRequireSignIn();
        if (!error && range.location == 0)
            error = NSError::errorWithDomain(GKErrorDomain, GKErrorUnknown, "Leaderboard ranks start at 1.");
        NSMutableArray* inRange = nullptr;
        if (!error) {
            double now = lqGameKitNow();
            // Today keeps scores up to 86400 seconds old and Week up to 604800. Any other scope,
            // all time included, gives -1, meaning no age limit.
            double window = timeScope == GKLeaderboardTimeScopeToday  ? 86400.0
                            : timeScope == GKLeaderboardTimeScopeWeek ? 7 * 86400.0
                                                                      : -1;
            std::vector<lqGameKitScoreRecord> records;
            for (const lqGameKitScoreRecord& r : lqGameKitScores(category))
                if (window < 0 || now - r.date <= window) records.push_back(r);
            inRange = NSMutableArray::array();
            Ref<GKScore> mine;
            for (size_t i = 0; i < records.size(); ++i) {
                // Ranks count only scores that passed the time filter. The best remaining score is
                // rank 1 even if an older, higher one was dropped.
                NSInteger rank = static_cast<NSInteger>(i + 1);
                GKScore* s = GKScore::lqLoaded(category, records[i].playerID, records[i].value, records[i].date, rank);
                if (records[i].playerID == lqGameKitLocalPlayerID()) mine = s;
                // The check is written as a subtraction so location plus length cannot overflow.
                // With range (3, 2) only ranks 3 and 4 pass, and a length of 0 takes none.
                if (static_cast<NSUInteger>(rank) >= range.location &&
                    static_cast<NSUInteger>(rank) - range.location < range.length)
                    inRange->addObject(s);
            }
            // An empty range yields null, not an empty array, in both scores_ and the handler.
            if (inRange->count() == 0) inRange = nullptr;
            self->scores_ = inRange;
            self->localPlayerScore_ = mine;
            self->maxRange_ = static_cast<NSUInteger>(records.size());
        }
        // On error the previous scores, local score and maxRange are left as they were.
        self->loading_ = false;
        if (completionHandler) completionHandler(inRange, error);
    });
}

std::string GKLeaderboard::description() const {
    return lqFormat("<%s %p>(category: %s, timeScope: %d, range: {%u, %u})", className().c_str(),
                    static_cast<const void*>(this), category_.c_str(), timeScope_,
                    static_cast<unsigned>(range_.location), static_cast<unsigned>(range_.length));
}
