// The game network's achievements screen: every achievement the local
// player has made progress on, with its completion. Presented modally; its
// Done button tells the delegate, which dismisses it.
#pragma once

#include "host/foundation/LQWeak.h"
#include "host/uikit/UIViewController.h"

class GKAchievementViewController;
class lqGameKitScreenView;

class GKAchievementViewControllerDelegate {
public:
    virtual ~GKAchievementViewControllerDelegate() = default;
    virtual void achievementViewControllerDidFinish(GKAchievementViewController* viewController) = 0;
};

class GKAchievementViewController : public UIViewController {
public:
    static GKAchievementViewController* alloc_init();  // owned by the caller

    // Not retained; one that is an NSObject stops being the delegate when it goes.
    GKAchievementViewControllerDelegate* achievementDelegate() const { return delegate_.get(); }
    void setAchievementDelegate(GKAchievementViewControllerDelegate* d) { delegate_ = d; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

    lqGameKitScreenView* lqScreen();
    void lqDone();

protected:
    ~GKAchievementViewController() override = default;

private:
    LQWeak<GKAchievementViewControllerDelegate> delegate_;
};
