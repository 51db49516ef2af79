// Progress timers drawn through the director, checked pixel by pixel. Set
// LQ_TEST_SHOTS to a directory to look at the frames.
#include <gtest/gtest.h>

#include <cmath>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/render/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/support/CGPointExtension.h"
#include "sprite_fixture.h"

namespace {

using namespace lqtest;

class ProgressRender : public DirectorFixture {
protected:
    // A 64 x 64 quadrant picture (red, green / blue, white) centred in the window.
    // Shown alone: a second call takes the first timer's place.
    CCProgressTimer* show(CCProgressTimerType type, float percent) {
        if (!scene_) {
            scene_ = CCScene::node();
            director->runWithScene(scene_);
        }
        scene_->removeAllChildrenWithCleanup(true);
        CCProgressTimer* t = CCProgressTimer::progressWithTexture(quadrantTexture(64, 64));
        t->setType(type);
        t->setPercentage(percent);
        t->setPosition(ccp(160, 240));
        scene_->addChild(t);
        refresh(1);
        return t;
    }
    // The frame at an offset from the window's centre, in points, GL y up.
    const uint8_t* around(float dx, float dy) { return pixel(static_cast<int>(160 + dx), static_cast<int>(240 - dy)); }
    // The pixel at a clock angle (degrees clockwise from 12) and a distance from the centre.
    const uint8_t* atClock(float degrees, float distance) {
        float r = degrees * 3.1415927f / 180;
        return around(distance * std::sin(r), distance * std::cos(r));
    }

    CCScene* scene_ = nullptr;
};

const RGBA kBlack{0, 0, 0, 255};

TEST_F(ProgressRender, RadialClockwiseAtThirtyPercentShowsTheWedgeFromTwelveOClock) {
    show(kCCProgressRadialClockwise, 30);  // to 108 degrees
    saveShot(view->layerContents(), "progress_radial_cw_30");
    EXPECT_TRUE(colourNear(atClock(10, 20), kGreen));
    EXPECT_TRUE(colourNear(atClock(80, 25), kGreen));
    EXPECT_TRUE(colourNear(atClock(100, 25), kWhite));
    EXPECT_TRUE(colourNear(atClock(120, 25), kBlack));
    EXPECT_TRUE(colourNear(atClock(200, 20), kBlack));
    EXPECT_TRUE(colourNear(atClock(350, 20), kBlack));
    EXPECT_TRUE(colourNear(around(40, 0), kBlack));  // outside the picture
}

TEST_F(ProgressRender, RadialCounterClockwiseGrowsTheOtherWay) {
    show(kCCProgressRadialCounterClockwise, 30);
    saveShot(view->layerContents(), "progress_radial_ccw_30");
    EXPECT_TRUE(colourNear(atClock(350, 20), kRed));
    EXPECT_TRUE(colourNear(atClock(260, 25), kBlue));
    EXPECT_TRUE(colourNear(atClock(240, 25), kBlack));
    EXPECT_TRUE(colourNear(atClock(10, 20), kBlack));
}

TEST_F(ProgressRender, FullRadialShowsTheWholePicture) {
    show(kCCProgressRadialClockwise, 100);
    EXPECT_TRUE(colourNear(around(-30, 30), kRed));
    EXPECT_TRUE(colourNear(around(30, 30), kGreen));
    EXPECT_TRUE(colourNear(around(-30, -30), kBlue));
    EXPECT_TRUE(colourNear(around(30, -30), kWhite));
    EXPECT_TRUE(colourNear(around(0, 31), kRed) || colourNear(around(0, 31), kGreen));
}

TEST_F(ProgressRender, BarsShowTheirShareOfThePictureInPlace) {
    struct Case {
        CCProgressTimerType type;
        CGPoint shown, hidden;  // offsets from the centre
        RGBA shownColour;
    };
    const Case cases[] = {
        {kCCProgressBarLeftToRight, {-25, 20}, {-5, 20}, kRed},
        {kCCProgressBarRightToLeft, {25, -20}, {5, -20}, kWhite},
        {kCCProgressBarBottomToTop, {-20, -25}, {-20, -5}, kBlue},
        {kCCProgressBarTopToBottom, {20, 25}, {20, 5}, kGreen},
    };
    for (const Case& c : cases) {
        show(c.type, 30);
        EXPECT_TRUE(colourNear(around(c.shown.x, c.shown.y), c.shownColour)) << c.type;
        EXPECT_TRUE(colourNear(around(c.hidden.x, c.hidden.y), kBlack)) << c.type;
    }
}

TEST_F(ProgressRender, SpriteBlendFunctionIsUsedAndTheDefaultPutBack) {
    CCProgressTimer* t = show(kCCProgressBarLeftToRight, 100);
    // (ZERO, ONE) keeps what is there: the picture no longer shows.
    t->sprite()->setBlendFunc({GL_ZERO, GL_ONE});
    refresh(1);
    EXPECT_TRUE(colourNear(around(-25, 20), kBlack));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace
