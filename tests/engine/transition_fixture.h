// Scenes that record their lifecycle, a director fixture that runs scene
// transitions frame by frame, the table of every kind of transition, and
// screens with a touch layer and a timer of their own.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "director_fixture.h"
#include "engine/core/CCCamera.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/transitions/CCTransition.h"
#include "engine/transitions/CCTransitionGrid.h"
#include "engine/transitions/CCTransitionPageTurn.h"
#include "engine/transitions/CCTransitionRadial.h"
#include "host/foundation/NSSet.h"
#include "host/uikit/UITouch.h"

namespace transtest {

using Log = std::vector<std::string>;

class TracedScene : public CCScene {
public:
    std::string name;
    Log* log = nullptr;
    bool logVisits = false;
    bool* freed = nullptr;
    int enters = 0, exits = 0, didFinish = 0, cleanups = 0;
    // Runs inside onExit, before the scene's children leave.
    std::function<void()> whileExiting;

    void onEnter() override {
        ++enters;
        note("onEnter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        ++didFinish;
        note("didFinish");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExit() override {
        ++exits;
        note("onExit");
        if (whileExiting) whileExiting();
        CCScene::onExit();
    }
    void cleanup() override {
        ++cleanups;
        note("cleanup");
        CCScene::cleanup();
    }
    void visit() override {
        if (logVisits && visible_) note("visit");
        CCScene::visit();
    }

protected:
    ~TracedScene() override {
        if (freed) *freed = true;
    }

private:
    void note(const char* what) {
        if (log) log->push_back(name + "." + what);
    }
};

using Maker = std::function<CCTransitionScene*(ccTime, CCScene*)>;

// One kind of transition, as the tables over every kind list them.
struct Kind {
    const char* name;
    Maker make;
    bool inSceneOnTop;
    CGPoint inAnchor;  // as the recipe leaves it
};

// Failure messages name the case.
inline void PrintTo(const Kind& c, std::ostream* os) { *os << c.name; }

template <class T>
Maker plain() {
    return [](ccTime d, CCScene* s) -> CCTransitionScene* { return T::transitionWithDuration(d, s); };
}
template <class T>
Maker oriented(CCTransitionOrientation o) {
    return [o](ccTime d, CCScene* s) -> CCTransitionScene* { return T::transitionWithDuration(d, s, o); };
}
inline Maker pageTurn(bool backwards) {
    return [backwards](ccTime d, CCScene* s) -> CCTransitionScene* {
        return CCTransitionPageTurn::transitionWithDuration(d, s, backwards);
    };
}

inline const CGPoint kCentre = {0.5f, 0.5f};

// The transitions made of node actions alone.
inline const std::vector<Kind>& actionKinds() {
    static const std::vector<Kind> kinds = {
        {"RotoZoom", plain<CCTransitionRotoZoom>(), true, kCentre},
        {"JumpZoom", plain<CCTransitionJumpZoom>(), true, kCentre},
        {"MoveInL", plain<CCTransitionMoveInL>(), true, kCentre},
        {"MoveInR", plain<CCTransitionMoveInR>(), true, kCentre},
        {"MoveInT", plain<CCTransitionMoveInT>(), true, kCentre},
        {"MoveInB", plain<CCTransitionMoveInB>(), true, kCentre},
        {"SlideInL", plain<CCTransitionSlideInL>(), false, kCentre},
        {"SlideInR", plain<CCTransitionSlideInR>(), true, kCentre},
        {"SlideInT", plain<CCTransitionSlideInT>(), false, kCentre},
        {"SlideInB", plain<CCTransitionSlideInB>(), true, kCentre},
        {"ShrinkGrow", plain<CCTransitionShrinkGrow>(), true, {2 / 3.0f, 0.5f}},
        {"FlipX", oriented<CCTransitionFlipX>(kCCTransitionRightNearer), true, kCentre},
        {"FlipY", oriented<CCTransitionFlipY>(kCCTransitionDownNearer), true, kCentre},
        {"FlipAngular", oriented<CCTransitionFlipAngular>(kCCTransitionLeftNearer), true, kCentre},
        {"ZoomFlipX", oriented<CCTransitionZoomFlipX>(kCCTransitionLeftNearer), true, kCentre},
        {"ZoomFlipY", oriented<CCTransitionZoomFlipY>(kCCTransitionUpNearer), true, kCentre},
        {"ZoomFlipAngular", oriented<CCTransitionZoomFlipAngular>(kCCTransitionRightNearer), true, kCentre},
        {"Fade", plain<CCTransitionFade>(), true, kCentre},
    };
    return kinds;
}

// Every transition: the node-action ones, then those that capture the scenes
// into a grid or a render texture.
inline const std::vector<Kind>& allKinds() {
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> k = actionKinds();
        k.insert(k.end(), {
                              {"CrossFade", plain<CCTransitionCrossFade>(), true, kCentre},
                              {"TurnOffTiles", plain<CCTransitionTurnOffTiles>(), false, kCentre},
                              {"SplitCols", plain<CCTransitionSplitCols>(), true, kCentre},
                              {"SplitRows", plain<CCTransitionSplitRows>(), true, kCentre},
                              {"FadeTR", plain<CCTransitionFadeTR>(), false, kCentre},
                              {"FadeBL", plain<CCTransitionFadeBL>(), false, kCentre},
                              {"FadeUp", plain<CCTransitionFadeUp>(), false, kCentre},
                              {"FadeDown", plain<CCTransitionFadeDown>(), false, kCentre},
                              {"PageTurn", pageTurn(false), false, kCentre},
                              {"PageTurnBack", pageTurn(true), true, kCentre},
                              {"RadialCCW", plain<CCTransitionRadialCCW>(), false, kCentre},
                              {"RadialCW", plain<CCTransitionRadialCW>(), false, kCentre},
                          });
        return k;
    }();
    return kinds;
}

class TransitionFixture : public DirectorFixture {
protected:
    void TearDown() override {
        DirectorFixture::TearDown();
        // Tests that stop mid-transition leave touch dispatch off.
        CCTouchDispatcher::sharedDispatcher()->setDispatchEvents(true);
    }

