#include <gtest/gtest.h>

#include "Classes/Views/SmokingView.h"
#include "engine/labels/CCLabelTTF.h"
#include "engine/sprites/CCSprite.h"
#include "game/play_scene_fixture.h"

namespace {

// Every rule of the scene on every device: lengths and places in design
// units times the layout scale, the grab square in plain points.
class SmokingScene : public PlaySceneFixture, public ::testing::WithParamInterface<PlayDevice> {
protected:
    void SetUp() override {
        device = GetParam();
        PlaySceneFixture::SetUp();
    }

    SmokingView* smoking() { return start<SmokingView>(); }

    // The mark's home, where a finger grabs it.
    CGPoint home() const { return touchAt(132, 40); }
    // Half the side of the grab square: not scaled, wider on the tablet.
    float grabHalf() const { return device.s == 1 ? 20 : 35; }
    // The mark's x for a design x.
    float markX(float x) const { return enginePoint(x, 0).x; }

    void grab() { grab(home()); }
    void grab(CGPoint at) {
        x = at.x;
        begin({{1, at}});
    }
    // Steps of dx design units to the right, each followed by `frames` drawn frames.
    void drag(int steps, float dx, int frames = 1) {
        for (int i = 0; i < steps; ++i) {
            x += len(dx);
            move({{1, {x, home().y}}});
            refresh(frames);
        }
    }
    // The finger to a design x, in one step.
    void dragTo(float designX) {
        x = markX(designX);
        move({{1, {x, home().y}}});
    }
    void lift() { end({{1, {x, home().y}}}); }

    // Grabs and drags slowly, lifting after each pass, until the cigarette is
    // burnt down (the frame that ends it not drawn yet).
    void smokeItDown(SmokingView* v) {
        for (int grabs = 0; v->eraseLength() < len(306); ++grabs) {
            ASSERT_LT(grabs, 50) << "the cigarette stopped burning at " << v->eraseLength();
            grab();
            for (int i = 0; i < 190 && v->eraseLength() < len(306); ++i) {
                drag(1, 1, 0);
                if (v->eraseLength() < len(306)) refresh(1);
            }
            if (v->eraseLength() < len(306)) lift();
        }
    }

    float x = 0;
};

INSTANTIATE_TEST_SUITE_P(Devices, SmokingScene, ::testing::ValuesIn(kPlayDevices), playDeviceName);

TEST_P(SmokingScene, OnlyAGrabOfTheMarkStartsTheGame) {
    SmokingView* v = smoking();
    const CGPoint h = home();
    const float outside = grabHalf() + 1;  // just outside the square, on any side
    for (const CGPoint at : {CGPoint{h.x + outside, h.y}, CGPoint{h.x - outside, h.y}, CGPoint{h.x, h.y + outside},
                             CGPoint{h.x, h.y - outside}}) {
        begin({{1, at}});
        move({{1, {at.x + len(1), at.y}}});
        end({{1, {at.x + len(1), at.y}}});
    }
    refresh(5);
    EXPECT_FALSE(v->isGameStart());
    EXPECT_EQ(v->time(), 0);

    grab({h.x + grabHalf() - 2, h.y + grabHalf() - 5});
    EXPECT_TRUE(v->isInsideMark());
    EXPECT_TRUE(v->isGameStart());
    EXPECT_EQ(v->time(), 0);
    refresh(3);
    EXPECT_EQ(v->time(), 3);
    EXPECT_EQ(v->timeLabel()->string(), "00:00:03");
    const CGPoint away = touchAt(400, 220);
    begin({{2, away}});  // a second finger away from the mark lets go
    EXPECT_FALSE(v->isInsideMark());
    move({{1, {x + len(1), h.y}}, {2, away}});
    EXPECT_TRUE(v->isFireOut());
}

TEST_P(SmokingScene, TheStepLengthSetsTheFireLevel) {
    struct Case {
        float step;
        int level;
        GLubyte opacity;
    } const cases[] = {{0.5f, 3, 255},  {1.0f, 3, 255}, {1.1f, 2, 200}, {1.5f, 2, 200},
                       {2.99f, 2, 200}, {3.0f, 1, 120}, {12, 1, 120}};  // design units
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TearDown();
        SetUp();
        SmokingView* v = smoking();
        grab();
        drag(1, c.step, 0);
        EXPECT_EQ(v->fireVolume(), c.level);
        EXPECT_FALSE(v->isFireOut());
        EXPECT_EQ(v->fireRed()->opacity(), 1);  // the glow restarts from 1
        refresh(62);                            // a 1.0 s fade on clock time
        EXPECT_EQ(v->fireRed()->opacity(), c.opacity);
        EXPECT_EQ(v->fireNor()->opacity(), 255);
    }
}

