// A transition pushed over (a scene pushed while it runs) and popped back to
// plays its whole recipe again before it hands over, for every kind of
// transition: pushed in the frames around its recipe's end, and pushed with
// its hand-over already scheduled.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/CCScheduler.h"
#include "transition_fixture.h"

namespace {

using transtest::Kind;
using transtest::Screen;
using transtest::ScreenFixture;

std::string kindName(const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); }

// Pushes a scene from the middle of a tick, after the actions have stepped:
// where a game's own per-frame work asks for a screen.
class Pusher : public NSObject {
public:
    void update(ccTime) {
        if (!next) return;
        CCDirector::sharedDirector()->pushScene(next);
        next = nullptr;
    }
    Ref<CCScene> next;
};

class PushedOver : public ScreenFixture, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        pusher = Ref<Pusher>::adopt(new Pusher);
    }
    void TearDown() override {
        CCScheduler::sharedScheduler()->unscheduleUpdateForTarget(pusher);
        ScreenFixture::TearDown();
    }

    CCTransitionScene* make(CCScene* in) {
        CCTransitionScene* t = GetParam().make(0.2f, in);
        EXPECT_NE(t, nullptr);
        return t;
    }

    // Frames from the replace to the hand-over, on a transition of this kind.
    int handOverFrames() {
        start(screen("probe.out"));
        Screen* probe = screen("probe.in");
        director->replaceScene(make(probe));
        return framesUntilRunning(probe, 120);
    }

    // `c` runs, pushed over the transition from `a` to `b`: popped, the
    // transition plays its recipe again (as long as a first run takes) and
    // hands over to `b`, and each scene ends as a user expects.
    void expectPopPlaysTheRecipeAgain(Screen* a, Screen* b, Screen* c, int handOver) {
        director->popScene();
        EXPECT_NEAR(framesUntilRunning(b, 120), handOver, 1)
            << "popped back to, it did not play its recipe again before it handed over";
        refresh(2);
        EXPECT_EQ(director->runningScene(), b);
        expectWhole(b, GetParam().inAnchor);
        EXPECT_EQ(b->didFinish, 1);
        EXPECT_EQ(a->cleanups, 1);
        EXPECT_EQ(c->cleanups, 1);
        EXPECT_TRUE(dispatching());
    }

    Ref<Pusher> pusher;
};

TEST_P(PushedOver, InTheFramesAroundItsRecipesEndPoppedBackItPlaysTheRecipeAgain) {
    const int handOver = handOverFrames();
    ASSERT_GT(handOver, 4);
    // Up to the hand-over's frame, whose switch the push comes before; the
    // recipe ends in one of the frames just before it.
    for (int pushed = handOver - 3; pushed <= handOver; ++pushed) {
        SCOPED_TRACE("pushed over in frame " + std::to_string(pushed) + " of " + std::to_string(handOver));
        endRun();
        Screen* a = screen("a");
        Screen* b = screen("b");
        Screen* c = screen("c");
        start(a);
        // After the action manager (0); the director's end drops it.
        CCScheduler::sharedScheduler()->scheduleUpdateForTarget(pusher.get(), 1, false);
        Ref<CCTransitionScene> t = make(b);
        director->replaceScene(t);
        refresh(pushed - 1);
        ASSERT_EQ(director->runningScene(), t.get());
        pusher->next = c;
        refresh(1);
        ASSERT_EQ(director->runningScene(), c) << "the push was not taken at once";
        refresh(10);
        ASSERT_EQ(director->runningScene(), c) << "the transition handed over under the pushed scene";
        expectPopPlaysTheRecipeAgain(a, b, c, handOver);
        if (HasFatalFailure()) return;
    }
}

// The director paused (no frame steps anything, scenes still switch): the
// transition finished by hand has its hand-over scheduled when the push
// takes it off the screen. That hand-over belongs to the run that was cut
// short, not to the one the pop starts.
TEST_P(PushedOver, WithItsHandOverScheduledPoppedBackItPlaysTheRecipeAgain) {
    const int handOver = handOverFrames();
    ASSERT_GT(handOver, 4);
    endRun();
    Screen* a = screen("a");
    Screen* b = screen("b");
    Screen* c = screen("c");
    start(a);
    Ref<CCTransitionScene> t = make(b);
    director->replaceScene(t);
    refresh(3);
    ASSERT_EQ(director->runningScene(), t.get());

    director->pause();
    t->finish();
    director->pushScene(c);
    for (int i = 0; i < 60 && director->runningScene() != c; ++i) refresh(1);
    ASSERT_EQ(director->runningScene(), c);
    director->resume();
    refresh(10);
    ASSERT_EQ(director->runningScene(), c) << "the transition handed over under the pushed scene";
    expectPopPlaysTheRecipeAgain(a, b, c, handOver);
}

INSTANTIATE_TEST_SUITE_P(Every, PushedOver, ::testing::ValuesIn(transtest::allKinds()), kindName);

}  // namespace
