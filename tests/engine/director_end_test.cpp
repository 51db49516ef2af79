// An end asked for from wherever a game asks for it (a scheduled callback, a
// timer, an action's callback, a draw, a scene's exit) leaves the engine ended
// when it returns, and whatever is asked after it is the next run's and runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "director_fixture.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCActionManager.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/transitions/CCTransition.h"
#include "host/foundation/NSSet.h"
#include "host/uikit/UITouch.h"

namespace {

// Where the end is asked for.
enum class Where { BetweenFrames, Update, Timer, Action, Draw };

const char* name(Where w) {
    switch (w) {
        case Where::BetweenFrames: return "between frames";
        case Where::Update: return "scheduled update";
        case Where::Timer: return "timer";
        case Where::Action: return "action callback";
        case Where::Draw: return "draw";
    }
    return "";
}

constexpr Where kEverywhere[] = {Where::BetweenFrames, Where::Update, Where::Timer, Where::Action, Where::Draw};

// Runs its hook once from the place asked for.
class HookNode : public CCNode {
public:
    Where where = Where::Update;
    std::function<void()> hook;

    void arm(Where w, std::function<void()> f) {
        where = w;
        hook = std::move(f);
        switch (w) {
            case Where::Update: scheduleUpdate(); break;
            case Where::Timer: schedule(lq_selector(HookNode, fire), 0); break;
            case Where::Action:
                runAction(CCSequence::actions(CCDelayTime::actionWithDuration(0.01f),
                                              CCCallBlock::actionWithBlock([this] { run(); })));
                break;
            default: break;
        }
    }
    void update(ccTime) override { run(); }
    void fire(ccTime) { run(); }
    void visit() override {
        CCNode::visit();
        if (where == Where::Draw) run();
    }
    void run() {
        if (auto f = std::exchange(hook, nullptr)) f();
    }
};

// A touch layer of one colour that counts touches.
class Layer : public CCLayerColor {
public:
    CC_TOUCH_CALLBACKS(Layer)
    void ccTouchesBegan(NSSet*, UIEvent*) override { ++touches; }
    int touches = 0;
};

// Counts its callbacks; notes being freed.
class Scene : public CCScene {
public:
    int enters = 0, finishes = 0, exits = 0, cleanups = 0, visits = 0;
    bool* freed = nullptr;
    std::function<void()> onEnterHook, onExitHook;
    Layer* layer = nullptr;
    HookNode* hooks = nullptr;

    void onEnter() override {
        ++enters;
        CCScene::onEnter();
        if (auto f = std::exchange(onEnterHook, nullptr)) f();
    }
    void onEnterTransitionDidFinish() override {
        ++finishes;
        CCScene::onEnterTransitionDidFinish();
    }
    void onExit() override {
        ++exits;
        if (auto f = std::exchange(onExitHook, nullptr)) f();
        CCScene::onExit();
    }
    void cleanup() override {
        ++cleanups;
        CCScene::cleanup();
    }
    void visit() override {
        ++visits;
        CCScene::visit();
    }

protected:
    ~Scene() override {
        if (freed) *freed = true;
    }
};

// A scene with a touch layer of one colour and a hook node, as a game screen.
Scene* screen(_ccColor4B color = {0, 0, 0, 255}, bool* freed = nullptr) {
    Scene* s = CCScene::node<Scene>();
    s->freed = freed;
    s->layer = CCLayerColor::layerWithColor<Layer>(color);
    s->layer->setIsTouchEnabled(true);
    s->addChild(s->layer);
    s->hooks = CCNode::node<HookNode>();
    s->addChild(s->hooks);
    return s;
}

// Counts what the scheduler and the action manager give it.
class Mover : public CCNode {
public:
    int updates = 0, timerCalls = 0;
    void update(ccTime) override { ++updates; }
    void fire(ccTime) { ++timerCalls; }
};

class Ticker : public NSObject {
public:
    int ticks = 0;
    void update(ccTime) { ++ticks; }
    void fire(ccTime) { ++ticks; }
};

class DirectorEndTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        dispatcher = CCTouchDispatcher::sharedDispatcher();
        dispatcher->removeAllDelegates();
    }

    // A running with its first frame drawn.
    Scene* run(Scene* a) {
        director->setOpenGLView(view);
        director->runWithScene(a);
        refresh(1);
        return a;
    }

    // The hook asked for from where, in the next frame; between frames at
    // once. Then is asked for after the hook is set up.
    void askFrom(Scene* a, Where where, std::function<void()> f, const std::function<void()>& then = nullptr) {
        bool asked = false;
        auto ask = [&asked, f = std::move(f)] {
            asked = true;
            f();
        };
        if (where != Where::BetweenFrames) a->hooks->arm(where, ask);
        if (then) then();
        if (where == Where::BetweenFrames) ask();
        for (int i = 0; i < 5 && !asked; ++i) refresh(1);
        ASSERT_TRUE(asked);
    }

    // A view made and set up as a restart does.
    Ref<EAGLView> newView(CGSize size) {
        Ref<EAGLView> v = EAGLView::viewWithFrame(CGRectMake(0, 0, size.width, size.height), kEAGLColorFormatRGBA8);
        director->setOpenGLView(v);
        v->layoutSubviews();
        return v;
    }

    void touchNow() {
        UITouch* t = UITouch::lqMake();
        t->autorelease();
        dispatcher->touchesBegan(NSSet::setWithObject(t), nullptr);
    }

    CADisplayLink* frameSource() { return dynamic_cast<CCDirectorDisplayLink*>(director)->displayLink(); }

    CCTouchDispatcher* dispatcher = nullptr;
};

