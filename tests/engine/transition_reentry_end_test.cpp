// An end asked while a transition, pushed over and popped back to, enters
// itself and its scenes again, for every kind of transition: from a scene's
// onEnter before or after its base entry, from a layer of it as it enters, or
// from a layer of the transition itself; an end or a pop of the last scene,
// alone or followed at once by a new run. Whatever the transition was
// entering, each scene leaves once, none is entered after the end, and
// nothing of the ended run stays on stage, ticks or hears touches: the new run
// alone hears them.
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

// A screen with a second, hooked layer after its own, whose entry runs a hook
// before or after its base (counted and logged as any traced scene first).
class HookedScreen : public Screen {
public:
    HookedLayer* hooked = nullptr;
    std::function<void()> beforeBase, afterBase;
    bool init() override {
        if (!Screen::init()) return false;
        hooked = CCLayer::node<HookedLayer>();
        addChild(hooked);
        return true;
    }
    void onEnter() override {
        ++enters;
        if (log) log->push_back(name + ".onEnter");
        if (auto f = std::exchange(beforeBase, nullptr)) f();
        CCScene::onEnter();
        if (auto f = std::exchange(afterBase, nullptr)) f();
    }

protected:
    ~HookedScreen() override = default;
};

// What the transition enters when the end is asked.
enum class Which { Outgoing, Incoming, Transition };

enum class Where { SceneBeforeBase, SceneAfterBase, LayerBeforeBase, LayerAfterBase };

const struct {
    const char* what;
    Where where;
} kWheres[] = {{"its onEnter before its base", Where::SceneBeforeBase},
               {"its onEnter after its base", Where::SceneAfterBase},
               {"a layer's onEnter before its base", Where::LayerBeforeBase},
               {"a layer's onEnter after its base", Where::LayerAfterBase}};

const struct {
    const char* what;
    bool pop;
    bool newRun;
} kAsks[] = {{"an end", false, false},
             {"an end, then a new run", false, true},
             {"a pop of the last scene", true, false},
             {"a pop of the last scene, then a new run", true, true}};

class EndWhileEnteringAgain : public ScreenFixture, public ::testing::WithParamInterface<Kind> {
protected:
    HookedScreen* hookedScreen(const char* name) {
        HookedScreen* s = CCScene::node<HookedScreen>();
        s->name = name;
        s->log = &log;
        return s;
    }

    // a runs; the transition to b is pushed over mid-way by c and popped
    // back to; as it enters `which` again, that scene (or its hooked layer)
    // asks for the end.
    void run(Which which) {
        const char* whose = which == Which::Outgoing   ? "the outgoing scene, "
                            : which == Which::Incoming ? "the incoming scene, "
                                                       : "the transition, ";
        for (const auto& w : kWheres)
            for (const auto& ask : kAsks) {
                // The transition's own entry is ended through its layer.
                if (which == Which::Transition &&
                    (w.where == Where::SceneBeforeBase || w.where == Where::SceneAfterBase))
                    continue;
                SCOPED_TRACE(std::string(whose) + w.what + ", " + ask.what);
                runCase(which, w.where, ask.pop, ask.newRun);
                endRun();
                if (HasFatalFailure()) return;
            }
    }

