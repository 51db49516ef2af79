// A transition handed to the director and superseded before it ever ran, for
// every kind of transition: it takes no part in the run, and the scene that
// runs instead hears touches, for good. The game meets it when a fade home and
// a tournament's end (which replaces the scene at once) fall in one frame.
#include <gtest/gtest.h>

#include <string>

#include "transition_fixture.h"

namespace {

using transtest::Kind;
using transtest::Screen;
using transtest::ScreenFixture;

class SupersededTransition : public ScreenFixture, public ::testing::WithParamInterface<Kind> {};

TEST_P(SupersededTransition, TheSceneThatRunsInsteadHearsTouches) {
    enum class Then { ReplacedByAScene, PushedAndPopped, ReplacedByAFade };
    const struct {
        const char* what;
        Then then;
    } cases[] = {{"replaced by a scene", Then::ReplacedByAScene},
                 {"pushed, then popped", Then::PushedAndPopped},
                 {"replaced by a fade", Then::ReplacedByAFade}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Screen* a = screen("a");
        Screen* b = screen("b");
        Screen* menu = screen("menu");
        start(a);
        CCTransitionScene* t = GetParam().make(0.3f, b);
        ASSERT_NE(t, nullptr);
        Screen* runs = menu;
        switch (c.then) {
            case Then::ReplacedByAScene:
                director->replaceScene(t);
                director->replaceScene(menu);
                break;
            case Then::PushedAndPopped:
                director->pushScene(t);
                director->popScene();
                runs = a;
                break;
            case Then::ReplacedByAFade:
                director->replaceScene(t);
                director->replaceScene(CCTransitionFade::transitionWithDuration(0.2f, menu));
                break;
        }
        ASSERT_GT(framesUntilRunning(runs, 60), 0);
        refresh(60);
        EXPECT_EQ(director->runningScene(), runs);
        EXPECT_EQ(director->sceneStackCount(), 1u);
        EXPECT_EQ(b->enters, 0);
        EXPECT_EQ(runs->enters, 1);
        EXPECT_EQ(runs->didFinish, 1);
        EXPECT_TRUE(dispatching());
        for (int tap = 1; tap <= 3; ++tap) {
            touch();
            refresh(20);
        }
        EXPECT_EQ(runs->layer->touches, 3);
        EXPECT_EQ(b->layer->touches, 0);

        endRun();
    }
}

INSTANTIATE_TEST_SUITE_P(Every, SupersededTransition, ::testing::ValuesIn(transtest::allKinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
