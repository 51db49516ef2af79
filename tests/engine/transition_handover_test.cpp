// Switches asked around a transition's hand-over, for every kind of
// transition: from the incoming scene as its entry finishes, and just before
// the hand-over. The latest request wins, and every scene it leaves behind has
// exited: nothing of it ticks or hears touches.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "engine/core/CCCamera.h"
#include "transition_fixture.h"

namespace {

using transtest::Kind;
using transtest::Screen;
using transtest::ScreenFixture;

// How the scene that comes next is asked for.
enum class Ask { Replace, Fade, Push };

const char* name(Ask a) {
    switch (a) {
        case Ask::Replace: return "Replace";
        case Ask::Fade: return "Fade";
        case Ask::Push: return "Push";
    }
    return "";
}

constexpr Ask kAsks[] = {Ask::Replace, Ask::Fade, Ask::Push};

std::string kindName(const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); }

// Every way of asking runs in one fixture, one after another, each from a
// fresh run: a view per case would cost more than the case itself.
class HandOver : public ScreenFixture, public ::testing::WithParamInterface<Kind> {
protected:
    const Kind& kind() const { return GetParam(); }
    Ask ask() const { return ask_; }

    template <typename F>
    void forEveryAsk(F&& body) {
        for (Ask a : kAsks) {
            SCOPED_TRACE(name(a));
            ask_ = a;
            body();
            if (HasFatalFailure()) return;
            endRun();
        }
    }

    CCTransitionScene* make(ccTime duration, CCScene* in) {
        CCTransitionScene* t = kind().make(duration, in);
        EXPECT_NE(t, nullptr);
        return t;
    }

    // Asks for `next` the way the case says; the fade it makes, if any.
    CCTransitionScene* askFor(CCScene* next) {
        switch (ask()) {
            case Ask::Replace: director->replaceScene(next); return nullptr;
            case Ask::Push: director->pushScene(next); return nullptr;
            case Ask::Fade: {
                CCTransitionScene* fade = CCTransitionFade::transitionWithDuration(0.2f, next);
                director->replaceScene(fade);
                return fade;
            }
        }
        return nullptr;
    }

    // Nothing of a scene that left runs any more: it ticks no more and hears
    // no touch, while the scene that runs hears it.
    void expectGone(Screen* gone, Screen* running) {
        EXPECT_FALSE(gone->isRunning());
        EXPECT_FALSE(gone->layer->isRunning());
        int ticks = gone->ticks;
        int runningTicks = running->ticks;
        refresh(10);
        EXPECT_EQ(gone->ticks, ticks);
        EXPECT_GT(running->ticks, runningTicks);
        ASSERT_TRUE(dispatching());
        int goneHeard = gone->layer->touches;
        int heard = running->layer->touches;
        touch();
        EXPECT_EQ(gone->layer->touches, goneHeard);
        EXPECT_EQ(running->layer->touches, heard + 1);
    }

    static void expectWhole(CCScene* s) {
        TransitionFixture::expectWhole(s, CGPointMake(0.5f, 0.5f));
        EXPECT_EQ(s->numberOfRunningActions(), 0u);
    }

    // A transition that ended: neither it nor anything on it runs.
    static void expectEnded(CCTransitionScene* t) {
        EXPECT_FALSE(t->isRunning());
        EXPECT_EQ(t->numberOfRunningActions(), 0u);
        if (CCArray* children = t->children()) {
            for (CCNode* child : children->as<CCNode>()) EXPECT_FALSE(child->isRunning());
        }
    }

    void movesOnAsItsEntryFinishes();

private:
    Ask ask_ = Ask::Replace;
};

// A splash or loading screen: the scene a transition brings in moves on as
// soon as its entry is done.
TEST_P(HandOver, SceneThatMovesOnAsItsEntryFinishesLeavesOnce) {
    forEveryAsk([this] { movesOnAsItsEntryFinishes(); });
}

