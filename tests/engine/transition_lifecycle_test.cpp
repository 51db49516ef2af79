// The transition lifecycle through the real director: who enters, exits and
// is cleaned up when, touch dispatch around it, and how every kind of
// transition leaves the incoming scene once it has handed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/core/CCLayer.h"
#include "engine/support/CGPointExtension.h"
#include "transition_fixture.h"

namespace {

using transtest::Kind;
using transtest::Log;
using transtest::TracedScene;
using transtest::TransitionFixture;

// Each test runs once for every entry of transtest::actionKinds(); the Kind gives the factory,
// whether the incoming scene draws above the outgoing one, and the anchor the incoming scene
// should keep after the hand-over.
class TransitionKinds : public TransitionFixture, public ::testing::WithParamInterface<Kind> {
protected:
    // Reset as finish leaves it, with the recipe's anchor.
    void expectReset(CCScene* in) {
        EXPECT_TRUE(in->visible());
        EXPECT_EQ(in->position().x, 0);
        EXPECT_EQ(in->position().y, 0);
        EXPECT_EQ(in->scaleX(), 1.0f);
        EXPECT_EQ(in->scaleY(), 1.0f);
        EXPECT_EQ(in->rotation(), 0);
        // The camera is checked too, because the flip recipes move a scene's camera eye while they
        // run.
        EXPECT_FALSE(in->camera()->dirty());
        // Anchors get a tolerance, since a recipe may leave a fractional anchor, such as the
        // thirds used by the shrink-grow.
        EXPECT_NEAR(in->anchorPoint().x, GetParam().inAnchor.x, 1e-6);
        EXPECT_NEAR(in->anchorPoint().y, GetParam().inAnchor.y, 1e-6);
    }
};

TEST_P(TransitionKinds, ReplacesTheRunningSceneAndLeavesTheIncomingOneReset) {
    const Kind& k = GetParam();
    TracedScene* out = traced("out");
    TracedScene* in = traced("in");
    start(out);
    CCTransitionScene* t = k.make(1.0f, in);
    ASSERT_NE(t, nullptr);
    // The flag must match the kind, because it decides the draw order that
    // DrawsTheScenesInItsOrder checks.
    EXPECT_EQ(t->isInSceneOnTop(), k.inSceneOnTop);
    EXPECT_EQ(t->outScene(), out);
    director->replaceScene(t);
    // One frame lets the director take the replace and enter the transition.
    refresh(1);
    EXPECT_EQ(director->runningScene(), t);
    EXPECT_EQ(log, (Log{"in.onEnter"}));  // the outgoing scene keeps running

    // One second of frames and the hand-over, not earlier.
    int frames = framesUntilRunning(in, 90);
    // The bounds assume about 60 frames to a second. They allow for the frame the replace takes
    // and the frames the scheduled hand-over needs.
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 64);
    // The outgoing scene exits only at the hand-over, after the incoming scene entered, and it is
    // cleaned up because it was replaced rather than pushed.
    EXPECT_EQ(log, (Log{"in.onEnter", "out.onExit", "in.didFinish", "out.cleanup"}));
    expectReset(in);
    // Even a recipe that hides the outgoing scene must leave it visible.
    EXPECT_TRUE(out->visible());
    EXPECT_TRUE(dispatching());
    // Only the incoming scene is left on the stack, so the transition did not stay behind as an
    // extra entry.
    EXPECT_EQ(director->sceneStackCount(), 1u);

    // Nothing more happens to either scene afterwards.
    refresh(5);
    EXPECT_EQ(in->enters, 1);
    EXPECT_EQ(in->didFinish, 1);
    EXPECT_EQ(out->exits, 1);
}

TEST_P(TransitionKinds, DrawsTheScenesInItsOrder) {
    TracedScene* out = traced("out");
    TracedScene* in = traced("in");
    start(out);
    director->replaceScene(GetParam().make(1.0f, in));
    refresh(1);
    out->logVisits = in->logVisits = true;
    // Every recipe shows the incoming scene by the last quarter.
    refresh(50);
    log.clear();
    // Both scenes are forced visible so that each one logs a visit, whichever scene the recipe is
    // hiding at this point.
    in->setVisible(true);
    out->setVisible(true);
    refresh(1);
    // The scene on top is visited last. For example, when inSceneOnTop is true the log reads
    // out.visit then in.visit.
    Log expected = GetParam().inSceneOnTop ? Log{"out.visit", "in.visit"} : Log{"in.visit", "out.visit"};
    EXPECT_EQ(log, expected);
}

