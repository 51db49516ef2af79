/*
 * Controller for the achievements screen. loadView builds a full-screen lqGameKitScreenView. Each
 * time the screen is about to appear, its rows are refilled by reading the store directly on the
 * calling thread, not through a queued request. Done reaches the weakly held delegate through
 * lqDone.
 */
#include "host/gamekit/GKAchievementViewController.h"

#include <algorithm>

#include "host/foundation/NSLog.h"
#include "host/gamekit/GKPlayer.h"
#include "host/gamekit/lqGameKit.h"
#include "host/gamekit/lqGameKitScreen.h"
#include "host/uikit/UIScreen.h"

GKAchievementViewController* GKAchievementViewController::alloc_init() {
    return lqAllocInit<GKAchievementViewController>([](GKAchievementViewController* c) { return c->init(); });
}

void GKAchievementViewController::loadView() {
    UIScreen* screen = UIScreen::mainScreen();
    // With no main screen, the view starts with a zero frame.
    lqGameKitScreenView* v = lqGameKitScreenView::alloc_initWithFrame(screen ? screen->bounds() : CGRectZero);
    v->setTitle("Achievements");
    v->setDoneAction([this] { lqDone(); });
    setView(v);
    v->release();
}

void GKAchievementViewController::viewWillAppear(bool) {
    lqGameKitScreenView* screen = lqScreen();
    if (!GKLocalPlayer::localPlayer()->isAuthenticated()) {
        screen->setEmptyText("Not signed in");
        screen->setRows({});
        return;
    }
    std::vector<std::pair<std::string, std::string>> rows;
    for (const lqGameKitAchievementRecord& a : lqGameKitAchievements())
        rows.emplace_back(a.identifier, lqFormat("%d%%", static_cast<int>(std::min(a.percentComplete, 100.0))));
    screen->setEmptyText("No Achievements");
    screen->setRows(std::move(rows));
}

lqGameKitScreenView* GKAchievementViewController::lqScreen() { return static_cast<lqGameKitScreenView*>(view()); }

void GKAchievementViewController::lqDone() {
    // Nothing happens when no delegate was set or it has gone.
    if (auto d = delegate_.lock()) d->achievementViewControllerDidFinish(this);
}
