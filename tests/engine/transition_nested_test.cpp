// A transition whose incoming scene is itself a transition, for every kind of
// transition as the outer and as the inner one: it is refused where it is
// made, with one log line, and the running scene runs on and hears touches.
// The inner transition, made apart, still runs on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/foundation/NSLog.h"
#include "transition_fixture.h"

namespace {

using transtest::Kind;
using transtest::Screen;
using transtest::ScreenFixture;

std::vector<std::string>* gLines = nullptr;

void captureLine(const std::string& line) {
    if (gLines) gLines->push_back(line);
}

class NestedTransition : public ScreenFixture, public ::testing::WithParamInterface<Kind> {};

TEST_P(NestedTransition, IsRefusedWhereItIsMadeAndTheRunningSceneRunsOn) {
    for (bool kindOutside : {true, false}) {
        SCOPED_TRACE(kindOutside ? "the kind around a slide-in" : "a fade around the kind");
        Screen* a = screen("a");
        Screen* b = screen("b");
        start(a);
        // The outer one the longer, then the shorter.
        CCTransitionScene* inner =
            kindOutside ? CCTransitionSlideInL::transitionWithDuration(0.2f, b) : GetParam().make(0.4f, b);
        ASSERT_NE(inner, nullptr);

        std::vector<std::string> lines;
        gLines = &lines;
        lqSetLogSink(captureLine);
        CCTransitionScene* outer =
            kindOutside ? GetParam().make(0.4f, inner) : CCTransitionFade::transitionWithDuration(0.2f, inner);
        lqSetLogSink(nullptr);
        gLines = nullptr;
        EXPECT_EQ(outer, nullptr);
        EXPECT_EQ(lines.size(), 1u);

        if (outer) director->replaceScene(outer);
        refresh(60);
        EXPECT_EQ(director->runningScene(), a);
        EXPECT_TRUE(a->isRunning());
        EXPECT_EQ(a->exits, 0);
        EXPECT_EQ(b->enters, 0);
        ASSERT_TRUE(dispatching());
        touch();
        EXPECT_EQ(a->layer->touches, 1);

        // The inner transition takes a out and b in, once each.
        director->replaceScene(inner);
        ASSERT_GT(framesUntilRunning(b, 120), 0) << "never handed over";
        refresh(30);
        EXPECT_EQ(director->runningScene(), b);
        EXPECT_EQ(a->exits, 1);
        EXPECT_EQ(a->cleanups, 1);
        EXPECT_EQ(b->enters, 1);
        EXPECT_EQ(b->didFinish, 1);
        ASSERT_TRUE(dispatching());
        touch();
        EXPECT_EQ(b->layer->touches, 1);
        EXPECT_EQ(a->layer->touches, 1);

        endRun();
    }
}

INSTANTIATE_TEST_SUITE_P(Every, NestedTransition, ::testing::ValuesIn(transtest::allKinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