TEST_F(DirectorEndTest, EndLeavesTheEngineEndedWhenItReturnsWhereverItIsAsked) {
    for (Where where : kEverywhere) {
        SCOPED_TRACE(name(where));
        bool aFreed = false;
        Scene* a = run(screen({0, 0, 0, 255}, &aFreed));
        Layer* layer = a->layer;
        layer->retain();
        Ref<CCScheduler> oldScheduler = CCScheduler::sharedScheduler();
        Ref<CCActionManager> oldManager = CCActionManager::sharedManager();
        // Outside the scene, registered after the hook: walked after it.
        Ref<Ticker> loose = Ref<Ticker>::adopt(new Ticker());
        CCNode* looseNode = CCNode::node();
        auto registerLoose = [&] {
            oldScheduler->scheduleUpdateForTarget(loose.get(), 1, false);
            oldScheduler->scheduleSelector(lq_selector(Ticker, fire), loose.get(), 0, false);
            oldManager->addAction(CCMoveBy::actionWithDuration(1, CGPointMake(60, 0)), looseNode, false);
        };

        int visitsAtEnd = -1, looseTicksAtEnd = -1;
        CGPoint looseAtEnd = CGPointZero;
        askFrom(
            a, where,
            [&] {
                director->end();
                EXPECT_EQ(director->runningScene(), nullptr);
                EXPECT_EQ(director->nextScene(), nullptr);
                EXPECT_EQ(director->sceneStackCount(), 0u);
                EXPECT_EQ(director->openGLView(), nullptr);
                EXPECT_EQ(frameSource(), nullptr);
                EXPECT_TRUE(dispatcher->standardHandlers().empty());
                EXPECT_TRUE(dispatcher->targetedHandlers().empty());
                EXPECT_NE(CCScheduler::sharedScheduler(), oldScheduler.get());
                EXPECT_NE(CCActionManager::sharedManager(), oldManager.get());
                EXPECT_EQ(a->exits, 1);
                EXPECT_EQ(a->cleanups, 1);
                EXPECT_FALSE(a->isRunning());
                visitsAtEnd = a->visits;
                looseTicksAtEnd = loose->ticks;
                looseAtEnd = looseNode->position();
            },
            registerLoose);
        // The rest of the frame ran nothing of the ended run.
        EXPECT_EQ(a->visits, visitsAtEnd);
        EXPECT_EQ(loose->ticks, looseTicksAtEnd);
        EXPECT_EQ(looseNode->position(), looseAtEnd);

        // A touch before any other frame reaches nobody.
        touchNow();
        EXPECT_EQ(layer->touches, 0);
        pool.drain();
        EXPECT_TRUE(aFreed);
        refresh(3);
        EXPECT_EQ(loose->ticks, looseTicksAtEnd);
        layer->release();
    }
}

TEST_F(DirectorEndTest, WhatIsAskedAfterAnEndIsTheNewRunsAndRuns) {
    for (Where where : kEverywhere) {
        SCOPED_TRACE(name(where));
        Scene* a = run(screen());
        Ref<Layer> oldLayer = a->layer;
        Ref<EAGLView> v2;
        Scene* b = nullptr;
        Mover* mover = nullptr;
        askFrom(a, where, [&] {
            director->end();
            // A restart as a game screen makes it: a view, then a scene whose
            // nodes schedule and run actions as they are built.
            v2 = newView(CGSizeMake(160, 240));
            b = screen({255, 0, 0, 255});
            mover = CCNode::node<Mover>();
            mover->scheduleUpdate();
            mover->schedule(lq_selector(Mover, fire), 0.1f);
            mover->runAction(CCMoveBy::actionWithDuration(0.25f, CGPointMake(100, 0)));
            b->addChild(mover);
            director->runWithScene(b);
        });
        refresh(30);
        ASSERT_TRUE(v2);
        EXPECT_EQ(director->openGLView(), v2.get());
        EXPECT_EQ(director->runningScene(), b);
        EXPECT_EQ(b->enters, 1);
        EXPECT_EQ(b->finishes, 1);
        EXPECT_EQ(b->exits, 0);
        EXPECT_GE(mover->updates, 28);
        EXPECT_GE(mover->timerCalls, 4);
        EXPECT_EQ(mover->position(), CGPointMake(100, 0));
        const uint8_t* p = v2->layerContents().at(80, 120);
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 0);
        EXPECT_NE(frameSource(), nullptr);

        // Touches reach the new run's layer, not the ended one's.
        touchNow();
        EXPECT_EQ(b->layer->touches, 1);
        EXPECT_EQ(oldLayer->touches, 0);
        EXPECT_EQ(a->exits, 1);
        director->end();
    }
}

