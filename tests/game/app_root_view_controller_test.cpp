/*
 * Checks the root view controller on the phone profile: which interface orientations it accepts,
 * the frame it gives the GL view on rotation, and the banner it makes when its view appears. The
 * fixture sets the director fixture's GL view as the controller's view, so rotation shows up on
 * that view's frame, and the profile is reset after each test.
 */
#include <gtest/gtest.h>

#include "Classes/App/RootViewController.h"
#include "engine/director_fixture.h"
#include "host/services/LQBannerView.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIScreen.h"

namespace {

class RootController : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        ASSERT_TRUE(lqSelectDeviceProfile("phone"));
        controller = Ref<RootViewController>::adopt(new RootViewController());
        controller->initWithNibName(std::string(), nullptr);
        controller->setView(view);
    }
    void TearDown() override {
        controller = nullptr;
        DirectorFixture::TearDown();
        lqSelectDeviceProfile("phone");
    }
    Ref<RootViewController> controller;
};

TEST_F(RootController, AllowsOnlyTheTwoLandscapeOrientations) {
    // Of orientations 0 to 5, only 3 and 4 are accepted.
    for (int o = 0; o <= 5; ++o)
        EXPECT_EQ(controller->shouldAutorotateToInterfaceOrientation(o), o == 3 || o == 4) << o;
    EXPECT_EQ(controller->supportedInterfaceOrientations(), 24u);
    EXPECT_TRUE(controller->shouldAutorotate());
}

TEST_F(RootController, RotationFramesTheGLViewForTheOrientation) {
    // Orientations 3 and 4 give a 480 by 320 frame and 1 and 2 a 320 by 480 one; any other value,
    // 7 here, leaves a zero frame.
    struct Case {
        int orientation;
        CGRect frame;
    } cases[] = {{3, CGRectMake(0, 0, 480, 320)},
                 {4, CGRectMake(0, 0, 480, 320)},
                 {1, CGRectMake(0, 0, 320, 480)},
                 {2, CGRectMake(0, 0, 320, 480)},
                 {7, CGRectZero}};
    for (const Case& c : cases) {
        controller->willRotateToInterfaceOrientation(c.orientation, 0);
        EXPECT_TRUE(CGRectEqualToRect(view->frame(), c.frame)) << c.orientation;
    }
}

TEST_F(RootController, BannerIsMadeOnceAndNeverShown) {
    // The banner is made on the first viewWillAppear only; a second call keeps the same object.
    controller->viewWillAppear(false);
    LQBannerView* banner = controller->bannerView();
    ASSERT_NE(banner, nullptr);
    controller->viewWillAppear(false);
    EXPECT_EQ(controller->bannerView(), banner);
    EXPECT_EQ(banner->publisherId().size(), 15u);
    EXPECT_EQ(banner->rootViewController(), controller.get());

    // showBannerAdView moves the banner but leaves it hidden either way. It is centred at x 240 on
    // the 480-wide screen, at y 25 when asked to show and at y 295 (320 minus 25) when not.
    controller->showBannerAdView(true);
    EXPECT_TRUE(banner->isHidden());
    EXPECT_FLOAT_EQ(banner->center().x, 240);
    EXPECT_FLOAT_EQ(banner->center().y, 25);
    controller->showBannerAdView(false);
    EXPECT_TRUE(banner->isHidden());
    EXPECT_FLOAT_EQ(banner->center().y, 295);
}

}  // namespace
