// The game network's leaderboard screen: the scores of one category over a
// time scope, best first, with the local player's own. Presented modally;
// its Done button tells the delegate, which dismisses it.
#pragma once

#include <string>

#include "host/foundation/LQWeak.h"
#include "host/uikit/UIViewController.h"

class GKLeaderboardViewController;
class lqGameKitScreenView;

class GKLeaderboardViewControllerDelegate {
public:
    virtual ~GKLeaderboardViewControllerDelegate() = default;
    virtual void leaderboardViewControllerDidFinish(GKLeaderboardViewController* viewController) = 0;
};

class GKLeaderboardViewController : public UIViewController {
public:
    static GKLeaderboardViewController* alloc_init();  // owned by the caller

    const std::string& category() const { return category_; }
    void setCategory(const std::string& c) { category_ = c; }
    int timeScope() const { return timeScope_; }
    void setTimeScope(int s) { timeScope_ = s; }
    // Not retained; one that is an NSObject stops being the delegate when it goes.
    GKLeaderboardViewControllerDelegate* leaderboardDelegate() const { return delegate_.get(); }
    void setLeaderboardDelegate(GKLeaderboardViewControllerDelegate* d) { delegate_ = d; }

    void loadView() override;
    // Reads the scores each time the screen is about to show.
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

    // The screen (loads the view).
    lqGameKitScreenView* lqScreen();
    // What Done does.
    void lqDone();

protected:
    ~GKLeaderboardViewController() override = default;

private:
    std::string category_;
    int timeScope_ = 2;  // all time
    LQWeak<GKLeaderboardViewControllerDelegate> delegate_;
};
