// The game in the real window: the window backend under its own Xvfb, the
// game's own application delegate, stores in memory. Tests hold one and call
// setUp from their SetUp, tearDown from their TearDown.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/App/AppDelegate.h"
#include "Classes/Common/GameUtils.h"
#include "engine/core/CCDirector.h"
#include "game_launch.h"
#include "host/backends/lqSDLBackend.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSUserDefaults.h"
#include "host/gamekit/lqGameKit.h"
#include "host/services/LQFullScreenAds.h"
#include "host/services/LQInterstitialAds.h"
#include "host/services/LQTournamentClient.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/lqResources.h"
#include "support/game_network.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

class WindowGame {
public:
    void setUp(const char* profile) {
        std::string why;
        ASSERT_TRUE(xvfb_.start(&why)) << "cannot start Xvfb: " << why;
        ::setenv("DISPLAY", xvfb_.display().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_TRUE(lqSelectDeviceProfile(profile));
        lqSetResourceDirectory(LQ_RESOURCE_DIR);
        lqSetConfigDirectory(dir_.path());
        NSUserDefaults::resetStandardUserDefaults();
        lqGameKitReset();
        lqGameKitUseMemoryStore();
        lqTournamentReset();
        lqTournamentUseMemoryStore();
    }

    void tearDown() {
        UIApplication* app = UIApplication::sharedApplication();
        if (app->lqLaunched() && !app->lqTerminated()) app->lqTerminate();
        app->lqSetRunningBackend(nullptr);
        app->setDelegate(nullptr);
        sdl_.reset();  // the window goes before its X server
        // The director outlives the test: the next test's fixture starts
        // from the platform's defaults, not the game's landscape retina ones.
        if (auto* d = dynamic_cast<CCDirectorIOS*>(CCDirector::existingDirector())) {
            d->setDeviceOrientation(kCCDeviceOrientationPortrait);
            d->setContentScaleFactor(1);
        }
        settleGameNetwork();
        delegate_ = nullptr;
        LQInterstitialAds::purgeSharedInterstitialAds();
        LQFullScreenAdSession::purgeSharedSession();
        lqTournamentReset();
        UIApplication::lqDestroySharedApplication();
        NSUserDefaults::resetStandardUserDefaults();
        lqSetConfigDirectory("");
        lqSetResourceDirectory("");
        lqGameKitReset();
        UIImage::clearNamedImageCache();
        lqSelectDeviceProfile("phone");
        xvfb_.stop();
    }

    // The game launched in the window, its launch advertisement closed and
    // the guide off (no alert over the scenes).
    void launch() {
        lqCommandLine options;
        options.backend = "sdl";
        sdl_ = std::make_unique<lqSDLBackend>(options);
        std::string why;
        ASSERT_TRUE(sdl_->open(&why)) << why;
        delegate_ = Ref<AppDelegate>::adopt(new AppDelegate());
        launchGame(delegate_, sdl_.get());
    }

    void refresh(int n = 1) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(sdl_->refreshOnce());
    }

    lqSDLBackend* backend() const { return sdl_.get(); }

private:
    lqtest::Xvfb xvfb_;
    TempDir dir_;
    NSAutoreleasePool pool_;
    Ref<AppDelegate> delegate_;
    std::unique_ptr<lqSDLBackend> sdl_;
};