TEST_P(TransitionKinds, WithoutARunningSceneOnlyTheIncomingSceneIsAnimatedAndItStillHandsOver) {
    TracedScene* in = traced("in");
    CCTransitionScene* t = GetParam().make(0.5f, in);
    ASSERT_NE(t, nullptr);
    // With no running scene there is no outgoing scene to animate.
    EXPECT_EQ(t->outScene(), nullptr);
    director->runWithScene(t);
    // Half a second takes about 30 frames, so a limit of 60 leaves plenty of room.
    EXPECT_GT(framesUntilRunning(in, 60), 0);
    expectReset(in);
    EXPECT_EQ(in->enters, 1);
    EXPECT_EQ(in->didFinish, 1);
    EXPECT_TRUE(dispatching());
}

TEST_P(TransitionKinds, ZeroDurationStillRunsTheWholeRecipe) {
    TracedScene* out = traced("out");
    TracedScene* in = traced("in");
    start(out);
    director->replaceScene(GetParam().make(0, in));
    // A zero duration still steps the recipe's actions over frames. The hand-over therefore comes
    // after the first frame but within eight.
    int frames = framesUntilRunning(in, 20);
    EXPECT_GT(frames, 1);
    EXPECT_LE(frames, 8);
    expectReset(in);
}

TEST_P(TransitionKinds, ReplacingARunningTransitionMidwayStillHandsOverAndEndsTheFirst) {
    // A transition put in while another is running: the second must run and
    // hand over, and the first one's scenes must leave with it.
    bool firstInFreed = false;
    TracedScene* out = traced("out");
    TracedScene* in2 = traced("in2");
    start(out);
    {
        // Objects autoreleased inside this block are released when it closes. After that only
        // their owners keep in1 and the fade alive, which lets firstInFreed show that nothing is
        // left holding in1.
        NSAutoreleasePool inner;
        TracedScene* in1 = traced("in1");
        in1->freed = &firstInFreed;
        begin(CCTransitionFade::transitionWithDuration(1.0f, in1));
        // Twenty frames put the one-second fade about a third of the way through when it is
        // replaced.
        refresh(20);
        CCTransitionScene* second = GetParam().make(0.5f, in2);
        ASSERT_NE(second, nullptr);
        director->replaceScene(second);
        refresh(1);
        EXPECT_EQ(director->runningScene(), second);
        EXPECT_EQ(in2->enters, 1);
    }
    // Touch dispatch must stay off on every frame until in2 takes over.
    for (int i = 0; i < 120 && director->runningScene() != in2; ++i) {
        EXPECT_FALSE(dispatching()) << "frame " << i;
        refresh(1);
    }
    ASSERT_EQ(director->runningScene(), in2);
    EXPECT_TRUE(dispatching());
    EXPECT_EQ(out->exits, 1);
    EXPECT_EQ(out->cleanups, 1);
    // in1 may be gone by now: counted from the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), "in1.onExit"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "in1.cleanup"), 1);
    EXPECT_EQ(in2->enters, 1);
    EXPECT_EQ(in2->didFinish, 1);
    EXPECT_EQ(in2->exits, 0);

    // The first fade's cut-short recipe changes nothing later and holds nothing.
    refresh(90);
    EXPECT_EQ(director->runningScene(), in2);
    EXPECT_TRUE(dispatching());
    EXPECT_EQ(in2->enters, 1);
    // in1 was freed, so neither the cut-short fade nor anything it scheduled still holds it.
    EXPECT_TRUE(firstInFreed);
}

