// The game launched as the program launches it, on a backend a test drives
// refresh by refresh.
#pragma once

#include <gtest/gtest.h>

#include "Classes/App/AppDelegate.h"
#include "Classes/Common/GameUtils.h"
#include "host/backends/lqBackend.h"
#include "host/services/LQFullScreenAds.h"
#include "host/uikit/UIApplication.h"

// The launch advertisement closed and the guide off (no alert over the
// scenes). Wrap the call in ASSERT_NO_FATAL_FAILURE.
inline void launchGame(AppDelegate* delegate, lqBackend* backend) {
    UIApplication* app = UIApplication::sharedApplication();
    app->setDelegate(delegate);
    app->lqSetRunningBackend(backend);
    app->lqLaunch();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(backend->refreshOnce());
    LQFullScreenAdSession::sharedSession()->lqClose();
    ASSERT_NE(g_GameUtils, nullptr);
    g_GameUtils->setBGuide(false);
}
