// A node whose own onEnter takes it off stage (ends the run, or removes it)
// before it calls its base onEnter: in a scene the director switches to, added
// to the running scene, as the scene itself, and in the incoming scene of every
// kind of transition. The base entry then neither runs it, nor resumes its
// timer, nor registers it for touches: the next run alone hears them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "transition_fixture.h"

namespace {

using transtest::HookedLayer;
using transtest::Kind;
using transtest::Screen;
using transtest::ScreenFixture;
using transtest::TouchCounter;

// A screen whose onEnter runs its hook before its base.
class EarlyScreen : public Screen {
public:
    std::function<void()> beforeBase;
    void onEnter() override {
        if (auto f = std::exchange(beforeBase, nullptr)) f();
        Screen::onEnter();
    }

protected:
    ~EarlyScreen() override = default;
};

enum class Ask { End, EndThenNewRun, RemoveItself };

const struct {
    const char* what;
    Ask ask;
} kAsks[] = {{"an end", Ask::End}, {"an end, then a new run", Ask::EndThenNewRun}, {"its removal", Ask::RemoveItself}};

class OffStageEntry : public ScreenFixture {
protected:
    std::function<void()> asking(CCNode* node, Ask ask, Screen* newRun) {
        return [this, node, ask, newRun] {
            if (ask == Ask::RemoveItself) {
                node->removeFromParentAndCleanup(true);
                return;
            }
            director->end();
            if (ask != Ask::EndThenNewRun) return;
            director->setOpenGLView(view);
            director->runWithScene(newRun);
        };
    }

    // The node that left stays off stage; the run that follows (the same one
    // after a removal) alone hears touches.
    void expectOffStage(CCNode* node, const int* ticks, TouchCounter* counter, Ask ask, Screen* runs) {
        refresh(30);
        EXPECT_FALSE(node->isRunning());
        EXPECT_EQ(*ticks, 0);
        if (ask == Ask::End) {
            EXPECT_EQ(director->runningScene(), nullptr);
            EXPECT_EQ(handlers(), 0u);
            return;
        }
        ASSERT_EQ(director->runningScene(), runs);
        EXPECT_EQ(handlers(), 1u);
        ASSERT_TRUE(dispatching());
        touch();
        touch();
        EXPECT_EQ(runs->layer->touches, 2);
        EXPECT_EQ(counter->touches, 0);
    }

    void next() {
        endRun();
        CCTouchDispatcher::sharedDispatcher()->removeAllDelegates();
    }
};

TEST_F(OffStageEntry, ALayerOrASceneStaysOffStage) {
    enum class Where { InTheNextScene, AddedToTheRunningScene, TheSceneItself };
    const struct {
        const char* what;
        Where where;
    } places[] = {{"a layer of the scene switched to", Where::InTheNextScene},
                  {"a layer added to the running scene", Where::AddedToTheRunningScene},
                  {"the scene switched to", Where::TheSceneItself}};
    CCTouchDispatcher::sharedDispatcher()->removeAllDelegates();
    for (const auto& p : places)
        for (const auto& c : kAsks) {
            if (p.where == Where::TheSceneItself && c.ask == Ask::RemoveItself) continue;
            SCOPED_TRACE(std::string(p.what) + ", " + c.what);
            Screen* a = screen("a");
            Screen* fresh = screen("fresh");
            start(a);
            if (p.where == Where::TheSceneItself) {
                EarlyScreen* b = CCScene::node<EarlyScreen>();
                b->beforeBase = asking(b, c.ask, fresh);
                director->replaceScene(b);
                refresh(1);
                EXPECT_FALSE(b->layer->isRunning());
                EXPECT_EQ(b->didFinish, 0);
                expectOffStage(b, &b->ticks, b->layer, c.ask, fresh);
                next();
                continue;
            }
            HookedLayer* layer = CCLayer::node<HookedLayer>();
            Screen* b = screen("b");
            Screen* runs = c.ask == Ask::EndThenNewRun ? fresh : b;
            layer->beforeBase = asking(layer, c.ask, fresh);
            if (p.where == Where::InTheNextScene) {
                b->addChild(layer);
                director->replaceScene(b);
            } else {
                director->replaceScene(b);
                refresh(1);
                b->addChild(layer);
            }
            refresh(1);
            expectOffStage(layer, &layer->ticks, layer, c.ask, runs);
            next();
        }
}

class OffStageEntryThroughATransition : public OffStageEntry, public ::testing::WithParamInterface<Kind> {};

TEST_P(OffStageEntryThroughATransition, ALayerOfTheIncomingSceneStaysOffStage) {
    CCTouchDispatcher::sharedDispatcher()->removeAllDelegates();
    for (const auto& c : kAsks) {
        SCOPED_TRACE(c.what);
        Screen* a = screen("a");
        Screen* b = screen("b");
        Screen* fresh = screen("fresh");
        start(a);
        HookedLayer* layer = CCLayer::node<HookedLayer>();
        b->addChild(layer);
        layer->beforeBase = asking(layer, c.ask, fresh);
        director->replaceScene(GetParam().make(0.2f, b));
        Screen* runs = c.ask == Ask::EndThenNewRun ? fresh : b;
        if (c.ask != Ask::End) {
            ASSERT_GT(framesUntilRunning(runs, 120), 0) << "never ran the next scene";
        }
        expectOffStage(layer, &layer->ticks, layer, c.ask, runs);
        EXPECT_FALSE(a->isRunning());
        EXPECT_EQ(a->layer->touches, 0);
        next();
    }
}

// The incoming scene's own onEnter ends the run before its base entry: the
// scene, left once and cleaned up, stays off stage with all of its layers.
TEST_P(OffStageEntryThroughATransition, TheIncomingSceneStaysOffStage) {
    CCTouchDispatcher::sharedDispatcher()->removeAllDelegates();
    for (Ask ask : {Ask::End, Ask::EndThenNewRun}) {
        SCOPED_TRACE(ask == Ask::End ? "an end" : "an end, then a new run");
        Screen* a = screen("a");
        Screen* fresh = screen("fresh");
        start(a);
        EarlyScreen* b = CCScene::node<EarlyScreen>();
        b->beforeBase = asking(b, ask, fresh);
        director->replaceScene(GetParam().make(0.2f, b));
        refresh(1);
        EXPECT_FALSE(b->layer->isRunning());
        EXPECT_EQ(b->didFinish, 0);
        EXPECT_EQ(b->cleanups, 1);
        EXPECT_EQ(a->exits, 1);
        EXPECT_EQ(a->cleanups, 1);
        expectOffStage(b, &b->ticks, b->layer, ask, fresh);
        next();
    }
}

INSTANTIATE_TEST_SUITE_P(Every, OffStageEntryThroughATransition, ::testing::ValuesIn(transtest::allKinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