    void runCase(Which which, Where where, bool pop, bool newRun) {
        CCTouchDispatcher::sharedDispatcher()->removeAllDelegates();
        bool aFreed = false, bFreed = false;
        Ref<Screen> fresh = screen("fresh");  // outlives the drain below
        // Held to ask after the drain whether anything of the ended run hears.
        Ref<TouchCounter> layers[5];
        int ticksAtEnd = -1;
        {
            NSAutoreleasePool inner;
            HookedScreen* a = hookedScreen("a");
            HookedScreen* b = hookedScreen("b");
            Screen* c = screen("c");
            a->freed = &aFreed;
            b->freed = &bFreed;
            layers[0] = a->layer;
            layers[1] = a->hooked;
            layers[2] = b->layer;
            layers[3] = b->hooked;
            start(a);
            CCTransitionScene* t = GetParam().make(0.2f, b);
            ASSERT_NE(t, nullptr);
            HookedLayer* own = CCLayer::node<HookedLayer>();
            t->addChild(own);
            layers[4] = own;
            director->replaceScene(t);
            refresh(4);
            ASSERT_EQ(director->runningScene(), t);
            director->pushScene(c);
            refresh(1);
            ASSERT_EQ(director->runningScene(), c);
            ASSERT_FALSE(a->isRunning());
            ASSERT_FALSE(b->isRunning());

            auto ticks = [&] { return a->ticks + a->hooked->ticks + b->ticks + b->hooked->ticks + own->ticks; };
            int aEnters = -1, bEnters = -1;
            bool asked = false;
            auto ender = [&, pop, newRun] {
                asked = true;
                if (pop) {
                    ASSERT_EQ(director->sceneStackCount(), 1u);
                    director->popScene();
                } else {
                    director->end();
                }
                aEnters = a->enters;
                bEnters = b->enters;
                ticksAtEnd = ticks();
                if (!newRun) return;
                director->setOpenGLView(view);
                director->runWithScene(fresh);
            };
            HookedScreen* entering = which == Which::Incoming ? b : a;
            HookedLayer* layer = which == Which::Transition ? own : entering->hooked;
            switch (where) {
                case Where::SceneBeforeBase: entering->beforeBase = ender; break;
                case Where::SceneAfterBase: entering->afterBase = ender; break;
                case Where::LayerBeforeBase: layer->beforeBase = ender; break;
                case Where::LayerAfterBase: layer->afterBase = ender; break;
            }
            director->popScene();
            refresh(1);
            ASSERT_TRUE(asked) << "the transition did not enter the scene again";

            // Neither scene was entered after the end, and each left once.
            EXPECT_EQ(a->enters, aEnters);
            EXPECT_EQ(b->enters, bEnters);
            EXPECT_EQ(a->enters, which == Which::Transition ? 1 : 2);
            EXPECT_EQ(b->enters, which == Which::Incoming ? 2 : 1);
            EXPECT_EQ(a->exits, a->enters);
            EXPECT_EQ(b->exits, b->enters);
            EXPECT_EQ(a->cleanups, 1);
            EXPECT_EQ(b->cleanups, 1);
            EXPECT_EQ(c->exits, 1);
            EXPECT_EQ(c->cleanups, 1);
            EXPECT_EQ(b->didFinish, 0);
            // Nothing of the ended run is on stage.
            EXPECT_FALSE(t->isRunning());
            EXPECT_FALSE(a->isRunning());
            EXPECT_FALSE(b->isRunning());
            for (const Ref<TouchCounter>& l : layers) EXPECT_FALSE(l->isRunning());

            refresh(5);
            EXPECT_EQ(ticks(), ticksAtEnd);
            EXPECT_FALSE(a->isRunning());
            EXPECT_FALSE(b->isRunning());
            EXPECT_EQ(a->exits, a->enters);
            EXPECT_EQ(b->exits, b->enters);
        }
        refresh(1);
        pool.drain();
        EXPECT_TRUE(aFreed);
        EXPECT_TRUE(bFreed);
        for (const Ref<TouchCounter>& l : layers) EXPECT_FALSE(l->isRunning());
        if (!newRun) {
            EXPECT_EQ(director->runningScene(), nullptr);
            EXPECT_EQ(handlers(), 0u);
            EXPECT_EQ(fresh->enters, 0);
            return;
        }
        // The new run alone hears touches.
        ASSERT_EQ(director->runningScene(), fresh.get());
        EXPECT_EQ(fresh->enters, 1);
        EXPECT_EQ(fresh->didFinish, 1);
        EXPECT_EQ(handlers(), 1u);
        ASSERT_TRUE(dispatching());
        touch();
        touch();
        EXPECT_EQ(fresh->layer->touches, 2);
        for (const Ref<TouchCounter>& l : layers) EXPECT_EQ(l->touches, 0);
    }
};

TEST_P(EndWhileEnteringAgain, TheOutgoingSceneLeavesOnceAndTheIncomingOneIsNotEntered) { run(Which::Outgoing); }

TEST_P(EndWhileEnteringAgain, TheIncomingSceneLeavesOnceAndTheOutgoingOneWithIt) { run(Which::Incoming); }

TEST_P(EndWhileEnteringAgain, TheTransitionItselfBringsNeitherSceneOn) { run(Which::Transition); }

INSTANTIATE_TEST_SUITE_P(Every, EndWhileEnteringAgain, ::testing::ValuesIn(transtest::allKinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
