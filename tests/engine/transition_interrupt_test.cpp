// Transitions asked at awkward moments, through the real director, for every
// kind of transition: from the outgoing scene's exit, popped or replaced
// midway, pushed over and popped back, replaced by a second transition to a
// scene the first one runs. Whatever the order, a scene that ends up running
// is whole and was entered once, and touches come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/CCCamera.h"
#include "transition_fixture.h"

namespace {

using transtest::kCentre;
using transtest::Kind;
using transtest::TracedScene;
using transtest::TransitionFixture;

class AwkwardTransitions : public TransitionFixture, public ::testing::WithParamInterface<Kind> {
protected:
    CCTransitionScene* make(ccTime duration, CCScene* in) {
        CCTransitionScene* t = GetParam().make(duration, in);
        EXPECT_NE(t, nullptr);
        return t;
    }

    // Refreshes until `scene` runs, then a second more: a recipe left
    // running would show by then.
    void settleOn(CCScene* scene) {
        ASSERT_GT(framesUntilRunning(scene, 150), 0) << "never handed over";
        refresh(60);
        EXPECT_EQ(director->runningScene(), scene);
    }
};

TEST_P(AwkwardTransitions, AskedFromTheOutgoingScenesExitItHandsOverAndLeavesThatSceneAlone) {
    TracedScene* a = traced("a");
    TracedScene* b = traced("b");
    TracedScene* c = traced("c");
    start(a);
    bool asked = false;
    a->whileExiting = [&] {
        if (asked) return;
        asked = true;
        director->replaceScene(make(0.25f, c));
    };
    director->replaceScene(b);
    settleOn(c);
    EXPECT_EQ(a->exits, 1);
    EXPECT_EQ(a->cleanups, 1);
    EXPECT_EQ(b->enters, 0);
    EXPECT_EQ(c->enters, 1);
    EXPECT_EQ(c->didFinish, 1);
    EXPECT_EQ(c->exits, 0);
    expectWhole(c, GetParam().inAnchor);
    EXPECT_TRUE(dispatching());
}

TEST_P(AwkwardTransitions, PoppedMidwayTheSceneBelowRunsOnWhole) {
    TracedScene* a = traced("a");
    TracedScene* b = traced("b");
    start(a);
    director->pushScene(make(0.5f, b));
    refresh(20);
    director->popScene();
    refresh(1);
    EXPECT_EQ(director->runningScene(), a);
    EXPECT_TRUE(dispatching());
    expectWhole(a, kCentre);
    EXPECT_EQ(a->numberOfRunningActions(), 0u);
    refresh(60);
    EXPECT_EQ(director->runningScene(), a);
    EXPECT_EQ(director->sceneStackCount(), 1u);
    // It never left the screen.
    EXPECT_EQ(a->enters, 1);
    EXPECT_EQ(a->exits, 0);
    EXPECT_EQ(a->cleanups, 0);
    expectWhole(a, kCentre);
    EXPECT_EQ(b->enters, 1);
    EXPECT_EQ(b->exits, 1);
    EXPECT_EQ(b->cleanups, 1);
    EXPECT_TRUE(dispatching());
}

TEST_P(AwkwardTransitions, ReplacedMidwayByItsIncomingSceneThatSceneRunsOnWhole) {
    TracedScene* a = traced("a");
    TracedScene* b = traced("b");
    start(a);
    director->replaceScene(make(0.5f, b));
    refresh(20);
    director->replaceScene(b);
    refresh(1);
    EXPECT_EQ(director->runningScene(), b);
    // Whole at once, the recipe stopped: not only once it would have ended.
    expectWhole(b, kCentre);
    EXPECT_EQ(b->numberOfRunningActions(), 0u);
    refresh(60);
    EXPECT_EQ(director->runningScene(), b);
    EXPECT_EQ(b->enters, 1);
    EXPECT_EQ(b->didFinish, 1);
    EXPECT_EQ(b->exits, 0);
    expectWhole(b, kCentre);  // the recipe's anchor is undone with the rest
    EXPECT_EQ(a->exits, 1);
    EXPECT_EQ(a->cleanups, 1);
    EXPECT_TRUE(dispatching());
}

TEST_P(AwkwardTransitions, ReplacedMidwayByItsOutgoingSceneThatSceneRunsOnWholeAndUncleaned) {
    TracedScene* a = traced("a");
    TracedScene* b = traced("b");
    start(a);
    director->replaceScene(make(0.5f, b));
    refresh(20);
    director->replaceScene(a);
    refresh(1);
    expectWhole(a, kCentre);
    EXPECT_EQ(a->numberOfRunningActions(), 0u);
    refresh(60);
    EXPECT_EQ(director->runningScene(), a);
    EXPECT_EQ(a->enters, 1);
    EXPECT_EQ(a->exits, 0);
    EXPECT_EQ(a->cleanups, 0);
    expectWhole(a, kCentre);
    EXPECT_EQ(b->exits, 1);
    EXPECT_EQ(b->cleanups, 1);
    EXPECT_TRUE(dispatching());
}

TEST_P(AwkwardTransitions, PushedOverMidwayAndPoppedItRunsItsRecipeAfreshAndHandsOver) {
    TracedScene* a = traced("a");
    TracedScene* b = traced("b");
    TracedScene* x = traced("x");
    start(a);
    director->pushScene(make(0.5f, b));
    refresh(10);
    director->pushScene(x);
    refresh(5);
    EXPECT_EQ(director->runningScene(), x);
    EXPECT_TRUE(dispatching());
    director->popScene();
    settleOn(b);
    expectWhole(b, GetParam().inAnchor);
    // Each left the screen under x and came back.
    EXPECT_EQ(b->enters, 2);
    EXPECT_EQ(b->exits, 1);
    EXPECT_EQ(b->didFinish, 1);
    EXPECT_EQ(a->enters, 2);
    EXPECT_EQ(a->exits, 2);
    EXPECT_EQ(x->cleanups, 1);
    EXPECT_TRUE(dispatching());

    // The transition was pushed: the scene under it stays uncleaned on the
    // stack and comes back whole.
    EXPECT_EQ(a->cleanups, 0);
    ASSERT_EQ(director->sceneStackCount(), 2u);
    director->popScene();
    refresh(30);
    EXPECT_EQ(director->runningScene(), a);
    EXPECT_EQ(a->enters, 3);
    expectWhole(a, kCentre);
}

TEST_P(AwkwardTransitions, SecondTransitionToTheSceneTheFirstBringsInTakesOver) {
    TracedScene* a = traced("a");
    TracedScene* b = traced("b");
    start(a);
    director->replaceScene(make(1.0f, b));
    refresh(20);
    director->replaceScene(make(0.5f, b));
    refresh(1);
    // One recipe runs on it, and it is drawn once a frame.
    b->logVisits = true;
    for (int i = 0; i < 25; ++i) {
        log.clear();
        refresh(1);
        EXPECT_LE(std::count(log.begin(), log.end(), "b.visit"), 1) << "frame " << i;
    }
    b->logVisits = false;
    settleOn(b);
    EXPECT_EQ(b->enters, 1);
    EXPECT_EQ(b->didFinish, 1);
    EXPECT_EQ(b->exits, 0);
    expectWhole(b, GetParam().inAnchor);
    EXPECT_EQ(a->exits, 1);
    EXPECT_EQ(a->cleanups, 1);
    EXPECT_TRUE(dispatching());
}

TEST_P(AwkwardTransitions, SecondTransitionBackToTheSceneTheFirstTakesOutTakesOver) {
    TracedScene* a = traced("a");
    TracedScene* b = traced("b");
    start(a);
    director->replaceScene(make(1.0f, b));
    refresh(20);
    director->replaceScene(make(0.5f, a));
    refresh(1);
    // Only the second recipe moves it: the first one's was stopped, and it is
    // drawn once a frame, not by each transition.
    a->logVisits = true;
    for (int i = 0; i < 25; ++i) {
        log.clear();
        refresh(1);
        EXPECT_LE(std::count(log.begin(), log.end(), "a.visit"), 1) << "frame " << i;
        EXPECT_LE(a->numberOfRunningActions(), 1u) << "frame " << i;
    }
    a->logVisits = false;
    settleOn(a);
    // a never left the screen.
    EXPECT_EQ(a->enters, 1);
    EXPECT_EQ(a->didFinish, 1);
    EXPECT_EQ(a->exits, 0);
    EXPECT_EQ(a->cleanups, 0);
    expectWhole(a, GetParam().inAnchor);
    EXPECT_EQ(b->enters, 1);
    EXPECT_EQ(b->exits, 1);
    EXPECT_EQ(b->cleanups, 1);
    EXPECT_TRUE(dispatching());
}

// Scenes with an anchor of their own, cut short every way: the scene that
// runs on comes back whole with that anchor, not the one a recipe turned or
// scaled it about, at once and after the recipe would have ended.
TEST_P(AwkwardTransitions, ASceneCutShortGetsItsOwnAnchorBack) {
    const CGPoint own = {0.25f, 0.75f};
    enum class Cut { Popped, ReplacedByItsIncomingScene, ReplacedByItsOutgoingScene };
    const struct {
        const char* what;
        Cut cut;
    } cases[] = {{"popped midway", Cut::Popped},
                 {"replaced midway by its incoming scene", Cut::ReplacedByItsIncomingScene},
                 {"replaced midway by its outgoing scene", Cut::ReplacedByItsOutgoingScene}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TracedScene* a = traced("a");
        TracedScene* b = traced("b");
        a->setAnchorPoint(own);
        b->setAnchorPoint(own);
        if (director->runningScene()) {
            director->replaceScene(a);
            refresh(1);
        } else {
            start(a);
        }
        CCTransitionScene* t = make(0.5f, b);
        if (c.cut == Cut::Popped) director->pushScene(t);
        else director->replaceScene(t);
        refresh(20);
        TracedScene* runsOn = c.cut == Cut::ReplacedByItsIncomingScene ? b : a;
        if (c.cut == Cut::Popped) director->popScene();
        else director->replaceScene(runsOn);
        refresh(1);
        ASSERT_EQ(director->runningScene(), runsOn);
        expectWhole(runsOn, own);
        refresh(60);
        EXPECT_EQ(director->runningScene(), runsOn);
        expectWhole(runsOn, own);
        EXPECT_TRUE(dispatching());
    }
}

INSTANTIATE_TEST_SUITE_P(Every, AwkwardTransitions, ::testing::ValuesIn(transtest::allKinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