TEST_P(SmokingScene, EveryThirdRepeatedSlowStepBurns) {
    SmokingView* v = smoking();
    grab();
    drag(1, 1);  // lights the fire at level 3: no burn
    drag(2, 1);
    EXPECT_EQ(v->eraseLength(), 0);
    drag(1, 1);
    EXPECT_FLOAT_EQ(v->eraseLength(), len(1.5f));
    drag(1, 2);  // a level change restarts the count
    drag(1, 1);
    drag(2, 1);
    EXPECT_FLOAT_EQ(v->eraseLength(), len(1.5f));
    drag(1, 1);
    EXPECT_FLOAT_EQ(v->eraseLength(), len(3.0f));
    refresh(1);
    // The burning end follows the burnt length; the cigarette shrinks from the left.
    const CGPoint glow = enginePoint(78 + 3.0f, 178);
    EXPECT_FLOAT_EQ(v->fireX(), glow.x);
    EXPECT_FLOAT_EQ(v->fireRed()->position().x, glow.x);
    EXPECT_FLOAT_EQ(v->fireRed()->position().y, glow.y);
    EXPECT_FLOAT_EQ(v->fireNor()->position().x, glow.x);
    EXPECT_FLOAT_EQ(v->cigarette()->textureRect().origin.x, len(34 + 3.0f));
    EXPECT_FLOAT_EQ(v->cigarette()->textureRect().size.width, len(379 - 3.0f - 34));
    EXPECT_FLOAT_EQ(v->cigarette()->textureRect().size.height, len(39));
}

TEST_P(SmokingScene, SixtyStillFramesInAllPutTheFireOut) {
    SmokingView* v = smoking();
    grab();
    drag(1, 1, 0);  // lights the fire: the frames from here on are still
    refresh(20);
    for (int pause = 0; pause < 2; ++pause) {
        drag(1, 1);   // the frame that sees the step is not still
        refresh(20);  // 20 still frames more; moving does not reset the count
    }
    EXPECT_EQ(v->stopTic(), 60);
    EXPECT_FALSE(v->isFireOut());
    EXPECT_TRUE(v->hasPutOutTimer());
    refresh(7);  // 0.1 s on clock time
    EXPECT_TRUE(v->isFireOut());
    EXPECT_EQ(v->fireVolume(), 0);
    EXPECT_EQ(v->stopTic(), 0);
    EXPECT_TRUE(v->isInsideMark());
}

TEST_P(SmokingScene, MovingLeftOrAgainstTheEndCountsAsStill) {
    SmokingView* v = smoking();
    grab();
    drag(1, 1, 0);
    dragTo(400);  // past the right end: clamped
    refresh(1);
    EXPECT_EQ(v->fireVolume(), 1);
    EXPECT_EQ(v->stopTic(), 0);
    EXPECT_FLOAT_EQ(v->mark()->position().x, markX(324));
    EXPECT_EQ(v->mark()->opacity(), 40);
    drag(20, 1);  // pushing against the end
    EXPECT_EQ(v->stopTic(), 20);
    drag(20, -10);  // moving left
    EXPECT_EQ(v->stopTic(), 40);
    EXPECT_FLOAT_EQ(v->mark()->position().x, markX(220));  // the mark follows; the fire does not
    EXPECT_EQ(v->mark()->opacity(), 138);
    drag(20, -1);
    EXPECT_EQ(v->stopTic(), 60);
    EXPECT_TRUE(v->hasPutOutTimer());
}

TEST_P(SmokingScene, LiftingPutsTheFireOutAndSendsTheMarkHome) {
    SmokingView* v = smoking();
    grab();
    drag(20, 1);
    EXPECT_LT(v->mark()->opacity(), 255);
    refresh(62);
    ASSERT_EQ(v->fireRed()->opacity(), 255);
    lift();
    EXPECT_TRUE(v->isFireOut());
    EXPECT_FALSE(v->isInsideMark());
    EXPECT_FLOAT_EQ(v->mark()->position().x, enginePoint(132, 40).x);
    EXPECT_FLOAT_EQ(v->mark()->position().y, enginePoint(132, 40).y);
    EXPECT_EQ(v->mark()->opacity(), 255);
    EXPECT_EQ(v->fireRed()->opacity(), 255);
    refresh(45);  // a 0.7 s fade down
    EXPECT_EQ(v->fireRed()->opacity(), 1);
}

