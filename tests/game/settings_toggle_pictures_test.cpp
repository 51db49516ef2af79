// The settings screen's four toggles tell the player which option is chosen
// by their picture alone: the lit one ("sel") stands for the switch's value,
// the other is unlit ("nor"). Read from the rendered frame on every device,
// in both states of every toggle, and under a finger.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Classes/Customs/BsToggleButton.h"
#include "Classes/Views/SettingView.h"
#include "engine/core/ccMacros.h"
#include "engine/menus/CCMenuItem.h"
#include "game/play_scene_fixture.h"
#include "host/uikit/lqImageBuffer.h"

namespace {

struct Colour {
    double r = 0, g = 0, b = 0;
};

double distance(Colour x, Colour y) { return std::hypot(x.r - y.r, x.g - y.g, x.b - y.b); }

// Mean colour of the middle half (each way) of a box of pixels: inside a
// button's face, away from its rounded, see-through edge.
Colour middleOf(const lqImageBuffer& img, double x, double y, double w, double h) {
    Colour sum;
    int n = 0;
    for (int py = static_cast<int>(y + h / 4); py < static_cast<int>(y + 3 * h / 4); ++py)
        for (int px = static_cast<int>(x + w / 4); px < static_cast<int>(x + 3 * w / 4); ++px) {
            if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
            const uint8_t* p = img.at(px, py);
            sum.r += p[0];
            sum.g += p[1];
            sum.b += p[2];
            ++n;
        }
    if (n == 0) return sum;
    return {sum.r / n, sum.g / n, sum.b / n};
}

class SettingsToggles : public PlaySceneFixture, public ::testing::WithParamInterface<PlayDevice> {
protected:
    void SetUp() override {
        device = GetParam();
        PlaySceneFixture::SetUp();
    }

    // The middle of a picture file as the game names it for this device.
    Colour picture(const std::string& name) {
        const std::string path = std::string(LQ_RESOURCE_DIR) + "/" + game->stringConvert(name);
        std::vector<uint8_t> bytes;
        lqImageBuffer img;
        EXPECT_TRUE(lqReadFileBytes(path, bytes) && lqDecodeImage(bytes.data(), bytes.size(), img)) << path;
        return middleOf(img, 0, 0, img.width, img.height);
    }

    // The toggle's face in the frame, in pixels (top row first).
    CGRect face(BsToggleButton* t) const {
        CCNode* item = t->toggleItem();
        const CGSize size = item->contentSizeInPixels();
        const CGRect r =
            CGRectApplyAffineTransform(CGRectMake(0, 0, size.width, size.height), item->nodeToWorldTransform());
        const double frameH = view->layerContents().height;
        return CGRectMake(r.origin.x, frameH - r.origin.y - r.size.height, r.size.width, r.size.height);
    }

    // Where a finger touches the toggle's middle, in view points.
    CGPoint touchPoint(BsToggleButton* t) const {
        const CGRect f = face(t);
        const float k = CC_CONTENT_SCALE_FACTOR();
        return CGPointMake(CGRectGetMidX(f) / k, CGRectGetMidY(f) / k);
    }

    // The toggle shows the picture `shown` ("on_sel", ...) and not `other`.
    void expectShows(BsToggleButton* t, const char* shown, const char* other) {
        SCOPED_TRACE(std::string("showing ") + shown);
        const CGRect f = face(t);
        const Colour seen = middleOf(view->layerContents(), f.origin.x, f.origin.y, f.size.width, f.size.height);
        const Colour want = picture(shown), not_ = picture(other);
        ASSERT_GT(distance(want, not_), 60) << "the two pictures are not told apart";
        EXPECT_LT(distance(seen, want) * 4, distance(seen, not_))
            << "seen (" << seen.r << ", " << seen.g << ", " << seen.b << "), " << shown << " (" << want.r << ", "
            << want.g << ", " << want.b << "), " << other << " (" << not_.r << ", " << not_.g << ", " << not_.b << ")";
    }

    // Lit ("sel") for the chosen option, unlit ("nor") for the other.
    void expectSwitchShows(BsToggleButton* on, BsToggleButton* off, bool value) {
        SCOPED_TRACE(value ? "switch on" : "switch off");
        {
            SCOPED_TRACE("its on toggle");
            if (value) expectShows(on, "on_sel", "on_nor");
            else expectShows(on, "on_nor", "on_sel");
        }
        SCOPED_TRACE("its off toggle");
        if (value) expectShows(off, "off_nor", "off_sel");
        else expectShows(off, "off_sel", "off_nor");
    }
    void expectScreenShows(SettingView* v, bool guide, bool clock) {
        {
            SCOPED_TRACE("the guide");
            expectSwitchShows(v->btnGuideOn(), v->btnGuideOff(), guide);
        }
        SCOPED_TRACE("the clock");
        expectSwitchShows(v->btnClockOn(), v->btnClockOff(), clock);
    }
};

INSTANTIATE_TEST_SUITE_P(Devices, SettingsToggles, ::testing::ValuesIn(kPlayDevices), playDeviceName);

TEST_P(SettingsToggles, EachToggleShowsThePictureOfItsStateAndAPressedOneShowsTheOther) {
    game->setBGuide(true);
    game->setBClock(false);
    SettingView* v = start<SettingView>();
    refresh(1);
    {
        SCOPED_TRACE("as the screen opens");
        expectScreenShows(v, true, false);
    }

    // Held under a finger, the lit toggle shows its other picture.
    const CGPoint guideOn = touchPoint(v->btnGuideOn());
    begin({{1, guideOn}});
    refresh(1);
    {
        SCOPED_TRACE("the guide's on toggle pressed");
        expectShows(v->btnGuideOn(), "on_nor", "on_sel");
    }
    end({{1, guideOn}});
    ASSERT_FALSE(game->bGuide());

    const CGPoint clockOff = touchPoint(v->btnClockOff());
    begin({{1, clockOff}});
    refresh(1);
    {
        SCOPED_TRACE("the clock's off toggle pressed");
        expectShows(v->btnClockOff(), "off_nor", "off_sel");
    }
    end({{1, clockOff}});
    ASSERT_TRUE(game->bClock());

    refresh(1);
    SCOPED_TRACE("after both switches were tapped over");
    expectScreenShows(v, false, true);
}

}  // namespace
