// The plain view controller over which the game's leaderboard screen is
// presented. It turns to every orientation but portrait.
#pragma once

#include "host/uikit/UIViewController.h"

class GCViewController : public UIViewController {
public:
    static GCViewController* alloc_init();  // owned by the caller

    bool shouldAutorotateToInterfaceOrientation(int interfaceOrientation) override;
    void didReceiveMemoryWarning() override;
    void viewDidUnload() override;

protected:
    ~GCViewController() override;
};