TEST_F(DirectorEndTest, TransitionAskedAfterAnEndHasNoOutgoingScene) {
    for (Where where : kEverywhere) {
        SCOPED_TRACE(name(where));
        Scene* a = run(screen());
        Scene* b = screen();
        askFrom(a, where, [&] {
            director->end();
            director->setOpenGLView(view);
            director->runWithScene(CCTransitionFade::transitionWithDuration(0.2f, b));
        });
        EXPECT_NE(director->runningScene(), a);
        int visits = a->visits;
        refresh(30);
        EXPECT_EQ(director->runningScene(), b);
        EXPECT_EQ(b->enters, 1);
        EXPECT_EQ(b->finishes, 1);
        EXPECT_TRUE(dispatcher->dispatchEvents());
        EXPECT_EQ(a->exits, 1);
        EXPECT_EQ(a->visits, visits);
        director->end();
    }
}

// An end asked from the callbacks of a scene switch: the outgoing scene's
// exit or the incoming scene's entry.
TEST_F(DirectorEndTest, EndAskedDuringASceneSwitchEndsThatSwitchAndWhatFollowsRuns) {
    enum class Switch { Replace, Push };
    enum class From { OutgoingExit, IncomingEntry };
    for (Switch sw : {Switch::Replace, Switch::Push})
        for (From from : {From::OutgoingExit, From::IncomingEntry})
            for (bool restart : {false, true}) {
                SCOPED_TRACE(std::string(sw == Switch::Replace ? "replace" : "push") +
                             (from == From::OutgoingExit ? ", from the exit" : ", from the entry") +
                             (restart ? ", then a new run" : ", alone"));
                bool aFreed = false, bFreed = false;
                Ref<Scene> a = run(screen({0, 0, 0, 255}, &aFreed));
                Ref<Scene> b = screen({0, 0, 0, 255}, &bFreed);
                Ref<Scene> c = screen();
                auto endThere = [&] {
                    director->end();
                    if (!restart) return;
                    director->setOpenGLView(view);
                    director->runWithScene(c);
                };
                if (from == From::OutgoingExit) a->onExitHook = endThere;
                else b->onEnterHook = endThere;
                if (sw == Switch::Replace) director->replaceScene(b);
                else director->pushScene(b);
                refresh(1);

                // The end cleans up the scene running when it is asked; a
                // scene only pushed over leaves with the stack, as it would
                // between frames.
                EXPECT_EQ(a->exits, 1);
                EXPECT_EQ(a->cleanups, sw == Switch::Replace || from == From::OutgoingExit ? 1 : 0);
                EXPECT_FALSE(a->isRunning());
                if (from == From::OutgoingExit) {
                    EXPECT_EQ(b->enters, 0);
                } else {
                    EXPECT_EQ(b->enters, 1);
                    EXPECT_EQ(b->finishes, 0);
                    EXPECT_EQ(b->exits, 1);
                    EXPECT_EQ(b->cleanups, 1);
                    EXPECT_FALSE(b->isRunning());
                }
                refresh(3);
                if (restart) {
                    EXPECT_EQ(director->runningScene(), c.get());
                    EXPECT_EQ(director->sceneStackCount(), 1u);
                    EXPECT_EQ(c->enters, 1);
                    EXPECT_EQ(c->finishes, 1);
                    EXPECT_EQ(c->exits, 0);
                    int visits = c->visits;
                    refresh(2);
                    EXPECT_EQ(c->visits, visits + 2);  // one source
                } else {
                    EXPECT_EQ(director->runningScene(), nullptr);
                    EXPECT_EQ(director->sceneStackCount(), 0u);
                    EXPECT_EQ(c->enters, 0);
                }
                EXPECT_EQ(a->exits, 1);
                EXPECT_LE(b->exits, 1);
                // Nothing but the test holds the ended scenes.
                a = nullptr;
                b = nullptr;
                pool.drain();
                EXPECT_TRUE(aFreed);
                EXPECT_TRUE(bFreed);
                director->end();
            }
}

// A screen that ends the run from its own exit (a quit path shared by its
// button and its teardown) while an end is under way.
TEST_F(DirectorEndTest, EndAskedAgainFromTheEndedScenesExitEndsItOnce) {
    Ref<Scene> a = run(screen());
    a->onExitHook = [&] {
        EXPECT_EQ(director->runningScene(), nullptr);
        director->end();
    };
    director->end();
    EXPECT_EQ(a->exits, 1);
    EXPECT_EQ(a->cleanups, 1);
    EXPECT_EQ(director->sceneStackCount(), 0u);
    EXPECT_EQ(director->openGLView(), nullptr);
}

}  // namespace
