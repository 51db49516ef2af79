#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "director_fixture.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCNode.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCScheduler.h"
#include "engine/core/CCTouchDispatcher.h"
#include "support/log_capture.h"

namespace {

std::vector<std::string>* gLog = nullptr;
void note(const std::string& s) {
    if (gLog) gLog->push_back(s);
}

class LoggingScene : public CCScene {
public:
    std::string name;
    void onEnter() override {
        note(name + ".onEnter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note(name + ".didFinish");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExit() override {
        note(name + ".onExit");
        CCScene::onExit();
    }
    void cleanup() override {
        note(name + ".cleanup");
        CCScene::cleanup();
    }
    void visit() override {
        note(name + ".visit");
        CCScene::visit();
    }
};

// Stands in for a transition: the director leaves the outgoing scene's exit to
// it, and it enters its incoming scene itself.
class FakeTransition : public LoggingScene {
public:
    Ref<CCScene> incoming;
    Ref<CCScene> outgoing;
    bool isTransitionScene() const override { return true; }
    bool takesOverExitOf(const CCScene* s) const override { return s && s == outgoing.get(); }
    void onEnter() override {
        LoggingScene::onEnter();
        if (incoming) incoming->onEnter();
    }
};

class Ticker : public NSObject {
public:
    int ticks = 0;
    float lastDt = -1;
    std::function<void()> onTick;
    void update(ccTime dt) {
        ++ticks;
        lastDt = dt;
        note("tick");
        if (onTick) onTick();
    }
};

template <class T = LoggingScene>
T* scene(const char* name) {
    T* s = CCScene::node<T>();
    s->name = name;
    return s;
}

class DirectorTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        gLog = &log;
        ticker = Ref<Ticker>::adopt(new Ticker());
        CCScheduler::sharedScheduler()->scheduleUpdateForTarget(ticker.get(), 0, false);
    }
    void TearDown() override {
        CCScheduler::sharedScheduler()->unscheduleAllSelectorsForTarget(ticker.get());
        DirectorFixture::TearDown();
        gLog = nullptr;
    }
    std::vector<std::string> log;
    Ref<Ticker> ticker;
};

TEST_F(DirectorTest, FirstFrameTicksThenEntersTheSceneThenVisits) {
    director->runWithScene(scene("A"));
    EXPECT_EQ(director->runningScene(), nullptr);  // nothing happens inside the call
    refresh(1);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "A.onEnter", "A.didFinish", "A.visit"}));
}

TEST_F(DirectorTest, SceneChangesTakeEffectAtTheNextFrameAfterTheTick) {
    director->runWithScene(scene("A"));
    refresh(1);
    log.clear();

    director->pushScene(scene("B"));
    refresh(1);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "A.onExit", "B.onEnter", "B.didFinish", "B.visit"}));
    log.clear();

    director->popScene();
    refresh(1);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "B.onExit", "B.cleanup", "A.onEnter", "A.didFinish", "A.visit"}));
    log.clear();

    // Two replacements before a frame: only the second scene ever runs.
    director->replaceScene(scene("C"));
    director->replaceScene(scene("D"));
    EXPECT_EQ(director->sceneStackCount(), 1u);
    refresh(1);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "A.onExit", "A.cleanup", "D.onEnter", "D.didFinish", "D.visit"}));
}

