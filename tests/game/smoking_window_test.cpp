// The smoking scene in the real window (the window backend under Xvfb, the
// game's own application delegate): the window losing focus mid-drag cancels
// the finger, and the game must let go of the mark as a lift does.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Classes/App/AppDelegate.h"
#include "Classes/Common/GameUtils.h"
#include "Classes/Views/SmokingView.h"
#include "engine/core/CCDirector.h"
#include "engine/core/CCScene.h"
#include "engine/sprites/CCSprite.h"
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
#include "support/sdl_events.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

void pushWindowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    SDL_PushEvent(&e);
}

class SmokingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(xvfb_.start(&why)) << "cannot start Xvfb: " << why;
        ::setenv("DISPLAY", xvfb_.display().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_TRUE(lqSelectDeviceProfile("phone"));
        lqSetResourceDirectory(LQ_RESOURCE_DIR);
        lqSetConfigDirectory(dir_.path());
        NSUserDefaults::resetStandardUserDefaults();
        lqGameKitReset();
        lqGameKitUseMemoryStore();
        lqTournamentReset();
        lqTournamentUseMemoryStore();
    }
    void TearDown() override {
        UIApplication* app = UIApplication::sharedApplication();
        if (app->lqLaunched() && !app->lqTerminated()) app->lqTerminate();
        app->lqSetRunningBackend(nullptr);
        app->setDelegate(nullptr);
        sdl_.reset();  // the window goes before its X server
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
        xvfb_.stop();
    }
    void refresh(int n = 1) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(sdl_->refreshOnce());
    }

    lqtest::Xvfb xvfb_;
    TempDir dir_;
    NSAutoreleasePool pool_;
    Ref<AppDelegate> delegate_;
    std::unique_ptr<lqSDLBackend> sdl_;
};

TEST_F(SmokingWindow, FocusLostMidDragSendsTheMarkHomeAndTheNextGrabBurns) {
    lqCommandLine options;
    options.backend = "sdl";
    sdl_ = std::make_unique<lqSDLBackend>(options);
    std::string why;
    ASSERT_TRUE(sdl_->open(&why)) << why;
    delegate_ = Ref<AppDelegate>::adopt(new AppDelegate());
    UIApplication* app = UIApplication::sharedApplication();
    app->setDelegate(delegate_.get());
    app->lqSetRunningBackend(sdl_.get());
    app->lqLaunch();
    refresh(3);
    LQFullScreenAdSession::sharedSession()->lqClose();  // the launch advertisement
    ASSERT_NE(g_GameUtils, nullptr);
    g_GameUtils->setBGuide(false);  // no guide alert over the scene
    SmokingView* smoking = SmokingView::node();
    CCScene* scene = CCScene::node();
    scene->addChild(smoking);
    CCDirector::sharedDirector()->replaceScene(scene);
    refresh(2);
    ASSERT_EQ(CCDirector::sharedDirector()->runningScene(), scene);
    ASSERT_NE(smoking->mark(), nullptr);

    // A slow drag from the mark's home (132, 280 in window points).
    pushMouse(SDL_MOUSEBUTTONDOWN, 132, 280);
    refresh();
    ASSERT_TRUE(smoking->isInsideMark());
    for (int x = 133; x <= 172; ++x) {
        pushMouse(SDL_MOUSEMOTION, x, 280);
        refresh();
    }
    ASSERT_EQ(smoking->fireVolume(), 3);
    ASSERT_FLOAT_EQ(smoking->mark()->position().x, 172);
    const float burnt = smoking->eraseLength();
    ASSERT_GT(burnt, 0);

    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    refresh();
    EXPECT_FALSE(smoking->isInsideMark());
    EXPECT_TRUE(smoking->isFireOut());
    EXPECT_FLOAT_EQ(smoking->mark()->position().x, 132);
    EXPECT_EQ(smoking->mark()->opacity(), 255);

    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    refresh();
    pushMouse(SDL_MOUSEBUTTONDOWN, 132, 280);
    refresh();
    EXPECT_TRUE(smoking->isInsideMark());
    for (int x = 133; x <= 152; ++x) {
        pushMouse(SDL_MOUSEMOTION, x, 280);
        refresh();
    }
    EXPECT_GT(smoking->eraseLength(), burnt);
    pushMouse(SDL_MOUSEBUTTONUP, 152, 280);
    refresh();
}

}  // namespace
