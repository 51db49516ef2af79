// The menu, settings and score screens and the rolling scene's end dialog on
// every device profile: each control's on-screen box where the art puts it
// (its design slot placed by the test's own table of scales and offsets, the
// art's size), and a tap at the slot's centre doing what that control does
// and nothing else. The score screen's times are checked against the slots
// drawn in its background, in the rendered frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Customs/BsToggleButton.h"
#include "Classes/GameCenter/GCViewController.h"
#include "Classes/Views/MainView.h"
#include "Classes/Views/MenuSceneCalls.h"
#include "Classes/Views/PlayView.h"
#include "Classes/Views/ScoreView.h"
#include "Classes/Views/SettingView.h"
#include "Classes/Views/SmokingView.h"
#include "engine/core/ccMacros.h"
#include "engine/labels/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/play_scene_fixture.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/gamekit/GKLeaderboardViewController.h"
#include "host/uikit/UIImageView.h"
#include "host/uikit/lqImageBuffer.h"

namespace {

// Notes each notification it observes in a log.
class Noter : public NSObject {
public:
    explicit Noter(std::vector<std::string>& log) : log_(log) {}
    void seen(NSObject*) { log_.push_back("dashboard asked"); }

private:
    std::vector<std::string>& log_;
};

// Where a design slot's x comes from.
enum class Across {
    Design,       // X*s + oX (X568 instead on the 568-point-wide screen)
    Quarter,      // a quarter of the screen's width
    ThreeQuarter  // three quarters of it
};

// A control's slot: its centre in design points (engine axes, y up) and the
// size of its art in design points.
struct Slot {
    const char* name;
    Across across;
    float x, x568, y;
    float w, h;
};

class ScreensOnEveryDevice : public PlaySceneFixture, public ::testing::WithParamInterface<PlayDevice> {
protected:
    void SetUp() override {
        device = GetParam();
        const std::string p = device.profile;
        screenW = p == "tablet" ? 1024 : p == "phone-wide" ? 568 : 480;
        screenH = p == "tablet" ? 768 : 320;
        PlaySceneFixture::SetUp();
        MenuSceneCalls calls;
        calls.showBannerAdView = [](bool) {};
        calls.showFreeApps = [this] { log.push_back("free apps"); };
        calls.showMoreApps = [this] { log.push_back("more apps"); };
        setMenuSceneCalls(std::move(calls));
        noter = Ref<Noter>::adopt(new Noter(log));
        NSNotificationCenter::defaultCenter()->addObserver(noter, lq_selector(Noter, seen), "startMultiPlayerGame",
                                                           nullptr);
    }
    void TearDown() override {
        NSNotificationCenter::defaultCenter()->removeObserver(noter);
        PlaySceneFixture::TearDown();
        setMenuSceneCalls({});
    }

