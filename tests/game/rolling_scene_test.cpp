#include <gtest/gtest.h>

#include "Classes/Views/PlayView.h"
#include "Classes/Views/SmokingView.h"
#include "engine/labels/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/play_scene_fixture.h"
#include "host/uikit/UIAlertView.h"
#include "host/uikit/UIImageView.h"
#include "host/uikit/UIWindow.h"

namespace {

// A gesture that moves a stage forward: where the fingers go down (design
// points, view axes) and the step each one takes per event (points).
struct Gesture {
    std::vector<CGPoint> starts;
    std::vector<CGPoint> steps;
};

Gesture forwardGesture(int stage) {
    switch (stage) {
        case 0: return {{{30, 200}, {450, 200}}, {{10, 0}, {-10, 0}}};
        case 1: return {{{150, 100}, {300, 100}}, {{0, 5}, {0, 5}}};
        case 2: return {{{150, 275}, {300, 275}}, {{0, -5}, {0, -5}}};
        case 3: return {{{20, 130}}, {{10, 0}}};
        case 4: return {{{242, 130}}, {{10, 0}}};
        case 5: return {{{40, 85}}, {{0, 10}}};
        default: return {{{450, 85}}, {{0, 5}}};
    }
}

class RollingScene : public PlaySceneFixture {
protected:
    PlayView* ready() {
        PlayView* v = start<PlayView>();
        refresh(PlayView::kStartWait);
        return v;
    }

    // A design point of the picture in view coordinates, where the picture
    // draws it: the picture stands centred on the screen's width.
    CGPoint onPicture(float x, float y) const {
        const float w = UIScreen::mainScreen()->bounds().size.height;  // the bounds are portrait
        return CGPointMake(w / 2 + (x - 240) * device.s, y * device.s + device.oY);
    }
    // A design point of the picture where its view draws it: the design's
    // middle (240, 184) at the view's centre.
    CGPoint drawn(PlayView* v, CGPoint design) const {
        const CGPoint c = v->pictureView()->center();
        return CGPointMake(c.x + (design.x - 240) * device.s, c.y + (design.y - 184) * device.s);
    }
    // Fingers down at design points of the picture; numbered from 1.
    void down(const std::vector<CGPoint>& at) {
        std::vector<CGPoint> points;
        for (const CGPoint& p : at) points.push_back(onPicture(p.x, p.y));
        downAt(points);
    }
    // Fingers down at points of the view.
    void downAt(const std::vector<CGPoint>& points) {
        std::vector<Step> steps;
        here = points;
        for (size_t i = 0; i < points.size(); ++i) steps.push_back({static_cast<int>(i) + 1, points[i]});
        begin(steps);
    }
    // Every finger down moves by its step in points (the step limits are
    // not scaled), in one event.
    void stepAll(const std::vector<CGPoint>& by) {
        std::vector<Step> steps;
        for (size_t i = 0; i < by.size(); ++i) {
            here[i] = CGPointMake(here[i].x + by[i].x, here[i].y + by[i].y);
            steps.push_back({static_cast<int>(i) + 1, here[i]});
        }
        move(steps);
    }
    void up() {
        std::vector<Step> steps;
        for (size_t i = 0; i < here.size(); ++i) steps.push_back({static_cast<int>(i) + 1, here[i]});
        end(steps);
        here.clear();
    }

    // Plays the current stage forward until the stage changes or the last picture shows.
    void playStage(PlayView* v) {
        const int stage = v->rollStep();
        Gesture g = forwardGesture(stage);
        down(g.starts);
        for (int i = 0; i < 40 && v->rollStep() == stage && v->curRollID() < 91; ++i) {
            stepAll(g.steps);
            refresh(1);
        }
        up();
    }
    // Plays stages while `more` holds. A rule fault that stops the picture
    // fails the test here instead of hanging the suite.
    template <class More>
    void playWhile(PlayView* v, More more) {
        for (int stages = 0; more(); ++stages) {
            if (stages == 100) {
                ADD_FAILURE() << "the roll stopped at picture " << v->curRollID() << " in stage " << v->rollStep();
                return;
            }
            playStage(v);
        }
    }
    void finish(PlayView* v) {
        playWhile(v, [v] { return v->curRollID() < 91; });
        down({{450, 85}});
        stepAll({{0, 5}});
        up();
    }
    void playTo(PlayView* v, int stage) {
        playWhile(v, [v, stage] { return v->rollStep() < stage; });
    }

