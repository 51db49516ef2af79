// An end asked while a transition enters its incoming scene, from a node of
// that scene's entry, for every kind of transition: when the end returns
// nothing of the ended run runs or is registered, a new run asked right after
// it is the only one that hears touches, and all of the ended run is freed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/actions/CCActionManager.h"
#include "transition_fixture.h"

namespace {

using transtest::Kind;
using transtest::Screen;
using transtest::ScreenFixture;
using transtest::TouchCounter;

// Runs its hook from its entry, once it has entered itself.
class EnteringNode : public CCNode {
public:
    std::function<void()> hook;
    void onEnter() override {
        CCNode::onEnter();
        if (auto f = std::exchange(hook, nullptr)) f();
    }
};

class EndWhileEntering : public ScreenFixture, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        CCTouchDispatcher::sharedDispatcher()->removeAllDelegates();
    }

    void run(bool restart) {
        bool aFreed = false, bFreed = false;
        Ref<Screen> c = screen("c");  // outlives the drain below
        Ref<TouchCounter> before, after;
        {
            NSAutoreleasePool inner;
            Screen* a = screen("a");
            a->freed = &aFreed;
            start(a);
            // b: its own layer, then the node that ends the run, then a
            // layer that would enter after the end.
            Screen* b = screen("b");
            b->freed = &bFreed;
            before = b->layer;
            EnteringNode* ender = CCNode::node<EnteringNode>();
            b->addChild(ender);
            after = CCLayer::node<TouchCounter>();
            after->setIsTouchEnabled(true);
            b->addChild(after);

            CCTransitionScene* t = GetParam().make(0.2f, b);
            ASSERT_NE(t, nullptr);
            bool ended = false;
            ender->hook = [&] {
                director->end();
                ended = true;
                // Nothing of the ended run runs or is registered.
                EXPECT_FALSE(t->isRunning());
                EXPECT_FALSE(a->isRunning());
                EXPECT_FALSE(b->isRunning());
                EXPECT_FALSE(before->isRunning());
                EXPECT_FALSE(ender->isRunning());
                EXPECT_EQ(handlers(), 0u);
                if (!restart) return;
                director->setOpenGLView(view);
                director->runWithScene(c);
            };
            director->replaceScene(t);
            refresh(1);
            ASSERT_TRUE(ended);
            // The rest of the entry did not bring the ended run back.
            EXPECT_FALSE(t->isRunning());
            EXPECT_FALSE(b->isRunning());
            EXPECT_FALSE(after->isRunning());
            EXPECT_EQ(b->exits, 1);
            EXPECT_EQ(b->cleanups, 1);
            EXPECT_EQ(b->didFinish, 0);
            EXPECT_EQ(a->exits, 1);
            EXPECT_EQ(a->cleanups, 1);
            // Given back as they were, though the recipe never started.
            EXPECT_EQ(a->anchorPoint(), transtest::kCentre);
            EXPECT_EQ(b->anchorPoint(), transtest::kCentre);
            EXPECT_EQ(CCActionManager::sharedManager()->numberOfRunningActionsInTarget(b), 0u);
            EXPECT_EQ(CCActionManager::sharedManager()->numberOfRunningActionsInTarget(t), 0u);
        }
        refresh(30);
        pool.drain();
        EXPECT_TRUE(aFreed);
        EXPECT_TRUE(bFreed);
        EXPECT_FALSE(after->isRunning());
        EXPECT_TRUE(dispatching());
        if (!restart) {
            EXPECT_EQ(director->runningScene(), nullptr);
            EXPECT_EQ(handlers(), 0u);
            EXPECT_EQ(c->enters, 0);
            return;
        }
        // The new run alone hears touches.
        EXPECT_EQ(director->runningScene(), c.get());
        EXPECT_EQ(c->enters, 1);
        EXPECT_EQ(c->didFinish, 1);
        EXPECT_EQ(handlers(), 1u);
        touch();
        EXPECT_EQ(c->layer->touches, 1);
        EXPECT_EQ(before->touches, 0);
        EXPECT_EQ(after->touches, 0);
    }
};

TEST_P(EndWhileEntering, EndAloneLeavesNothingRunningAndFreesTheRun) { run(false); }

TEST_P(EndWhileEntering, NewRunAskedAfterTheEndIsTheOnlyOneThatRuns) { run(true); }

INSTANTIATE_TEST_SUITE_P(Every, EndWhileEntering, ::testing::ValuesIn(transtest::allKinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