    // The slot's centre on the screen, in engine points.
    CGPoint centre(const Slot& slot) const {
        if (slot.across == Across::Quarter) return CGPointMake(screenW / 4, slot.y * device.s + device.oY);
        if (slot.across == Across::ThreeQuarter) return CGPointMake(3 * screenW / 4, slot.y * device.s + device.oY);
        return enginePoint(screenW == 568 ? slot.x568 : slot.x, slot.y);
    }
    // A node's box on the screen, in engine points (the transforms are in pixels).
    static CGRect onScreenBox(CCNode* node) {
        const CGSize size = node->contentSizeInPixels();
        const CGRect r =
            CGRectApplyAffineTransform(CGRectMake(0, 0, size.width, size.height), node->nodeToWorldTransform());
        const float k = CC_CONTENT_SCALE_FACTOR();
        return CGRectMake(r.origin.x / k, r.origin.y / k, r.size.width / k, r.size.height / k);
    }
    // A button's face on the screen: its (first) item's box, in engine points.
    static CGRect onScreen(CCNode* button) {
        if (!button || !button->children() || button->children()->count() == 0) return CGRectZero;
        return onScreenBox(static_cast<CCNode*>(button->children()->objectAtIndex(0)));
    }
    // The button's face fills its slot: centred on it and of the art's size.
    void expectInSlot(CCNode* button, const Slot& slot) {
        SCOPED_TRACE(slot.name);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->visible());
        const CGRect box = onScreen(button);
        const CGPoint c = centre(slot);
        EXPECT_NEAR(CGRectGetMidX(box), c.x, 0.5);
        EXPECT_NEAR(CGRectGetMidY(box), c.y, 0.5);
        EXPECT_NEAR(box.size.width, len(slot.w), 0.5);
        EXPECT_NEAR(box.size.height, len(slot.h), 0.5);
    }
    // A finger taps the slot's centre; returns what the tap did.
    std::vector<std::string> tap(const Slot& slot) {
        log.clear();
        const CGPoint c = centre(slot);
        const CGPoint at = CGPointMake(c.x, screenH - c.y);
        begin({{1, at}});
        end({{1, at}});
        return log;
    }
    // Whether the screen is fading out to another (the frame after a tap).
    bool fading() {
        refresh(1);
        return dynamic_cast<CCTransitionFade*>(director->runningScene()) != nullptr;
    }
    // The layer the running scene shows, once a fade has handed over.
    template <class T>
    T* shownLayer() {
        CCScene* now = director->runningScene();
        if (!now || !now->children() || now->children()->count() == 0) return nullptr;
        return dynamic_cast<T*>(static_cast<CCNode*>(now->children()->objectAtIndex(0)));
    }
    // The latest frame as drawn, in pixels (top row first).
    const lqImageBuffer& frame() { return view->layerContents(); }
    // Pixels per point.
    float px() const { return UIScreen::mainScreen()->scale(); }

    float screenW = 480, screenH = 320;
    std::vector<std::string> log;
    Ref<Noter> noter;
};

INSTANTIATE_TEST_SUITE_P(Devices, ScreensOnEveryDevice, ::testing::ValuesIn(kPlayDevices), playDeviceName);

using Log = std::vector<std::string>;

TEST_P(ScreensOnEveryDevice, MainMenuButtonsStandInTheirSlotsAndTheirTapsDoWhatTheySay) {
    openWindow();  // where the leaderboard shows
    MainView* m = start<MainView>();
    struct Row {
        Slot slot;
        BsButton* button;
        Log does;
    };
    const Row rows[] = {
        {{"roll", Across::Quarter, 0, 0, 160, 176, 52}, m->btnRoll(), {"dashboard asked"}},
        {{"smoke", Across::Quarter, 0, 0, 95, 176, 52}, m->btnSmoke(), {"free apps"}},
        {{"score", Across::ThreeQuarter, 0, 0, 160, 176, 52}, m->btnScore(), {"leaderboard"}},
        {{"more", Across::Design, 440, 528, 35, 72, 44}, m->btnMore(), {"free apps"}},
        {{"setting", Across::Design, 40, 40, 35, 72, 44}, m->btnSetting(), {"fades out"}},
    };
    for (const Row& r : rows) expectInSlot(r.button, r.slot);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.slot.name);
        Log did = tap(r.slot);
        if (auto* board = dynamic_cast<GKLeaderboardViewController*>(game->viewController2()->modalViewController())) {
            did.push_back("leaderboard");
            board->lqDone();
        }
        if (fading()) did.push_back("fades out");
        EXPECT_EQ(did, r.does);
    }
    refresh(70);
    EXPECT_NE(shownLayer<SettingView>(), nullptr);
}