void HandOver::movesOnAsItsEntryFinishes() {
    Screen* a = screen("a");
    Screen* b = screen("b");
    Screen* c = screen("c");
    start(a);
    Ref<CCTransitionScene> first = make(0.2f, b);
    Ref<CCTransitionScene> second;
    b->whenEntered = [&] { second = askFor(c); };
    director->replaceScene(first);
    ASSERT_GT(framesUntilRunning(c, 120), 0) << "never ran the next scene";
    if (second) {
        EXPECT_EQ(second->outScene(), b);  // the fade leads out of b
    }

    EXPECT_EQ(b->enters, 1);
    EXPECT_EQ(b->didFinish, 1);
    EXPECT_EQ(b->exits, 1);
    EXPECT_EQ(b->cleanups, ask() == Ask::Push ? 0 : 1);
    EXPECT_EQ(a->exits, 1);
    EXPECT_EQ(a->cleanups, 1);
    EXPECT_EQ(c->enters, 1);
    EXPECT_EQ(c->didFinish, 1);
    expectEnded(first);
    expectGone(b, c);
    EXPECT_EQ(b->exits, 1);
    EXPECT_EQ(c->exits, 0);
    EXPECT_EQ(director->sceneStackCount(), ask() == Ask::Push ? 2u : 1u);

    if (ask() != Ask::Push) return;
    // Popped back to, it runs again.
    director->popScene();
    refresh(2);
    EXPECT_EQ(director->runningScene(), b);
    EXPECT_EQ(b->enters, 2);
    EXPECT_EQ(c->cleanups, 1);
    expectGone(c, b);
}

// Where, in the frames before the hand-over, the switch is asked for.
enum class When { BeforeTheHandOverFrame, EarlierInTheHandOverTick };

class SwitchBeforeHandOver : public HandOver {
protected:
    // Frames from the transition's replace until the director runs its
    // incoming scene, measured on a transition of the case's kind.
    int handOverFrames() {
        Screen* in = screen("probe.in");
        director->replaceScene(make(0.2f, in));
        int frames = framesUntilRunning(in, 120);
        log.clear();
        return frames;
    }

    void run(When when) {
        Screen* a = screen("a");
        Screen* b = screen("b");
        Screen* c = screen("c");
        start(screen("probe.out"));
        int frames = handOverFrames();
        ASSERT_GT(frames, 2);
        director->replaceScene(a);
        refresh(1);
        ASSERT_EQ(director->runningScene(), a);

        // Ahead of the action manager and the transition's timer.
        struct Asker : CCNode {
            std::function<void()> f;
            void update(ccTime) override {
                if (auto g = std::exchange(f, nullptr)) g();
            }
        };
        Asker* asker = CCNode::node<Asker>();
        a->addChild(asker);
        asker->scheduleUpdateWithPriority(-1);

        Ref<CCTransitionScene> t = make(0.2f, b);
        director->replaceScene(t);
        refresh(frames - 1);
        ASSERT_EQ(director->runningScene(), t.get());
        if (when == When::BeforeTheHandOverFrame) askFor(c);
        else asker->f = [&] { askFor(c); };
        ASSERT_GT(framesUntilRunning(c, 60), 0) << "the switch was lost";
        refresh(30);
        EXPECT_EQ(director->runningScene(), c);
        EXPECT_EQ(c->enters, 1);
        EXPECT_EQ(c->didFinish, 1);
        expectEnded(t);
        EXPECT_EQ(b->didFinish, 0);
        EXPECT_EQ(b->exits, 1);
        EXPECT_EQ(a->exits, 1);
        expectWhole(a);
        expectWhole(b);

        if (ask() != Ask::Push) {
            EXPECT_EQ(b->cleanups, 1);
            EXPECT_EQ(a->cleanups, 1);
            expectGone(b, c);
            return;
        }
        // Pushed over the transition: it comes back when c is popped and hands over then.
        EXPECT_EQ(b->cleanups, 0);
        EXPECT_EQ(a->cleanups, 0);
        director->popScene();
        ASSERT_GT(framesUntilRunning(b, 120), 0);
        EXPECT_EQ(b->enters, 2);
        EXPECT_EQ(b->didFinish, 1);
        EXPECT_EQ(a->cleanups, 1);
        expectGone(c, b);
    }
};