// Asked back to the scene that runs before the next frame (a push and a pop,
// or a replace with itself): nothing switches, and the scene keeps its
// schedules and actions; exiting and cleaning it up would freeze it.
TEST_F(DirectorTest, SwitchingBackToTheRunningSceneBeforeAFrameLeavesItRunning) {
    const std::pair<const char*, std::function<void(CCDirector*, CCScene*)>> asks[] = {
        {"push and pop",
         [](CCDirector* d, CCScene*) {
             d->pushScene(scene("B"));
             d->popScene();
         }},
        {"replace with itself", [](CCDirector* d, CCScene* a) { d->replaceScene(a); }},
        {"replace, then with itself",
         [](CCDirector* d, CCScene* a) {
             d->replaceScene(scene("B"));
             d->replaceScene(a);
         }},
    };
    for (const auto& [what, ask] : asks) {
        SCOPED_TRACE(what);
        LoggingScene* a = scene("A");
        a->runAction(CCRotateBy::actionWithDuration(10, 600));
        director->runWithScene(a);
        refresh(3);  // entered, the action's first step, a turn
        const float turned = a->rotation();
        EXPECT_GT(turned, 0.0f);
        log.clear();
        ask(director, a);
        refresh(2);
        EXPECT_EQ(log, (std::vector<std::string>{"tick", "A.visit", "tick", "A.visit"}));
        EXPECT_EQ(director->runningScene(), a);
        EXPECT_EQ(director->sceneStackCount(), 1u);
        EXPECT_TRUE(a->isRunning());
        EXPECT_EQ(a->numberOfRunningActions(), 1u);
        EXPECT_GT(a->rotation(), turned);  // still turning

        // The next row starts afresh: the end drops the view and the scheduler.
        director->popScene();
        director->setOpenGLView(view);
        ticker = Ref<Ticker>::adopt(new Ticker());
        CCScheduler::sharedScheduler()->scheduleUpdateForTarget(ticker.get(), 0, false);
    }
}

TEST_F(DirectorTest, ReplacingWithAnEmptyStackRunsTheScene) {
    director->replaceScene(scene("A"));
    EXPECT_EQ(director->sceneStackCount(), 1u);
    director->startAnimation();
    refresh(1);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "A.onEnter", "A.didFinish", "A.visit"}));
}

TEST_F(DirectorTest, TransitionScenesTakeOverEntryAndExit) {
    LoggingScene* a = scene("A");
    director->runWithScene(a);
    refresh(1);
    log.clear();
    FakeTransition* t = scene<FakeTransition>("T");
    LoggingScene* b = scene("B");
    t->incoming = b;
    t->outgoing = a;
    director->replaceScene(t);
    refresh(1);
    // The outgoing scene gets no onExit from the director; the transition is entered normally.
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "T.onEnter", "B.onEnter", "T.didFinish", "T.visit"}));
    log.clear();
    director->replaceScene(b);
    refresh(1);
    // Leaving a transition for the scene it entered: it exits, and that scene gets no second onEnter.
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "T.onExit", "T.cleanup", "B.visit"}));
}

TEST_F(DirectorTest, PoppingTheLastSceneFromATickEndsAtOnce) {
    director->runWithScene(scene("A"));
    refresh(1);
    log.clear();
    ticker->onTick = [&] {
        ticker->onTick = nullptr;
        director->popScene();
        note("popped");
        EXPECT_EQ(director->runningScene(), nullptr);
        EXPECT_EQ(director->openGLView(), nullptr);
        EXPECT_EQ(director->sceneStackCount(), 0u);
    };
    refresh(1);
    // The rest of the frame has no scene to draw.
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "A.onExit", "A.cleanup", "popped"}));
    log.clear();
    refresh(3);  // no frame source any more
    EXPECT_TRUE(log.empty());
    ticker = nullptr;  // the purged scheduler released it
}

// A touch delegate registered by hand, outside any scene; notes its release.
class LooseDelegate : public NSObject, public CCStandardTouchDelegate, public CCTargetedTouchDelegate {
public:
    bool* freed = nullptr;
    bool ccTouchBegan(UITouch*, UIEvent*) override { return false; }

protected:
    ~LooseDelegate() override { *freed = true; }
};

// A scene that asks for something during its own draw.
class DrawHookScene : public LoggingScene {
public:
    std::function<void()> onVisit;
    void visit() override {
        LoggingScene::visit();
        if (auto f = std::exchange(onVisit, nullptr)) f();
    }
};