    std::vector<CGPoint> here;
};

// The regions scale with the device; the step limits stay in points.
class RollingSceneOnEveryDevice : public RollingScene, public ::testing::WithParamInterface<PlayDevice> {
protected:
    void SetUp() override {
        device = GetParam();
        RollingScene::SetUp();
    }

    // A picture's file: the doubled art on the tablet, the wide art on the wide phone.
    std::string picture(const std::string& name) const {
        const std::string p = device.profile;
        return name + (p == "tablet" ? "@2x.png" : p == "phone-wide" ? "_wide.png" : ".png");
    }
};

INSTANTIATE_TEST_SUITE_P(Devices, RollingSceneOnEveryDevice, ::testing::ValuesIn(kPlayDevices), playDeviceName);

TEST_F(RollingScene, NothingHappensDuringTheStartWait) {
    PlayView* v = start<PlayView>();
    refresh(PlayView::kStartWait - 2);  // 19 frames drawn
    EXPECT_EQ(v->pictureView(), nullptr);
    down({{30, 200}, {450, 200}});
    stepAll({{10, 0}, {-10, 0}});
    up();
    v->actionBack(nullptr);
    refresh(1);  // the 20th frame makes the views
    EXPECT_FALSE(v->isGameStart());
    EXPECT_EQ(v->curRollID(), 1);
    EXPECT_EQ(v->time(), 0);
    EXPECT_EQ(forfeits, 0);
    EXPECT_EQ(director->runningScene(), v->parent());
    ASSERT_NE(v->pictureView(), nullptr);
    EXPECT_EQ(v->pictureView()->superview(), view.get());
    EXPECT_EQ(v->pictureView()->image(), UIImage::imageNamed("1-001.png"));
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(v->hintView(i), nullptr);
        EXPECT_TRUE(v->hintView(i)->isHidden());
    }
}

TEST_F(RollingScene, TheClockRunsFromTheFirstTouchInDrawnFrames) {
    PlayView* v = ready();
    down({{240, 20}});  // outside every region: starts the clock only
    up();
    EXPECT_TRUE(v->isGameStart());
    refresh(3661 % 3600 + 3600);
    EXPECT_EQ(v->time(), 3661 % 3600 + 3600);
    EXPECT_EQ(v->timeLabel()->string(), "01:01:01");
    EXPECT_EQ(v->curRollID(), 1);
}

TEST_P(RollingSceneOnEveryDevice, PinchingNeedsTwoFingersThatBeganAtTheEnds) {
    PlayView* v = ready();
    down({{30, 200}});  // one finger alone
    stepAll({{10, 0}});
    up();
    EXPECT_EQ(v->curRollID(), 1);

    down({{30, 200}, {240, 20}});  // the second one away from both ends
    stepAll({{10, 0}, {-10, 0}});
    up();
    EXPECT_EQ(v->curRollID(), 1);

    down({{30, 200}, {450, 200}});
    stepAll({{10, 0}, {-10, 0}});  // both inwards: two pictures at once
    EXPECT_EQ(v->curRollID(), 3);
    EXPECT_EQ(v->pictureView()->image(), UIImage::imageNamed(picture("1-003")));
    stepAll({{20, 0}, {-21, 0}});  // 21 points is too far
    EXPECT_EQ(v->curRollID(), 4);
    stepAll({{-5, 0}, {0, 0}});  // outwards steps back; no motion gives nothing
    EXPECT_EQ(v->curRollID(), 3);
    stepAll({{-5, 0}, {5, 0}});
    stepAll({{-5, 0}, {5, 0}});
    EXPECT_EQ(v->curRollID(), 1);  // never below the first picture
}