TEST_P(SwitchBeforeHandOver, AskedBetweenTheLastTwoFramesItWins) {
    forEveryAsk([this] { run(When::BeforeTheHandOverFrame); });
}

TEST_P(SwitchBeforeHandOver, AskedEarlierInTheHandOverTickItWins) {
    forEveryAsk([this] { run(When::EarlierInTheHandOverTick); });
}

// An end asked as the hand-over runs: from the outgoing scene's exit, or from
// the incoming scene as its entry finishes. Both scenes leave once, nothing of
// the ended run stays registered, and a new run asked there runs.
class EndAtHandOver : public ScreenFixture, public ::testing::WithParamInterface<Kind> {};

TEST_P(EndAtHandOver, BothScenesLeaveOnceAndANewRunRuns) {
    for (bool fromEntry : {false, true})
        for (bool restart : {false, true}) {
            SCOPED_TRACE(std::string(fromEntry ? "from the incoming scene's entry" : "from the outgoing scene's exit") +
                         (restart ? ", then a new run" : ", alone"));
            bool aFreed = false, bFreed = false;
            Screen* c = screen("c");
            Ref<Screen> a, b;
            {
                NSAutoreleasePool inner;
                a = screen("a");
                b = screen("b");
                a->freed = &aFreed;
                b->freed = &bFreed;
                start(a);
                int ticksAtEnd = -1;
                auto endThere = [&] {
                    director->end();
                    ticksAtEnd = b->ticks;
                    // a's own exit, under way, ends after this.
                    if (fromEntry) {
                        EXPECT_FALSE(a->isRunning());
                    }
                    EXPECT_FALSE(b->isRunning());
                    EXPECT_FALSE(b->layer->isRunning());
                    CCTouchDispatcher* d = CCTouchDispatcher::sharedDispatcher();
                    EXPECT_TRUE(d->standardHandlers().empty());
                    if (!restart) return;
                    director->setOpenGLView(view);
                    director->runWithScene(c);
                };
                if (fromEntry) b->whenEntered = endThere;
                else a->whileExiting = endThere;
                director->replaceScene(GetParam().make(0.2f, b));
                for (int i = 0; i < 60 && a->exits == 0; ++i) refresh(1);
                EXPECT_EQ(a->exits, 1);
                EXPECT_EQ(a->cleanups, 1);
                EXPECT_EQ(b->exits, 1);
                EXPECT_EQ(b->cleanups, 1);
                EXPECT_EQ(b->didFinish, fromEntry ? 1 : 0);
                EXPECT_FALSE(a->isRunning());
                refresh(5);
                EXPECT_EQ(b->ticks, ticksAtEnd);
            }
            if (restart) {
                EXPECT_EQ(director->runningScene(), c);
                EXPECT_EQ(c->enters, 1);
                EXPECT_EQ(c->didFinish, 1);
                EXPECT_TRUE(dispatching());
                touch();
                EXPECT_EQ(c->layer->touches, 1);
                EXPECT_EQ(b->layer->touches, 0);
            } else {
                EXPECT_EQ(director->runningScene(), nullptr);
                EXPECT_TRUE(CCTouchDispatcher::sharedDispatcher()->standardHandlers().empty());
            }
            EXPECT_EQ(a->exits, 1);
            EXPECT_EQ(b->exits, 1);
            EXPECT_EQ(b->cleanups, 1);
            a = nullptr;
            b = nullptr;
            pool.drain();
            EXPECT_TRUE(aFreed);
            EXPECT_TRUE(bFreed);
            director->end();
            director->setOpenGLView(view);
        }
}

INSTANTIATE_TEST_SUITE_P(Every, HandOver, ::testing::ValuesIn(transtest::allKinds()), kindName);
INSTANTIATE_TEST_SUITE_P(Every, SwitchBeforeHandOver, ::testing::ValuesIn(transtest::allKinds()), kindName);
INSTANTIATE_TEST_SUITE_P(Every, EndAtHandOver, ::testing::ValuesIn(transtest::allKinds()), kindName);

}  // namespace