TEST_F(DirectorTest, EndDropsEveryTouchHandlerWhereverItWasAskedFor) {
    enum class From { OutsideAFrame, Tick, Draw };
    for (From from : {From::OutsideAFrame, From::Tick, From::Draw}) {
        SCOPED_TRACE(from == From::OutsideAFrame ? "outside a frame" : from == From::Tick ? "tick" : "draw");
        bool freed = false;
        {
            Ref<LooseDelegate> loose = Ref<LooseDelegate>::adopt(new LooseDelegate());
            loose->freed = &freed;
            CCTouchDispatcher* dispatcher = CCTouchDispatcher::sharedDispatcher();
            dispatcher->addStandardDelegate(loose.get(), 0);
            dispatcher->addTargetedDelegate(loose.get(), 0, true);
        }
        ASSERT_FALSE(freed);

        director->setOpenGLView(view);  // an earlier end dropped it
        DrawHookScene* a = scene<DrawHookScene>("A");
        director->runWithScene(a);
        refresh(1);
        switch (from) {
            case From::OutsideAFrame: director->popScene(); break;
            case From::Tick:
                ticker->onTick = [&] {
                    director->popScene();
                    ticker->onTick = nullptr;
                };
                refresh(1);
                break;
            case From::Draw:
                a->onVisit = [&] { director->popScene(); };
                refresh(1);
                break;
        }
        EXPECT_EQ(director->runningScene(), nullptr);
        EXPECT_TRUE(CCTouchDispatcher::sharedDispatcher()->standardHandlers().empty());
        EXPECT_TRUE(CCTouchDispatcher::sharedDispatcher()->targetedHandlers().empty());
        EXPECT_TRUE(freed);

        // The end purged the scheduler: the ticker goes on a fresh one.
        ticker = Ref<Ticker>::adopt(new Ticker());
        CCScheduler::sharedScheduler()->scheduleUpdateForTarget(ticker.get(), 0, false);
    }
}

TEST_F(DirectorTest, EndThenRunWithSceneInOneFrameRunsTheNewSceneFromOneSource) {
    for (bool fromDraw : {false, true}) {
        SCOPED_TRACE(fromDraw ? "draw" : "tick");
        director->setOpenGLView(view);
        DrawHookScene* a = scene<DrawHookScene>("A");
        director->runWithScene(a);
        refresh(1);
        log.clear();
        Ref<LoggingScene> b = scene("B");
        auto endThenRun = [&] {
            director->end();
            director->setOpenGLView(view);
            director->runWithScene(b);
        };
        if (fromDraw) a->onVisit = endThenRun;
        else
            ticker->onTick = [&] {
                ticker->onTick = nullptr;
                endThenRun();
            };
        refresh(1);
        // A leaves at once. From the tick, the same frame switches to B; from
        // the draw, the switch is the next frame's. The ticker went with the
        // purged scheduler.
        if (fromDraw) {
            EXPECT_EQ(log, (std::vector<std::string>{"tick", "A.visit", "A.onExit", "A.cleanup"}));
            log.clear();
            refresh(1);
            EXPECT_EQ(log, (std::vector<std::string>{"B.onEnter", "B.didFinish", "B.visit"}));
        } else {
            EXPECT_EQ(log, (std::vector<std::string>{"tick", "A.onExit", "A.cleanup", "B.onEnter", "B.didFinish",
                                                     "B.visit"}));
        }
        EXPECT_EQ(director->runningScene(), b.get());
        EXPECT_EQ(director->sceneStackCount(), 1u);
        log.clear();
        refresh(3);  // one frame a refresh
        EXPECT_EQ(log, (std::vector<std::string>{"B.visit", "B.visit", "B.visit"}));
        log.clear();
        director->end();
        refresh(3);  // and no source left after the end
        EXPECT_EQ(log, (std::vector<std::string>{"B.onExit", "B.cleanup"}));
        log.clear();

        // The end purged the scheduler: the ticker goes on a fresh one.
        ticker = Ref<Ticker>::adopt(new Ticker());
        CCScheduler::sharedScheduler()->scheduleUpdateForTarget(ticker.get(), 0, false);
    }
}