// A drag cut off by the system (focus lost mid-drag) lets go as a lift does;
// the game stays finishable from the mark's home.
TEST_P(SmokingScene, ACancelledDragLetsGoLikeALift) {
    game->setNRollTime(500);
    game->setBFromRoll(true);
    game->setGGameIsLastManStanding(true);
    SmokingView* v = smoking();
    grab();
    drag(180, 1);  // slow, near the right end
    ASSERT_FLOAT_EQ(v->mark()->position().x, markX(312));
    ASSERT_EQ(v->mark()->opacity(), 40);
    ASSERT_EQ(v->fireRed()->opacity(), 255);
    const float burnt = v->eraseLength();
    ASSERT_GT(burnt, 0);
    cancel({{1, {x, home().y}}});
    EXPECT_FALSE(v->isInsideMark());
    EXPECT_TRUE(v->isFireOut());
    EXPECT_EQ(v->fireVolume(), 0);
    EXPECT_FLOAT_EQ(v->mark()->position().x, markX(132));
    EXPECT_EQ(v->mark()->opacity(), 255);
    refresh(45);
    EXPECT_EQ(v->fireRed()->opacity(), 1);

    // A new grab at home burns on to the end and stores the score.
    for (int grabs = 0; v->eraseLength() < len(306); ++grabs) {
        ASSERT_LT(grabs, 50) << "the cigarette stopped burning at " << v->eraseLength();
        grab();
        for (int i = 0; i < 190 && v->eraseLength() < len(306); ++i) {
            drag(1, 1, 0);
            if (v->eraseLength() < len(306)) refresh(1);
        }
        ASSERT_GT(v->eraseLength(), burnt);
        if (v->eraseLength() < len(306)) lift();
    }
    refresh(1);
    EXPECT_TRUE(v->isGameEnd());
    EXPECT_EQ(game->nSmokeTime(), v->time() - 1);
    EXPECT_EQ(scores.size(), 1u);
}

TEST_P(SmokingScene, BurntDownStoresTheTimesAndReportsTheScore) {
    game->setNRollTime(500);
    game->setBFromRoll(true);
    game->setGGameIsLastManStanding(true);
    SmokingView* v = smoking();
    ASSERT_NO_FATAL_FAILURE(smokeItDown(v));
    const int frames = v->time();
    EXPECT_FALSE(v->isGameEnd());
    refresh(1);
    EXPECT_TRUE(v->isGameEnd());
    EXPECT_EQ(sounds, std::vector<std::string>{"succes.mp3"});
    EXPECT_EQ(game->nSmokeTime(), frames);
    EXPECT_EQ(game->nRollSmoke(), frames + 500);
    EXPECT_FALSE(game->bFromRoll());
    EXPECT_EQ(scores, std::vector<int>{(frames + 500) / 60});
    EXPECT_EQ(v->time(), frames + 1);
    EXPECT_FLOAT_EQ(v->eraseLength(), len(306));
    EXPECT_FALSE(v->fireRed()->visible());
    EXPECT_FLOAT_EQ(v->mark()->position().x, markX(132));
    drag(5, 1);
    refresh(10);
    EXPECT_EQ(v->time(), frames + 1);
    EXPECT_EQ(sounds.size(), 1u);
}

// Each switch is copied when the scene is made and acts on its own: the guide
// brings the alert on the 20th frame, the clock shows the time.
TEST_P(SmokingScene, TheGuideAndClockSwitchesActEachOnItsOwn) {
    const struct { bool guide, clock; } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("guide ") + (c.guide ? "on" : "off") + ", clock " + (c.clock ? "on" : "off"));
        TearDown();
        SetUp();
        openWindow();
        game->setBGuide(c.guide);
        game->setBClock(c.clock);
        SmokingView* v = smoking();  // one frame drawn
        game->setBGuide(!c.guide);   // the scene has its copies already
        game->setBClock(!c.clock);
        EXPECT_EQ(v->timeLabel()->visible(), c.clock);
        refresh(18);
        EXPECT_TRUE(shownAlerts().empty());
        refresh(1);
        ASSERT_EQ(shownAlerts().size(), c.guide ? 1u : 0u);
        if (c.guide) {
            EXPECT_EQ(shownAlerts()[0]->message(), "Drag slowly");
        }
        refresh(40);
        EXPECT_EQ(shownAlerts().size(), c.guide ? 1u : 0u);  // once

        grab();
        drag(10, 1);
        EXPECT_EQ(v->timeLabel()->visible(), c.clock);
        EXPECT_EQ(v->timeLabel()->string(), "00:00:10");
    }
}

TEST_P(SmokingScene, PuffsRiseAtASteadyCadenceAndGoOldestFirst) {
    SmokingView* v = smoking();
    refresh(100);
    EXPECT_EQ(v->fumeCount(), 0);  // nothing before the first grab
    grab();
    lift();
    refresh(30);
    EXPECT_EQ(v->fumeCount(), 0);
    refresh(1);
    EXPECT_EQ(v->fumeCount(), 1);  // the 31st frame
    refresh(50);
    EXPECT_EQ(v->fumeCount(), 2);
    refresh(6 * 60 - 50 + 3);  // the first one's 6 s rise has ended
    EXPECT_EQ(v->fumeCount(), 8 - 1);
}

}  // namespace