// Each instantiation is named after its kind, so a failure names the recipe.
INSTANTIATE_TEST_SUITE_P(All, TransitionKinds, ::testing::ValuesIn(transtest::actionKinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

TEST_F(TransitionFixture, TouchDispatchIsOffFromTheMakingOfATransitionUntilItHandsOver) {
    TracedScene* in = traced("in");
    start(traced("out"));
    ASSERT_TRUE(dispatching());

    // Made and never run: off, and it stays off.
    CCTransitionFade::transitionWithDuration(0.5f, traced("unused"));
    EXPECT_FALSE(dispatching());
    refresh(3);
    EXPECT_FALSE(dispatching());

    director->replaceScene(CCTransitionFade::transitionWithDuration(0.5f, in));
    // Dispatch stays off from the replace until the fade hands over to in, checked frame by frame.
    for (int i = 0; i < 60 && director->runningScene() != in; ++i) {
        EXPECT_FALSE(dispatching()) << "frame " << i;
        refresh(1);
    }
    ASSERT_EQ(director->runningScene(), in);
    EXPECT_TRUE(dispatching());
}

TEST_F(TransitionFixture, PushedTransitionLeavesTheOutgoingSceneUncleanedOnTheStack) {
    TracedScene* out = traced("out");
    TracedScene* in = traced("in");
    start(out);
    director->pushScene(CCTransitionFade::transitionWithDuration(0.6f, in));
    ASSERT_GT(framesUntilRunning(in, 60), 0);
    // There is no out.cleanup, because a push keeps the outgoing scene under the new one on the
    // stack.
    EXPECT_EQ(log, (Log{"in.onEnter", "out.onExit", "in.didFinish"}));
    EXPECT_EQ(director->sceneStackCount(), 2u);

    log.clear();
    director->popScene();
    refresh(1);
    EXPECT_EQ(director->runningScene(), out);
    // The pop exits and cleans up in, and out enters again and gets a second didFinish.
    EXPECT_EQ(log, (Log{"in.onExit", "in.cleanup", "out.onEnter", "out.didFinish"}));
}

TEST_F(TransitionFixture, SceneSwitchedInWhileATransitionRunsIsEnteredAndTouchesComeBack) {
    // What a tournament's end does: a plain replace in the middle of a fade.
    bool transitionFreed = false, inFreed = false;
    TracedScene* out = traced("out");
    TracedScene* other = traced("other");
    start(out);
    {
        NSAutoreleasePool inner;
        TracedScene* in = traced("in");
        in->freed = &inFreed;
        // This subclass only records its destruction, which shows that the cut-short fade is
        // released.
        struct TracedFade : CCTransitionFade {
            bool* freed = nullptr;
            ~TracedFade() override { *freed = true; }
        };
        TracedFade* fade = CCTransitionFade::transitionWithDuration<TracedFade>(1.0f, in);
        fade->freed = &transitionFreed;
        director->replaceScene(fade);
        refresh(20);
    }
    log.clear();
    director->replaceScene(other);
    refresh(1);
    EXPECT_EQ(director->runningScene(), other);
    // Both scenes of the interrupted fade exit, then both are cleaned up, before the plain scene
    // enters.
    EXPECT_EQ(log, (Log{"out.onExit", "in.onExit", "out.cleanup", "in.cleanup", "other.onEnter", "other.didFinish"}));
    EXPECT_TRUE(dispatching());

    // The cut-short recipe ends nothing later and holds nothing.
    refresh(90);
    EXPECT_EQ(director->runningScene(), other);
    EXPECT_EQ(other->enters, 1);
    EXPECT_EQ(other->exits, 0);
    EXPECT_TRUE(transitionFreed);
    EXPECT_TRUE(inFreed);
}

TEST_F(TransitionFixture, RefusesNoSceneAndTheRunningSceneAsIncoming) {
    TracedScene* out = traced("out");
    start(out);
    // A null incoming scene, or the running scene used as the incoming one, makes the factory
    // return null.
    EXPECT_EQ(CCTransitionFade::transitionWithDuration(0.5f, nullptr), nullptr);
    EXPECT_EQ(CCTransitionMoveInL::transitionWithDuration(0.5f, out), nullptr);
    // Unlike a transition that is made, a refused one leaves touch dispatch on.
    EXPECT_TRUE(dispatching());
}

TEST_F(TransitionFixture, OrientedAndColouredFactoriesKeepTheirArguments) {
    start(traced("out"));
    CCTransitionFlipY* flip = CCTransitionFlipY::transitionWithDuration(0.5f, traced("a"), kCCTransitionDownNearer);
    ASSERT_NE(flip, nullptr);
    EXPECT_EQ(flip->orientation(), kCCTransitionDownNearer);
    EXPECT_EQ(flip->duration(), 0.5f);

    CCTransitionFade* white = CCTransitionFade::transitionWithDuration(0.5f, traced("b"), ccc3(255, 255, 255));
    // The fade colour keeps zero alpha. White is given here, and the factory without a colour
    // gives black.
    EXPECT_EQ(white->color(), ccc4(255, 255, 255, 0));
    CCTransitionFade* black = CCTransitionFade::transitionWithDuration(0.5f, traced("c"));
    EXPECT_EQ(black->color(), ccc4(0, 0, 0, 0));
}

}  // namespace