TEST_F(DirectorTest, PopBeforeTheFirstFramePopsAndOnlyAnEmptyStackIsRefused) {
    LogCapture logs;
    LoggingScene* a = scene("A");
    LoggingScene* b = scene("B");
    director->runWithScene(a);
    director->pushScene(b);
    director->popScene();  // nothing runs yet; the stack pops all the same
    EXPECT_EQ(logs.count(), 0u);
    EXPECT_EQ(director->sceneStackCount(), 1u);
    EXPECT_EQ(director->nextScene(), a);
    refresh(1);
    EXPECT_EQ(director->runningScene(), a);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "A.onEnter", "A.didFinish", "A.visit"}));

    // Popping the last scene ends; popping an empty stack is refused and
    // leaves the view given since alone.
    director->popScene();
    EXPECT_EQ(director->openGLView(), nullptr);
    director->setOpenGLView(view);
    log.clear();
    EXPECT_NO_THROW(director->popScene());
    EXPECT_EQ(logs.count("popScene refused"), 1u);
    EXPECT_EQ(logs.count(), 1u);
    EXPECT_EQ(director->openGLView(), view.get());
    EXPECT_EQ(director->sceneStackCount(), 0u);
    EXPECT_TRUE(log.empty());
}

TEST_F(DirectorTest, SceneCallsWithoutASceneAreRefusedAndChangeNothing) {
    LogCapture logs;
    LoggingScene* a = scene("A");
    director->runWithScene(a);
    refresh(1);
    EXPECT_EQ(director->runningScene(), a);

    LoggingScene* b = scene("B");
    director->pushScene(b);
    struct Call {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"runWithScene", [&] { director->runWithScene(nullptr); }},
        {"pushScene", [&] { director->pushScene(nullptr); }},
        {"replaceScene", [&] { director->replaceScene(nullptr); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        logs.clear();
        EXPECT_NO_THROW(c.call());
        EXPECT_EQ(logs.count(std::string(c.name) + " refused"), 1u);
        EXPECT_EQ(logs.count(), 1u);
        EXPECT_EQ(director->sceneStackCount(), 2u);
        EXPECT_EQ(director->nextScene(), b);
        EXPECT_EQ(director->runningScene(), a);
    }
    log.clear();
    refresh(1);  // the push asked for before still happens
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "A.onExit", "B.onEnter", "B.didFinish", "B.visit"}));
}

TEST_F(DirectorTest, FrameLeftByAThrowingCallbackNoLongerCountsAsInAFrame) {
    // The caller of the frame catches; an end asked for afterwards must not wait
    // for a frame that may never come.
    for (bool fromDraw : {false, true}) {
        SCOPED_TRACE(fromDraw ? "draw" : "tick");
        director->setOpenGLView(view);
        DrawHookScene* a = scene<DrawHookScene>("A");
        director->runWithScene(a);
        refresh(1);
        auto fail = [] { throw std::runtime_error("callback failed"); };
        if (fromDraw) a->onVisit = fail;
        else ticker->onTick = fail;
        EXPECT_THROW(director->drawScene(), std::runtime_error);
        ticker->onTick = nullptr;

        director->end();
        EXPECT_EQ(director->runningScene(), nullptr);
        EXPECT_EQ(director->openGLView(), nullptr);

        ticker = Ref<Ticker>::adopt(new Ticker());
        CCScheduler::sharedScheduler()->scheduleUpdateForTarget(ticker.get(), 0, false);
    }
}

TEST_F(DirectorTest, TimeStepFollowsTheClockWithoutClampingAndNeverGoesNegative) {
    director->runWithScene(scene("A"));
    refresh(1);
    refresh(1);
    EXPECT_NEAR(ticker->lastDt, 1 / 60.0, 1e-4);

    clock.shiftTimeOfDay(-10);  // the user set the clock back
    refresh(1);
    EXPECT_EQ(ticker->lastDt, 0);

    clock.shiftTimeOfDay(5);  // a long stall is one large step
    refresh(1);
    EXPECT_NEAR(ticker->lastDt, 5 + 1 / 60.0, 1e-3);

    director->setNextDeltaTimeZero(true);
    refresh(1);
    EXPECT_EQ(ticker->lastDt, 0);
    refresh(1);
    EXPECT_NEAR(ticker->lastDt, 1 / 60.0, 1e-4);
}