TEST_P(ScreensOnEveryDevice, SettingsControlsStandInTheirSlotsAndTheirTapsDoWhatTheySay) {
    ASSERT_FALSE(game->bGuide());
    ASSERT_TRUE(game->bClock());
    SettingView* v = start<SettingView>();
    BsButton* more = dynamic_cast<BsButton*>(v->getChildByTag(100));
    // Taps in this order: each toggle is the lit one (the one that takes
    // touches) when its turn comes.
    struct Row {
        Slot slot;
        CCNode* button;
        Log does;
        bool guide, clock;  // the switches after the tap
    };
    const Row rows[] = {
        {{"guide off", Across::Design, 375.96f, 433.336f, 184, 56, 36}, v->btnGuideOff(), {}, true, true},
        {{"guide on", Across::Design, 312.96f, 370.336f, 184, 56, 36}, v->btnGuideOn(), {}, false, true},
        {{"clock on", Across::Design, 312.96f, 370.336f, 114, 56, 36}, v->btnClockOn(), {}, false, false},
        {{"clock off", Across::Design, 375.96f, 433.336f, 114, 56, 36}, v->btnClockOff(), {}, false, true},
        {{"more apps", Across::Design, 0, 0, 0, 104, 30}, more, {"free apps"}, false, true},
        {{"back", Across::Design, 49, 49, 34, 80, 44}, v->btnBack(), {"fades out"}, false, true},
    };
    // "More Apps" takes no horizontal offset and twice the vertical one.
    auto place = [&](const Row& r) {
        Slot s = r.slot;
        if (r.button == more) {
            const float x = 60 * device.s, y = 296 * device.s + 2 * device.oY;
            s.x = s.x568 = (x - device.oX) / device.s;
            s.y = (y - device.oY) / device.s;
        }
        return s;
    };
    for (const Row& r : rows) expectInSlot(r.button, place(r));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.slot.name);
        Log did = tap(place(r));
        if (fading()) did.push_back("fades out");
        EXPECT_EQ(did, r.does);
        EXPECT_EQ(game->bGuide(), r.guide);
        EXPECT_EQ(game->bClock(), r.clock);
    }
    refresh(70);
    EXPECT_NE(shownLayer<MainView>(), nullptr);
}

// Distance in pixels from (x, y) to the first pixel that is markedly brighter
// in red than the start (a slot's amber border), walking by (dx, dy); -1 when
// none is met within `limit` pixels.
int toBorder(const lqImageBuffer& img, int x, int y, int dx, int dy, int limit) {
    const int start = img.at(x, y)[0];
    for (int d = 1; d <= limit; ++d) {
        const int px = x + d * dx, py = y + d * dy;
        if (px < 0 || py < 0 || px >= img.width || py >= img.height) return -1;
        if (img.at(px, py)[0] > start + 80) return d;
    }
    return -1;
}

TEST_P(ScreensOnEveryDevice, ScoreTimesSitInTheSlotsOfTheArtAndTheButtonsInTheirs) {
    // Six different times, so each label says which it is.
    game->setNRollTime(1);
    game->setNSmokeTime(2);
    game->setNRollSmoke(3);
    game->setNBestRollTime(4);
    game->setNHiSmokeTime(5);
    game->setNBestRollSmoke(6);
    ScoreView* v = start<ScoreView>();
    std::vector<CCLabelTTF*> labels;
    for (uint32_t i = 0; i < v->children()->count(); ++i)
        if (auto* l = dynamic_cast<CCLabelTTF*>(static_cast<CCNode*>(v->children()->objectAtIndex(i))))
            labels.push_back(l);
    ASSERT_EQ(labels.size(), 6u);

    // The background alone, as the art draws the slots.
    for (CCLabelTTF* l : labels) l->setVisible(false);
    refresh(1);
    const lqImageBuffer art = frame();
    ASSERT_EQ(art.width, static_cast<int>(screenW * px()));

    // Design slots of the phone's art (y up); the tablet's art moves them
    // by (6, -12) points, with the labels.
    const bool tablet = std::string(device.profile) == "tablet";
    const struct {
        const char* text;
        float x, y;
    } times[] = {{"00:00:01", 174, 208}, {"00:00:02", 174, 158}, {"00:00:03", 174, 106},
                 {"00:00:04", 425, 208}, {"00:00:05", 425, 158}, {"00:00:06", 425, 106}};
    for (const auto& t : times) {
        SCOPED_TRACE(t.text);
        CCLabelTTF* label = nullptr;
        for (CCLabelTTF* l : labels)
            if (l->string() == t.text) label = l;
        ASSERT_NE(label, nullptr);
        const CGRect box = onScreenBox(label);
        const CGPoint mid = CGPointMake(CGRectGetMidX(box), CGRectGetMidY(box));
        const CGPoint slot = enginePoint(t.x, t.y);
        EXPECT_NEAR(mid.x, slot.x + (tablet ? 6 : 0), 0.5);
        EXPECT_NEAR(mid.y, slot.y + (tablet ? -12 : 0), 0.5);

        // In the rendered art: the slot's border is as far on either side
        // of the label's middle, and the label fits between.
        const int x = static_cast<int>(mid.x * px()), y = static_cast<int>((screenH - mid.y) * px());
        const int limit = static_cast<int>(120 * device.s * px());
        const int left = toBorder(art, x, y, -1, 0, limit), right = toBorder(art, x, y, 1, 0, limit);
        const int up = toBorder(art, x, y, 0, -1, limit), down = toBorder(art, x, y, 0, 1, limit);
        ASSERT_GT(left, 0);
        ASSERT_GT(right, 0);
        ASSERT_GT(up, 0);
        ASSERT_GT(down, 0);
        const float near = 2 * px();
        EXPECT_NEAR(left, right, near) << "the label stands off the middle of its slot";
        EXPECT_NEAR(up, down, near) << "the label stands off the middle of its slot";
        EXPECT_GE((left + right) / px(), box.size.width) << "the label is wider than its slot";
        EXPECT_GE((up + down) / px(), box.size.height) << "the label is taller than its slot";
    }

    BsButton* more = dynamic_cast<BsButton*>(v->getChildByTag(100));
    const float moreX = (60 * device.s - device.oX) / device.s, moreY = (296 * device.s + device.oY) / device.s;
    const Slot moreSlot = {"more apps", Across::Design, moreX, moreX, moreY, 104, 30};
    const Slot backSlot = {"back", Across::Design, 49, 49, 34, 80, 44};
    expectInSlot(more, moreSlot);
    expectInSlot(v->btnBack(), backSlot);
    EXPECT_EQ(tap(moreSlot), Log{"more apps"});
    EXPECT_FALSE(fading());
    EXPECT_EQ(tap(backSlot), Log{});
    EXPECT_TRUE(fading());
    refresh(60);
    EXPECT_NE(shownLayer<MainView>(), nullptr);
}

