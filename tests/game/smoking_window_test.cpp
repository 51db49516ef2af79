// The smoking scene in the real window (the window backend under Xvfb, the
// game's own application delegate): the window losing focus mid-drag cancels
// the finger, and the game must let go of the mark as a lift does.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "Classes/Views/SmokingView.h"
#include "engine/core/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "support/sdl_events.h"
#include "window_game.h"

namespace {

void pushWindowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    SDL_PushEvent(&e);
}

class SmokingWindow : public ::testing::Test {
protected:
    void SetUp() override { game_.setUp("phone"); }
    void TearDown() override { game_.tearDown(); }
    void refresh(int n = 1) { game_.refresh(n); }

    WindowGame game_;
};

TEST_F(SmokingWindow, FocusLostMidDragSendsTheMarkHomeAndTheNextGrabBurns) {
    ASSERT_NO_FATAL_FAILURE(game_.launch());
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