// Each stage moves only with as many fingers as it needs that went down
// inside its region; a finger that slides in from outside does not count,
// and with enough fingers every finger that steps moves the picture.
TEST_P(RollingSceneOnEveryDevice, EveryStageNeedsItsFingersToBeginInsideItsRegion) {
    struct Finger {
        CGPoint start;
        CGPoint by;
    };
    struct Case {
        int stage;
        const char* what;
        std::vector<Finger> fingers;
        int advance;
    };
    const Case cases[] = {
        {0, "one finger", {{{30, 200}, {10, 0}}}, 0},
        {0, "one of two from outside", {{{30, 200}, {10, 0}}, {{10, 200}, {10, 0}}}, 0},
        {0, "two", {{{30, 200}, {10, 0}}, {{450, 200}, {-10, 0}}}, 2},
        {0, "three", {{{30, 200}, {10, 0}}, {{450, 200}, {-10, 0}}, {{60, 200}, {10, 0}}}, 3},
        {1, "one finger", {{{150, 100}, {0, 5}}}, 0},
        {1, "one of two from outside", {{{150, 100}, {0, 5}}, {{300, 90}, {0, 10}}}, 0},
        {1, "two", {{{150, 100}, {0, 5}}, {{300, 100}, {0, 5}}}, 2},
        {1, "three", {{{150, 100}, {0, 5}}, {{300, 100}, {0, 5}}, {{200, 150}, {0, 5}}}, 3},
        {2, "one finger", {{{150, 275}, {0, -5}}}, 0},
        {2, "one of two from outside", {{{150, 275}, {0, -5}}, {{300, 285}, {0, -10}}}, 0},
        {2, "two", {{{150, 275}, {0, -5}}, {{300, 275}, {0, -5}}}, 2},
        {2, "three", {{{150, 275}, {0, -5}}, {{300, 275}, {0, -5}}, {{200, 200}, {0, -5}}}, 3},
        {3, "one from outside", {{{10, 130}, {10, 0}}}, 0},
        {3, "one", {{{20, 130}, {10, 0}}}, 1},
        {3, "two", {{{20, 130}, {10, 0}}, {{60, 130}, {10, 0}}}, 2},
        {4, "one from outside", {{{235, 130}, {10, 0}}}, 0},
        {4, "one", {{{242, 130}, {10, 0}}}, 1},
        {4, "two", {{{242, 130}, {10, 0}}, {{300, 130}, {10, 0}}}, 2},
        {5, "one from outside", {{{40, 75}, {0, 10}}}, 0},
        {5, "one", {{{40, 85}, {0, 10}}}, 1},
        {5, "two", {{{40, 85}, {0, 10}}, {{60, 85}, {0, 10}}}, 2},
        // A region holds its left and top edges, not its right and bottom ones.
        {5, "on the left edge", {{{12, 85}, {0, 10}}}, 1},
        {5, "on the right edge", {{{71, 85}, {0, 10}}}, 0},
        {5, "from the top edge", {{{40, 80}, {0, 10}}}, 1},
        {5, "onto the bottom edge", {{{40, 178 - 10 / device.s}, {0, 10}}}, 0},
        {6, "one from outside", {{{450, 75}, {0, 10}}}, 0},
        {6, "one", {{{450, 85}, {0, 10}}}, 1},
        {6, "two", {{{450, 85}, {0, 10}}, {{470, 85}, {0, 10}}}, 2},
    };
    PlayView* v = ready();
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + ": " + c.what);
        playTo(v, c.stage);
        ASSERT_EQ(v->rollStep(), c.stage);
        std::vector<CGPoint> starts, by;
        for (const Finger& f : c.fingers) {
            starts.push_back(f.start);
            by.push_back(f.by);
        }
        const int before = v->curRollID();
        down(starts);
        stepAll(by);
        up();
        EXPECT_EQ(v->curRollID(), before + c.advance);
        EXPECT_EQ(v->rollStep(), c.stage);
    }
}

TEST_F(RollingScene, AMoveWithoutEveryFingerDownIsIgnoredAndALiftForgetsThemAll) {
    PlayView* v = ready();
    down({{30, 200}, {450, 200}});
    move({{1, {40, 200}}});  // only one of the two moved
    EXPECT_EQ(v->curRollID(), 1);
    end({{2, {450, 200}}});  // one lift zeroes both counts
    EXPECT_EQ(v->presCount(), 0);
    EXPECT_EQ(v->realPresCount(), 0);
    move({{1, {50, 200}}});
    EXPECT_EQ(v->curRollID(), 1);
    begin({{3, {450, 200}}});  // counted anew: one plus one
    EXPECT_EQ(v->presCount(), 1);
    move({{1, {60, 200}}});
    EXPECT_EQ(v->curRollID(), 1);  // the old finger does not count
}