bool containsRect(CGRect outer, CGRect inner) {
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) &&
           CGRectGetMinY(inner) >= CGRectGetMinY(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

TEST_P(ScreensOnEveryDevice, TheDialogsAnswersStandOnItsBoxAndTheirTapsAnswer) {
    PlayView* v = start<PlayView>();
    refresh(PlayView::kStartWait);
    v->DrawMsgbox();  // as the roll's last step shows it
    refresh(1);
    const Slot box = {"box", Across::Design, 240, 284, 155, 288, 160};
    const Slot yes = {"yes", Across::Design, 183, 216.55f, 116, 96, 40};
    const Slot no = {"no", Across::Design, 300, 355, 116, 96, 40};
    // The box stands in the middle of the screen's width.
    ASSERT_NE(v->msgBox(), nullptr);
    EXPECT_TRUE(v->msgBox()->visible());
    const CGRect boxOnScreen = onScreenBox(v->msgBox());
    EXPECT_NEAR(CGRectGetMidX(boxOnScreen), screenW / 2, 0.5);
    EXPECT_NEAR(CGRectGetMidY(boxOnScreen), centre(box).y, 0.5);
    EXPECT_NEAR(boxOnScreen.size.width, len(box.w), 0.5);
    EXPECT_NEAR(boxOnScreen.size.height, len(box.h), 0.5);
    expectInSlot(v->yesButton(), yes);
    expectInSlot(v->noButton(), no);
    // Both answers on the box, side by side.
    EXPECT_TRUE(containsRect(boxOnScreen, onScreen(v->yesButton())));
    EXPECT_TRUE(containsRect(boxOnScreen, onScreen(v->noButton())));
    EXPECT_FALSE(CGRectIntersectsRect(onScreen(v->yesButton()), onScreen(v->noButton())));

    // No: the dialog goes, the cigarette stays, a forfeit, home works again.
    tap(no);
    EXPECT_FALSE(v->msgBox()->visible());
    EXPECT_FALSE(v->yesButton()->visible());
    EXPECT_FALSE(v->noButton()->visible());
    EXPECT_TRUE(v->homeButton()->isTouchEnabled());
    EXPECT_EQ(forfeits, 1);
    EXPECT_FALSE(game->bFromRoll());

    // Yes (the dialog shown again): on to smoking, no forfeit.
    v->DrawMsgbox();
    tap(yes);
    EXPECT_TRUE(game->bFromRoll());
    refresh(60);
    EXPECT_NE(shownLayer<SmokingView>(), nullptr);
    EXPECT_EQ(forfeits, 1);
}

// The middle of the glowing tip the main menu's background draws at the
// cigarette's end (its bright yellow core), in engine points; false when the
// frame shows no such core.
bool drawnTip(const lqImageBuffer& img, float pxPerPoint, float screenH, CGPoint* tip) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* c = img.at(x, y);
            if (c[0] >= 235 && c[1] >= 180 && c[1] <= 230 && c[2] >= 80 && c[2] <= 150) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    if (n == 0) return false;
    *tip = CGPointMake(static_cast<float>(sx / n / pxPerPoint), screenH - static_cast<float>(sy / n / pxPerPoint));
    return true;
}

