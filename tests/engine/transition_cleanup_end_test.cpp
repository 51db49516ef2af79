// An end asked from the cleanup of a scene a switch leaves: by a plain
// replace, and by a replace that cuts a transition of every kind short. The
// scene leaves once, whatever its cleanup asks, and a new run asked there runs
// and alone hears touches.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "transition_fixture.h"

namespace {

using transtest::Kind;
using transtest::Screen;
using transtest::ScreenFixture;

// Runs its hook, once, as it is cleaned up.
class CleanedScreen : public Screen {
public:
    std::function<void()> whileCleaningUp;
    void cleanup() override {
        Screen::cleanup();
        if (auto f = std::exchange(whileCleaningUp, nullptr)) f();
    }

protected:
    ~CleanedScreen() override = default;
};

enum class Ask { End, EndThenNewRun, PopTheLastScene };

const struct {
    const char* what;
    Ask ask;
} kAsks[] = {{"an end", Ask::End},
             {"an end, then a new run", Ask::EndThenNewRun},
             {"a pop of the last scene", Ask::PopTheLastScene}};

class EndFromCleanup : public ScreenFixture {
protected:
    CleanedScreen* cleaned(const char* name) {
        CleanedScreen* s = CCScene::node<CleanedScreen>();
        s->name = name;
        s->log = &log;
        return s;
    }

    void askFrom(CleanedScreen* s, Ask ask, Screen* newRun) {
        s->whileCleaningUp = [this, ask, newRun] {
            if (ask == Ask::PopTheLastScene) {
                // Only the switch's scene is left on the stack.
                ASSERT_EQ(director->sceneStackCount(), 1u);
                director->popScene();
                return;
            }
            director->end();
            if (ask != Ask::EndThenNewRun) return;
            director->setOpenGLView(view);
            director->runWithScene(newRun);
        };
    }

    // After the switch: the new run alone runs and hears touches, or nothing runs.
    void expectAfter(Ask ask, Screen* newRun, Screen* never) {
        refresh(10);
        EXPECT_EQ(never->enters, 0);
        CCTouchDispatcher* d = CCTouchDispatcher::sharedDispatcher();
        if (ask != Ask::EndThenNewRun) {
            EXPECT_EQ(director->runningScene(), nullptr);
            EXPECT_TRUE(d->standardHandlers().empty());
            EXPECT_EQ(newRun->enters, 0);
            return;
        }
        EXPECT_EQ(director->runningScene(), newRun);
        EXPECT_EQ(newRun->enters, 1);
        EXPECT_EQ(newRun->didFinish, 1);
        EXPECT_EQ(d->standardHandlers().size(), 1u);
        ASSERT_TRUE(dispatching());
        touch();
        EXPECT_EQ(newRun->layer->touches, 1);
    }
};

TEST_F(EndFromCleanup, TheSceneAReplaceLeavesLeavesOnce) {
    for (const auto& c : kAsks) {
        SCOPED_TRACE(c.what);
        CleanedScreen* a = cleaned("a");
        Screen* b = screen("b");
        Screen* fresh = screen("fresh");
        start(a);
        askFrom(a, c.ask, fresh);
        director->replaceScene(b);
        refresh(1);
        transtest::Log ofA;
        for (const std::string& line : log)
            if (line.rfind("a.", 0) == 0) ofA.push_back(line);
        EXPECT_EQ(ofA, (transtest::Log{"a.onExit", "a.cleanup"}));
        EXPECT_EQ(a->exits, 1);
        EXPECT_EQ(a->cleanups, 1);
        EXPECT_FALSE(a->layer->isRunning());
        expectAfter(c.ask, fresh, b);
        EXPECT_EQ(a->exits, 1);
        EXPECT_EQ(a->layer->touches, 0);
        endRun();
    }
}

class EndFromCleanupOfACutShortTransition : public EndFromCleanup, public ::testing::WithParamInterface<Kind> {};

// The switch to c cuts the transition short: both of its scenes leave with
// it, and either may ask from its cleanup.
TEST_P(EndFromCleanupOfACutShortTransition, BothScenesLeaveOnce) {
    for (bool fromOutgoing : {true, false})
        for (const auto& c : kAsks) {
            SCOPED_TRACE(std::string(c.what) +
                         (fromOutgoing ? " from the outgoing scene" : " from the incoming scene"));
            CleanedScreen* a = cleaned("a");
            CleanedScreen* b = cleaned("b");
            Screen* cut = screen("c");
            Screen* fresh = screen("fresh");
            start(a);
            director->replaceScene(GetParam().make(0.5f, b));
            refresh(10);
            ASSERT_TRUE(b->isRunning());
            askFrom(fromOutgoing ? a : b, c.ask, fresh);
            director->replaceScene(cut);
            refresh(1);
            EXPECT_EQ(a->exits, 1);
            EXPECT_EQ(a->cleanups, 1);
            EXPECT_EQ(b->exits, 1);
            EXPECT_EQ(b->cleanups, 1);
            EXPECT_FALSE(a->layer->isRunning());
            EXPECT_FALSE(b->layer->isRunning());
            expectAfter(c.ask, fresh, cut);
            EXPECT_EQ(a->exits, 1);
            EXPECT_EQ(b->exits, 1);
            EXPECT_EQ(a->layer->touches + b->layer->touches, 0);
            endRun();
        }
}

INSTANTIATE_TEST_SUITE_P(Every, EndFromCleanupOfACutShortTransition, ::testing::ValuesIn(transtest::allKinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
