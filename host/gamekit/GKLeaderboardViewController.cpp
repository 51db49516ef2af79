/*
 * Controller for the leaderboard screen. loadView builds the shared screen view. viewWillAppear
 * reads the category's sorted scores straight from the store on the calling thread and applies the
 * same time window as a GKLeaderboard load. It then lists rank and alias against the value. Done
 * reaches the weakly held delegate through lqDone.
 */
#include "host/gamekit/GKLeaderboardViewController.h"

#include "host/foundation/NSLog.h"
#include "host/gamekit/GKLeaderboard.h"
#include "host/gamekit/GKPlayer.h"
#include "host/gamekit/lqGameKit.h"
#include "host/gamekit/lqGameKitScreen.h"
#include "host/uikit/UIScreen.h"

GKLeaderboardViewController* GKLeaderboardViewController::alloc_init() {
    return lqAllocInit<GKLeaderboardViewController>([](GKLeaderboardViewController* c) { return c->init(); });
}

void GKLeaderboardViewController::loadView() {
    UIScreen* screen = UIScreen::mainScreen();
    lqGameKitScreenView* v = lqGameKitScreenView::alloc_initWithFrame(screen ? screen->bounds() : CGRectZero);
    v->setTitle("Leaderboard");
    v->setDoneAction([this] { lqDone(); });
    setView(v);
    v->release();
}

void GKLeaderboardViewController::viewWillAppear(bool) {
    lqGameKitScreenView* screen = lqScreen();
    // Any time scope other than 0 or 1 shows as All Time.
    screen->setSubtitle(timeScope_ == GKLeaderboardTimeScopeToday  ? "Today"
                        : timeScope_ == GKLeaderboardTimeScopeWeek ? "This Week"
                                                                   : "All Time");
    std::vector<std::pair<std::string, std::string>> rows;
    // The subtitle is set before the sign-in check, so the signed-out screen still names its
    // scope.
    if (!GKLocalPlayer::localPlayer()->isAuthenticated()) {
        screen->setEmptyText("Not signed in");
        screen->setRows({});
        return;
    }
    double now = lqGameKitNow();
    double window = timeScope_ == GKLeaderboardTimeScopeToday  ? 86400.0
                    : timeScope_ == GKLeaderboardTimeScopeWeek ? 7 * 86400.0
                                                               : -1;
    int rank = 0;
    for (const lqGameKitScoreRecord& r : lqGameKitScores(category_)) {
        // Scores outside the window are skipped without taking a rank. With one stale top score,
        // the next score shows as rank 1.
        if (window >= 0 && now - r.date > window) continue;
        ++rank;
        // Rank 2 with alias Player and value 1500 gives the row "2.  Player" on the left and
        // "1500" on the right.
        rows.emplace_back(lqFormat("%d.  %s", rank, r.alias.c_str()),
                          lqFormat("%lld", static_cast<long long>(r.value)));
    }
    screen->setEmptyText("No Scores");
    screen->setRows(std::move(rows));
}

lqGameKitScreenView* GKLeaderboardViewController::lqScreen() { return static_cast<lqGameKitScreenView*>(view()); }

void GKLeaderboardViewController::lqDone() {
    if (auto d = delegate_.lock()) d->leaderboardViewControllerDidFinish(this);
}