TEST_P(RollingSceneOnEveryDevice, StagesFollowThePictures) {
    PlayView* v = ready();
    const int firstPicture[] = {1, 9, 28, 52, 63, 75, 82};
    for (int stage = 0; stage < 7; ++stage) {
        EXPECT_EQ(v->rollStep(), stage);
        EXPECT_EQ(v->curRollID(), firstPicture[stage]) << "stage " << stage;
        if (stage < 6) playStage(v);
    }
    playWhile(v, [v] { return v->curRollID() < 91; });
    EXPECT_FALSE(v->isGameEnd());
    EXPECT_TRUE(sounds.empty());
}

TEST_P(RollingSceneOnEveryDevice, StepLimitsAndDirectionsOfEachStage) {
    struct Case {
        int stage;
        std::vector<CGPoint> starts;
        std::vector<CGPoint> by;
        int advance;
    };
    const Case cases[] = {
        {1, {{150, 100}, {300, 100}}, {{0, 20}, {0, 21}}, 1},
        {1, {{150, 150}, {300, 150}}, {{0, -5}, {0, -5}}, 0},  // no way back in stage 1
        {2, {{150, 275}, {300, 275}}, {{0, -20}, {0, -21}}, 1},
        {3, {{20, 130}}, {{30, 0}}, 1},
        {3, {{20, 130}}, {{31, 0}}, 0},
        {3, {{60, 130}}, {{-10, 0}}, 0},
        {4, {{242, 130}}, {{30, 0}}, 1},
        {5, {{40, 85}}, {{0, 30}}, 1},
        {5, {{40, 85}}, {{0, 31}}, 0},
        {6, {{450, 85}}, {{0, 30}}, 1},
        {6, {{450, 85}}, {{30, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        TearDown();
        SetUp();
        PlayView* v = ready();
        playTo(v, c.stage);
        const int before = v->curRollID();
        down(c.starts);
        stepAll(c.by);
        up();
        EXPECT_EQ(v->curRollID(), before + c.advance);
    }
}

TEST_P(RollingSceneOnEveryDevice, RollingUpStepsBackButNotIntoSliding) {
    PlayView* v = ready();
    playTo(v, 2);
    ASSERT_EQ(v->curRollID(), 28);
    down({{150, 200}, {300, 200}});
    stepAll({{0, 5}, {0, 5}});
    EXPECT_EQ(v->curRollID(), 28);
    stepAll({{0, -5}, {0, -5}});
    stepAll({{0, 5}, {0, 0}});
    EXPECT_EQ(v->curRollID(), 29);
    EXPECT_EQ(v->rollStep(), 2);
}

TEST_F(RollingScene, OneMoreStepAfterTheLastPictureFinishesTheRoll) {
    PlayView* v = ready();
    playWhile(v, [v] { return v->curRollID() < 91; });
    const int frames = v->time();
    down({{450, 150}});
    stepAll({{0, -5}});  // a backward motion there does nothing
    EXPECT_FALSE(v->isGameEnd());
    stepAll({{0, 5}});
    EXPECT_TRUE(v->isGameEnd());
    EXPECT_EQ(sounds, std::vector<std::string>{"succes.mp3"});
    EXPECT_EQ(pushed, std::vector<std::string>{"%PLAYER_NAME% complete Rolling!"});
    EXPECT_EQ(v->pictureView()->superview(), nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v->hintView(i)->superview(), nullptr);
    EXPECT_TRUE(v->msgBox()->visible());
    EXPECT_TRUE(v->yesButton()->visible());
    EXPECT_TRUE(v->noButton()->visible());
    EXPECT_FALSE(v->homeButton()->isTouchEnabled());
    stepAll({{0, 5}});
    up();
    refresh(30);  // the clock and touches stay stopped
    EXPECT_EQ(v->time(), frames);
    EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(RollingScene, TwoFingersPastTheLastPictureFinishOnlyOnce) {
    PlayView* v = ready();
    playWhile(v, [v] { return v->curRollID() < 91; });
    down({{440, 85}, {470, 85}});
    stepAll({{0, 5}, {0, 5}});
    up();
    EXPECT_TRUE(v->isGameEnd());
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(pushed.size(), 1u);
}

TEST_F(RollingScene, YesStoresTheRollTimeAndFadesToSmoking) {
    PlayView* v = ready();
    finish(v);
    const int frames = v->time();
    ASSERT_GT(frames, 0);
    v->actionYes(nullptr);
    EXPECT_EQ(game->nRollTime(), frames);
    EXPECT_TRUE(game->bFromRoll());
    refresh(1);
    auto* fade = dynamic_cast<CCTransitionFade*>(director->runningScene());
    ASSERT_NE(fade, nullptr);
    refresh(60);
    ASSERT_NE(director->runningScene(), nullptr);
    ASSERT_EQ(director->runningScene()->children()->count(), 1u);
    EXPECT_NE(dynamic_cast<SmokingView*>(director->runningScene()->children()->objectAtIndex(0)), nullptr);
    EXPECT_EQ(forfeits, 0);
}

TEST_F(RollingScene, NoKeepsTheCigaretteAndHomeForfeitsAgain) {
    PlayView* v = ready();
    finish(v);
    v->actionNo(nullptr);
    EXPECT_EQ(game->nRollTime(), v->time());
    EXPECT_EQ(forfeits, 1);
    EXPECT_TRUE(v->homeButton()->isTouchEnabled());
    EXPECT_FALSE(v->msgBox()->visible());
    EXPECT_FALSE(v->yesButton()->visible());
    v->actionBack(nullptr);
    EXPECT_EQ(forfeits, 2);
    EXPECT_FALSE(game->bFromRoll());
}

TEST_F(RollingScene, TheStageHintBlinksWhileIdle) {
    game->setBGuide(true);
    openWindow();
    PlayView* v = ready();
    // The guide alert comes with the pictures; OK takes it away.
    ASSERT_EQ(shownAlerts().size(), 1u);
    UIAlertView* alert = shownAlerts().back();
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "1.Pinch the sides\n2.Use fingers to roll in the up direction");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    alert->dismissWithClickedButtonIndex(0, false);
    playTo(v, 1);
    UIImageView* hint = v->hintView(0);
    down({{240, 20}});
    up();
    // Idle: from the 21st frame the hint cycle counts; c = 1..14 shown, 15..29 hidden.
    std::vector<bool> shown;
    for (int i = 0; i < 20 + 160; ++i) {
        refresh(1);
        shown.push_back(!hint->isHidden());
    }
    EXPECT_FALSE(shown[19]);
    EXPECT_TRUE(shown[20]);    // c = 1
    EXPECT_TRUE(shown[33]);    // c = 14
    EXPECT_FALSE(shown[34]);   // c = 15
    EXPECT_TRUE(shown[49]);    // c = 30
    EXPECT_FALSE(shown[151]);  // c = 131: everything hidden, cycle restarts
    EXPECT_FALSE(shown[170]);  // 20 idle frames again
    EXPECT_TRUE(shown[172]);
    down({{240, 20}});  // any touch restarts the wait
    EXPECT_TRUE(hint->isHidden());
    up();
}

// Each switch is copied when the scene is made and acts on its own: the guide
// brings the alert and the blinking hint, the clock shows the time.
TEST_F(RollingScene, TheGuideAndClockSwitchesActEachOnItsOwn) {
    const struct { bool guide, clock; } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("guide ") + (c.guide ? "on" : "off") + ", clock " + (c.clock ? "on" : "off"));
        TearDown();
        SetUp();
        openWindow();
        game->setBGuide(c.guide);
        game->setBClock(c.clock);
        PlayView* v = start<PlayView>();
        game->setBGuide(!c.guide);  // the scene has its copies already
        game->setBClock(!c.clock);
        EXPECT_EQ(v->timeLabel()->visible(), c.clock);
        refresh(PlayView::kStartWait);
        ASSERT_EQ(shownAlerts().size(), c.guide ? 1u : 0u);
        if (c.guide) {
            EXPECT_EQ(shownAlerts()[0]->message(), "1.Pinch the sides\n2.Use fingers to roll in the up direction");
        }

        playTo(v, 1);
        down({{240, 20}});
        up();
        refresh(21);  // the first frame of the hint cycle
        EXPECT_EQ(!v->hintView(0)->isHidden(), c.guide);
        EXPECT_EQ(v->timeLabel()->visible(), c.clock);
        EXPECT_GT(v->time(), 0);  // the clock runs either way; the switch only shows it
    }
}

TEST_F(RollingScene, LeavingTakesTheOverlayViewsOffTheGLView) {
    PlayView* v = ready();
    Ref<UIImageView> picture(v->pictureView());
    director->replaceScene(CCScene::node());
    refresh(1);
    EXPECT_EQ(picture->superview(), nullptr);
}

// What a player follows in each stage, where the art draws it on the stage's
// first picture (design points, view axes): the fingertips at the tobacco's
// ends, the thumbs on the log, the tongue at the gum strip, the fingertip on
// the end to twist; and the step the first finger takes each frame (a second
// one in stage 0 mirrors it).
struct Cue {
    std::vector<CGPoint> fingers;
    CGPoint step;
};
const Cue kCues[] = {
    {{{27, 192}, {453, 192}}, {5, 0}},    // 0: pinch the ends
    {{{165, 203}, {315, 203}}, {0, 5}},   // 1: slide down
    {{{165, 239}, {315, 239}}, {0, -5}},  // 2: roll up
    {{{35, 110}}, {5, 0}},                // 3: lick, left half
    {{{259, 110}}, {5, 0}},               // 4: lick, right half
    {{{40, 117}}, {0, 5}},                // 5: twist the left end
    {{{440, 117}}, {0, 4}},               // 6: twist the right end
};

// The fingers go down on the cue as the picture's view shows it and follow
// the gesture; three tries a stage are enough to finish the roll.
TEST_P(RollingSceneOnEveryDevice, APlayerFollowingTheDrawnCuesFinishesEveryStage) {
    PlayView* v = ready();
    for (int stage = 0; stage < 7; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        ASSERT_EQ(v->rollStep(), stage);
        const Cue& cue = kCues[stage];
        auto going = [&] { return v->rollStep() == stage && !v->isGameEnd(); };
        for (int tries = 0; tries < 3 && going(); ++tries) {
            std::vector<CGPoint> at, by;
            for (size_t i = 0; i < cue.fingers.size(); ++i) {
                at.push_back(drawn(v, cue.fingers[i]));
                by.push_back(i == 0 ? cue.step : CGPointMake(-cue.step.x, cue.step.y));
            }
            downAt(at);
            for (int i = 0; i < 12 && going(); ++i) {
                stepAll(by);
                refresh(1);
            }
            up();
        }
        ASSERT_FALSE(going()) << "stuck at picture " << v->curRollID();
    }
    EXPECT_TRUE(v->isGameEnd());
    EXPECT_EQ(sounds, std::vector<std::string>{"succes.mp3"});
}

// Each stage's hint stands over what the picture shows for it: centred where
// the design puts it on the picture, and covering the cue it points at.
TEST_P(RollingSceneOnEveryDevice, TheHintsStandOnTheCuesTheyPointAt) {
    PlayView* v = ready();
    const struct {
        int hint;
        CGPoint centre;
        std::vector<int> stages;
    } hints[] = {
        {0, {240, 189}, {1, 2}}, {1, {130, 130}, {3}}, {2, {352, 130}, {4}}, {3, {41, 129}, {5}}, {4, {448, 129}, {6}}};
    for (const auto& h : hints) {
        SCOPED_TRACE("hint " + std::to_string(h.hint));
        UIImageView* hint = v->hintView(h.hint);
        ASSERT_NE(hint, nullptr);
        const CGPoint want = drawn(v, h.centre);
        EXPECT_NEAR(hint->center().x, want.x, 0.5);
        EXPECT_NEAR(hint->center().y, want.y, 0.5);
        for (int stage : h.stages)
            for (const CGPoint& f : kCues[stage].fingers)
                EXPECT_TRUE(CGRectContainsPoint(hint->frame(), drawn(v, f)))
                    << "stage " << stage << "'s cue at design (" << f.x << ", " << f.y << ")";
    }
}

}  // namespace
