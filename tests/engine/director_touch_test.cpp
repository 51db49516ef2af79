// Touches at a switch to a plain scene, for every way the director makes one:
// they come back before the scene enters, so what the scene decides as it
// enters holds from the switch's own frame. An intro that switches touches off
// hears no tap, and a splash that moves on with a fade hears none in the frame
// before the fade starts.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "transition_fixture.h"

namespace {

using transtest::Screen;
using transtest::ScreenFixture;

// A screen that does something once, as it next enters.
class Entering : public Screen {
public:
    std::function<void()> asItEnters;

    void onEnter() override {
        Screen::onEnter();
        if (auto f = std::exchange(asItEnters, nullptr)) f();
    }

protected:
    ~Entering() override = default;
};

// How the director comes to switch to the scene.
enum class Switch { Run, Replace, Push, PopBack };

const char* name(Switch s) {
    switch (s) {
        case Switch::Run: return "Run";
        case Switch::Replace: return "Replace";
        case Switch::Push: return "Push";
        case Switch::PopBack: return "PopBack";
    }
    return "";
}

// Failure messages name the case.
void PrintTo(Switch s, std::ostream* os) { *os << name(s); }

class PlainSwitchTouches : public ScreenFixture, public ::testing::WithParamInterface<Switch> {
protected:
    Entering* entering(const char* label) {
        Entering* s = CCScene::node<Entering>();
        s->name = label;
        s->log = &log;
        return s;
    }

    // The director runs what comes before the switch to `s`.
    void before(Entering* s) {
        switch (GetParam()) {
            case Switch::Run: break;
            case Switch::Replace:
            case Switch::Push: start(screen("first")); break;
            case Switch::PopBack:
                start(s);
                director->pushScene(screen("over"));
                refresh(1);
                ASSERT_FALSE(s->isRunning());
                break;
        }
    }

    // The switch to `s` is asked; the next frame makes it.
    void ask(Entering* s) {
        switch (GetParam()) {
            case Switch::Run: director->runWithScene(s); break;
            case Switch::Replace: director->replaceScene(s); break;
            case Switch::Push: director->pushScene(s); break;
            case Switch::PopBack: director->popScene(); break;
        }
    }
};

TEST_P(PlainSwitchTouches, WhatTheSceneDecidesAsItEntersHoldsFromTheSwitchsFrame) {
    enum class Entry { SwitchesTouchesOff, MovesOnWithAFade };
    const struct {
        const char* what;
        Entry entry;
    } cases[] = {{"an intro that must not be tapped", Entry::SwitchesTouchesOff},
                 {"a splash that fades to the menu", Entry::MovesOnWithAFade}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Entering* s = entering("s");
        Screen* menu = screen("menu");
        before(s);
        if (c.entry == Entry::SwitchesTouchesOff) {
            s->asItEnters = [] { CCTouchDispatcher::sharedDispatcher()->setDispatchEvents(false); };
        } else {
            s->asItEnters = [&] { director->replaceScene(CCTransitionFade::transitionWithDuration(0.2f, menu)); };
        }
        ask(s);

        // A tap after every frame, starting with the switch's own.
        refresh(1);
        ASSERT_EQ(director->runningScene(), s);
        EXPECT_EQ(s->enters, GetParam() == Switch::PopBack ? 2 : 1);
        EXPECT_FALSE(dispatching());
        touch();
        if (c.entry == Entry::SwitchesTouchesOff) {
            for (int frame = 2; frame <= 4; ++frame) {
                refresh(1);
                EXPECT_FALSE(dispatching()) << "frame " << frame;
                touch();
            }
            // The intro moves on: the next screen hears its taps.
            director->replaceScene(menu);
            refresh(1);
            ASSERT_EQ(director->runningScene(), menu);
            touch();
        } else {
            for (int frame = 2; frame <= 60 && director->runningScene() != menu; ++frame) {
                refresh(1);
                touch();
            }
            ASSERT_EQ(director->runningScene(), menu);
            EXPECT_EQ(menu->enters, 1);
        }
        EXPECT_EQ(menu->layer->touches, 1);
        EXPECT_EQ(s->layer->touches, 0);

        endRun();
    }
}

INSTANTIATE_TEST_SUITE_P(Every, PlainSwitchTouches,
                         ::testing::Values(Switch::Run, Switch::Replace, Switch::Push, Switch::PopBack),
                         [](const ::testing::TestParamInfo<Switch>& info) { return std::string(name(info.param)); });

}  // namespace