    TracedScene* traced(const char* name) {
        TracedScene* s = CCScene::node<TracedScene>();
        s->name = name;
        s->log = &log;
        return s;
    }

    // Nothing a recipe did to the scene is left: shown, in place, unscaled,
    // unturned, its camera and grid untouched, about `anchor`.
    static void expectWhole(CCScene* s, CGPoint anchor) {
        EXPECT_TRUE(s->visible());
        EXPECT_EQ(s->position().x, 0);
        EXPECT_EQ(s->position().y, 0);
        EXPECT_EQ(s->scaleX(), 1.0f);
        EXPECT_EQ(s->scaleY(), 1.0f);
        EXPECT_EQ(s->rotation(), 0);
        EXPECT_FALSE(s->camera()->dirty());
        EXPECT_NEAR(s->anchorPoint().x, anchor.x, 1e-6);
        EXPECT_NEAR(s->anchorPoint().y, anchor.y, 1e-6);
        EXPECT_TRUE(!s->grid() || !s->grid()->active());
    }

    // `scene` runs and has drawn one frame; the log starts empty.
    void start(CCScene* scene) {
        director->runWithScene(scene);
        refresh(1);
        log.clear();
    }

    // The director switches to the transition, and its actions take their
    // first (zero) step: from here each refresh moves them one sixtieth.
    void begin(CCTransitionScene* transition) {
        director->replaceScene(transition);
        refresh(2);
    }

    // Refreshes until the director runs `scene`; the number of frames, or -1
    // after `limit` frames.
    int framesUntilRunning(CCScene* scene, int limit) {
        for (int i = 1; i <= limit; ++i) {
            refresh(1);
            if (director->runningScene() == scene) return i;
        }
        return -1;
    }

    bool dispatching() const { return CCTouchDispatcher::sharedDispatcher()->dispatchEvents(); }

    // Back to no run at all, as a fresh test starts: for tables that run
    // several cases in one fixture.
    void endRun() {
        director->end();
        refresh(1);
        CCTouchDispatcher::sharedDispatcher()->setDispatchEvents(true);
        pool.drain();
        log.clear();
        director->setOpenGLView(view);
    }

    Log log;
};

// A layer that counts the touches it hears.
class TouchCounter : public CCLayer {
public:
    CC_TOUCH_CALLBACKS(TouchCounter)
    void ccTouchesBegan(NSSet*, UIEvent*) override { ++touches; }
    int touches = 0;
};

// A touch layer with a timer, whose entry runs a hook before or after its base.
class HookedLayer : public TouchCounter {
public:
    std::function<void()> beforeBase, afterBase;
    int ticks = 0;
    bool init() override {
        if (!TouchCounter::init()) return false;
        setIsTouchEnabled(true);
        schedule(lq_selector(HookedLayer, tick), 0);
        return true;
    }
    void tick(ccTime) { ++ticks; }
    void onEnter() override {
        if (auto f = std::exchange(beforeBase, nullptr)) f();
        TouchCounter::onEnter();
        if (auto f = std::exchange(afterBase, nullptr)) f();
    }

protected:
    ~HookedLayer() override = default;
};

// A traced scene as a game screen: a touch layer, a timer of its own, and a
// hook run once its entry has finished.
class Screen : public TracedScene {
public:
    TouchCounter* layer = nullptr;
    int ticks = 0;
    std::function<void()> whenEntered;

    bool init() override {
        if (!TracedScene::init()) return false;
        layer = CCLayer::node<TouchCounter>();
        layer->setIsTouchEnabled(true);
        addChild(layer);
        schedule(lq_selector(Screen, tick), 0);
        return true;
    }
    void tick(ccTime) { ++ticks; }
    void onEnterTransitionDidFinish() override {
        TracedScene::onEnterTransitionDidFinish();
        if (auto f = std::exchange(whenEntered, nullptr)) f();
    }

protected:
    ~Screen() override = default;
};

class ScreenFixture : public TransitionFixture {
protected:
    Screen* screen(const char* name) {
        Screen* s = CCScene::node<Screen>();
        s->name = name;
        s->log = &log;
        return s;
    }

    // Touch handlers registered, standard and targeted.
    size_t handlers() const {
        CCTouchDispatcher* d = CCTouchDispatcher::sharedDispatcher();
        return d->standardHandlers().size() + d->targetedHandlers().size();
    }

    // One touch begins, delivered at once.
    void touch() {
        UITouch* t = UITouch::lqMake();
        t->autorelease();
        CCTouchDispatcher::sharedDispatcher()->touchesBegan(NSSet::setWithObject(t), nullptr);
    }
};

}  // namespace transtest