// Each puff of the menu's smoke starts at the tip drawn on the background,
// wherever the screen's width puts the background, and rises straight up.
TEST_P(ScreensOnEveryDevice, TheMenuSmokeRisesFromTheCigaretteTipTheBackgroundDraws) {
    MainView* m = start<MainView>();
    std::vector<CCNode*> shown;
    for (uint32_t i = 0; i < m->children()->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(m->children()->objectAtIndex(i));
        if (child != m->background()) child->setVisible(false);  // the background alone
        shown.push_back(child);
    }
    refresh(1);
    CGPoint tip;
    ASSERT_TRUE(drawnTip(frame(), px(), screenH, &tip)) << "no glowing tip drawn";

    m->addFume(lqRandom() % 2 == 1);
    CCNode* puff = nullptr;
    for (uint32_t i = 0; i < m->children()->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(m->children()->objectAtIndex(i));
        if (std::find(shown.begin(), shown.end(), child) == shown.end()) puff = child;
    }
    ASSERT_NE(puff, nullptr);
    const float near = 1.0f * device.s;
    EXPECT_NEAR(puff->position().x, tip.x, near);
    EXPECT_NEAR(puff->position().y, tip.y, near);
    Ref<CCNode> keep(puff);
    refresh(120);
    EXPECT_NEAR(puff->position().x, tip.x, near);
    EXPECT_GT(puff->position().y, tip.y + len(50));
}

// Each answer is a menu with a finger of its own: two fingers lifted from both,
// in one event or in two events of one frame, give the first answer only.
TEST_P(ScreensOnEveryDevice, TheDialogTakesOnlyTheFirstAnswerLifted) {
    const Slot yes = {"yes", Across::Design, 183, 216.55f, 116, 96, 40};
    const Slot no = {"no", Across::Design, 300, 355, 116, 96, 40};
    const struct {
        const char* what;
        bool yesFirst;
        bool oneEvent;
    } cases[] = {{"one event, yes first", true, true},
                 {"one event, no first", false, true},
                 {"two events, yes first", true, false},
                 {"two events, no first", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        forfeits = 0;
        Ref<PlayView> v(start<PlayView>());
        refresh(PlayView::kStartWait);
        v->DrawMsgbox();
        refresh(1);
        auto at = [this](const Slot& slot) {
            const CGPoint p = centre(slot);
            return CGPointMake(p.x, screenH - p.y);
        };
        const Step onYes = {1, at(yes)}, onNo = {2, at(no)};
        begin({onYes, onNo});
        const Step first = c.yesFirst ? onYes : onNo, second = c.yesFirst ? onNo : onYes;
        if (c.oneEvent) {
            end({first, second});
        } else {
            end({first});
            end({second});
        }
        EXPECT_EQ(forfeits, c.yesFirst ? 0 : 1);
        EXPECT_EQ(game->bFromRoll(), c.yesFirst);
        EXPECT_EQ(v->homeButton()->isTouchEnabled(), !c.yesFirst);  // No gives it back, Yes does not
        EXPECT_EQ(fading(), c.yesFirst);
        refresh(60);
        if (c.yesFirst) {
            EXPECT_NE(shownLayer<SmokingView>(), nullptr);
        } else {
            EXPECT_EQ(shownLayer<PlayView>(), v.get());
            EXPECT_FALSE(v->yesButton()->visible());
            EXPECT_FALSE(v->noButton()->visible());
        }
        EXPECT_EQ(forfeits, c.yesFirst ? 0 : 1);
    }
}

}  // namespace