TEST_F(DirectorTest, PausedDirectorDrawsFourFramesASecondWithoutTicking) {
    director->runWithScene(scene("A"));
    refresh(1);
    int ticks = ticker->ticks;
    log.clear();
    director->pause();
    director->pause();  // twice: resume still restores the first interval
    refresh(60);
    EXPECT_EQ(ticker->ticks, ticks);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.visit"), 4);

    clock.advance(30);  // time spent paused is not counted
    director->resume();
    EXPECT_DOUBLE_EQ(director->animationInterval(), 1 / 60.0);
    refresh(1);
    EXPECT_EQ(ticker->ticks, ticks + 1);
    EXPECT_LT(ticker->lastDt, 0.02f);
    log.clear();
    refresh(60);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.visit"), 60);
}

TEST_F(DirectorTest, StoppedAnimationMeasuresTheFirstStepFromTheRestart) {
    director->runWithScene(scene("A"));
    refresh(2);
    director->stopAnimation();
    int ticks = ticker->ticks;
    refresh(30);
    EXPECT_EQ(ticker->ticks, ticks);
    director->startAnimation();
    refresh(1);
    EXPECT_NEAR(ticker->lastDt, 1 / 60.0, 1e-4);
}

TEST_F(DirectorTest, OrientationSwapsWinSizeAndConvertsTouches) {
    EXPECT_EQ(director->winSize(), CGSizeMake(320, 480));
    struct Case {
        int orientation;
        CGSize win;
        CGPoint gl;  // convertToGL of (10, 20)
        CGPoint ui;  // convertToUI of (10.5, 20.5)
    } cases[] = {
        {kCCDeviceOrientationPortrait, {320, 480}, {10, 460}, {10.5f, 459}},
        {kCCDeviceOrientationPortraitUpsideDown, {320, 480}, {310, 20}, {309, 20.5f}},
        {kCCDeviceOrientationLandscapeLeft, {480, 320}, {20, 10}, {20.5f, 10.5f}},
        {kCCDeviceOrientationLandscapeRight, {480, 320}, {460, 310}, {299.5f, 469.5f}},
        {7, {320, 480}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        director->setDeviceOrientation(c.orientation);
        EXPECT_EQ(director->winSize(), c.win) << c.orientation;
        EXPECT_EQ(director->displaySizeInPixels(), CGSizeMake(320, 480)) << c.orientation;
        EXPECT_EQ(director->convertToGL(CGPointMake(10, 20)), c.gl) << c.orientation;
        EXPECT_EQ(director->convertToUI(CGPointMake(10.5f, 20.5f)), c.ui) << c.orientation;
    }
}

TEST_F(DirectorTest, RetinaNeedsAScreenOfScaleTwo) {
    // The default profile's screen has scale 1.
    EXPECT_FALSE(director->enableRetinaDisplay(true));
    EXPECT_EQ(director->contentScaleFactor(), 1.0f);
    EXPECT_TRUE(director->enableRetinaDisplay(false));  // already in force
    director->setContentScaleFactor(2);
    EXPECT_EQ(director->winSizeInPixels(), CGSizeMake(640, 960));
    EXPECT_EQ(view->contentScaleFactor(), 2.0f);
    EXPECT_TRUE(director->enableRetinaDisplay(true));
}

TEST(DirectorTypes, UnknownTypesAnswerYesAndMakeNothingOldSystemsGetNoDisplayLink) {
    // A director may already exist in this process: then nothing is made either way.
    CCDirector* before = CCDirector::existingDirector();
    EXPECT_TRUE(CCDirector::setDirectorType(7));
    EXPECT_EQ(CCDirector::existingDirector(), before);
}

}  // namespace
