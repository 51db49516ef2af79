// The rolling scene in the real window (the window backend under Xvfb, the
// game's own application delegate), played with the mouse as the README says:
// the button pressed on what the picture draws for the left finger, with Alt
// (a second finger mirrored across the centre line) or Alt+Shift (one moving
// in parallel) held, and dragged as the stage's hint shows. The two-finger
// stages pass on every device profile, also through real X input on a desktop
// whose window manager keeps Alt and the button for itself (then with Ctrl).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "Classes/Views/PlayView.h"
#include "engine/core/CCScene.h"
#include "host/uikit/UIImageView.h"
#include "host/uikit/UIScreen.h"
#include "support/sdl_events.h"
#include "support/x_input.h"
#include "window_game.h"

namespace {

// How the second finger of the sliding and rolling stages is made; pinching
// always takes Alt's mirrored one.
enum class Slide { Mirrored, Parallel };

struct WindowCase {
    const char* profile;
    Slide slide;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.profile << (c.slide == Slide::Mirrored ? ", Alt" : ", Alt+Shift");
}

std::string windowCaseName(const ::testing::TestParamInfo<WindowCase>& info) {
    std::string n = std::string(info.param.profile) + (info.param.slide == Slide::Mirrored ? "_alt" : "_alt_shift");
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

// The game in the window with the rolling scene open, and where its picture
// draws what a player aims at.
class RollingWindowGame : public ::testing::Test {
protected:
    void TearDown() override {
        play_ = nullptr;
        game_.tearDown();
    }
    void refresh(int n = 1) { game_.refresh(n); }

    // The game launched in the window, the rolling scene running and past its start wait.
    void openRollingScene() {
        ASSERT_NO_FATAL_FAILURE(game_.launch());
        ASSERT_EQ(game_.backend()->displayScale(), 1.0f);  // window pixels are screen pixels
        play_ = PlayView::node();
        CCScene* scene = CCScene::node();
        scene->addChild(play_);
        CCDirector::sharedDirector()->replaceScene(scene);
        for (int i = 0; i < 2 * PlayView::kStartWait && !play_->pictureView(); ++i) refresh();
        ASSERT_NE(play_->pictureView(), nullptr);
        ASSERT_NE(play_->pictureView()->superview(), nullptr);
    }

    // Where the picture draws a design point (view axes, the picture's middle
    // at 240, 184), in window pixels: read from where the picture view stands.
    SDL_Point drawn(float x, float y) const {
        const CGRect f = play_->pictureView()->frame();
        const float s = g_GameUtils->scale();
        const float px = UIScreen::mainScreen()->scale();
        const float vx = CGRectGetMidX(f) + (x - 240) * s, vy = CGRectGetMidY(f) + (y - 184) * s;
        return {static_cast<int>(std::lround(vx * px)), static_cast<int>(std::lround(vy * px))};
    }
    // Window pixels for points (the stages' step limits are in points).
    int pixels(float points) const { return static_cast<int>(std::lround(points * UIScreen::mainScreen()->scale())); }

    WindowGame game_;
    Ref<PlayView> play_;
};

// The stages with two fingers, each from its cue on its first picture (the
// fingertip at the tobacco's left end, the left thumb on the log), dragged as
// its hint shows: inwards to pinch, down to slide, up to roll.
struct TwoFingerStage {
    int stage;
    CGPoint cue;
    CGPoint by;
};
const TwoFingerStage kTwoFingerStages[] = {
    {0, {27, 192}, {5, 0}},
    {1, {165, 203}, {0, 5}},
    {2, {165, 239}, {0, -5}},
};
// Anywhere up the drawn tobacco's left end (its pile lies around y 200, 26
// high either way on the first picture) a pinch must take.
const float kTobaccoLeftEndHeights[] = {180, 192, 200, 215};

class RollingWindow : public RollingWindowGame, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override { game_.setUp(GetParam().profile); }

    // The button goes down at `at` with the modifiers held, the mouse moves
    // `by` points a refresh while `going` holds (at most `steps` times), and
    // the button comes up.
    template <class Going>
    void drag(Uint16 mods, SDL_Point at, CGPoint by, int steps, Going going) {
        pushModifiers(mods);
        pushMouse(SDL_MOUSEBUTTONDOWN, at.x, at.y);
        refresh();
        for (int i = 0; i < steps && going(); ++i) {
            at.x += pixels(by.x);
            at.y += pixels(by.y);
            pushMouse(SDL_MOUSEMOTION, at.x, at.y);
            refresh();
        }
        pushMouse(SDL_MOUSEBUTTONUP, at.x, at.y);
        pushModifiers(KMOD_NONE);
        refresh();
    }
};

const WindowCase kWindowCases[] = {
    {"phone", Slide::Mirrored},        {"phone", Slide::Parallel},      {"phone-retina", Slide::Mirrored},
    {"phone-retina", Slide::Parallel}, {"phone-wide", Slide::Mirrored}, {"phone-wide", Slide::Parallel},
    {"tablet", Slide::Mirrored},       {"tablet", Slide::Parallel},
};
INSTANTIATE_TEST_SUITE_P(Profiles, RollingWindow, ::testing::ValuesIn(kWindowCases), windowCaseName);

TEST_P(RollingWindow, AMousePlayerPassesTheTwoFingerStagesFromWhatThePictureDraws) {
    ASSERT_NO_FATAL_FAILURE(openRollingScene());
    PlayView* v = play_.get();

    // Anywhere up the tobacco's left end, Alt's press pinches: one step in
    // moves two pictures on, one step out two back.
    for (float y : kTobaccoLeftEndHeights) {
        SCOPED_TRACE("pressed at the left end, design y " + std::to_string(y));
        ASSERT_EQ(v->curRollID(), 1);
        int after = 0;
        pushModifiers(KMOD_LALT);
        SDL_Point at = drawn(30, y);
        pushMouse(SDL_MOUSEBUTTONDOWN, at.x, at.y);
        refresh();
        pushMouse(SDL_MOUSEMOTION, at.x + pixels(5), at.y);
        refresh();
        after = v->curRollID();
        pushMouse(SDL_MOUSEMOTION, at.x, at.y);
        refresh();
        pushMouse(SDL_MOUSEBUTTONUP, at.x, at.y);
        pushModifiers(KMOD_NONE);
        refresh();
        EXPECT_EQ(after, 3);
        EXPECT_EQ(v->curRollID(), 1);
    }

    // Pinching always takes Alt's mirrored finger; sliding and rolling the
    // case's.
    const Uint16 slide = GetParam().slide == Slide::Mirrored ? KMOD_LALT : (KMOD_LALT | KMOD_LSHIFT);
    for (const TwoFingerStage& st : kTwoFingerStages) {
        SCOPED_TRACE("stage " + std::to_string(st.stage));
        ASSERT_EQ(v->rollStep(), st.stage);
        auto going = [&] { return v->rollStep() == st.stage; };
        // Three tries, as a player lifts and starts again.
        for (int tries = 0; tries < 3 && going(); ++tries)
            drag(st.stage == 0 ? Uint16{KMOD_LALT} : slide, drawn(st.cue.x, st.cue.y), st.by, 12, going);
        ASSERT_FALSE(going()) << "stuck at picture " << v->curRollID();
    }
    EXPECT_EQ(v->rollStep(), 3);
    EXPECT_EQ(v->curRollID(), 52);
}

// Real X input (the server's own pointer and key events, made through XTEST)
// on a desktop whose window manager keeps Alt and the left button for moving
// windows, as many do by default: its passive grab on the root window takes
// every Alt+press, so the game never sees one. Ctrl makes the second finger
// instead, and a player passes the two-finger stages with it.
class RollingWindowUnderAWindowManager : public RollingWindowGame, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(game_.setUp(GetParam()));
        std::string why;
        ASSERT_TRUE(x_.open(std::getenv("DISPLAY"), &why)) << why;
        x_.grabButtonForTheWindowManager(1, lqtest::XInput::kAlt);
    }
    void TearDown() override {
        x_.close();
        RollingWindowGame::TearDown();
    }

    // Presses the left button at `at` (window pixels) with `keys` held, moves
    // `by` points a refresh while `going` holds (at most `steps` times), and
    // lets go of the button and then the keys. Each input reaches the window
    // before the refresh that takes it.
    template <class Going>
    void drag(const std::vector<lqtest::XInput::Key>& keys, SDL_Point at, CGPoint by, int steps, Going going) {
        x_.moveTo(window_, at.x, at.y);
        for (auto k : keys) x_.key(k, true);
        x_.button(1, true);
        refresh();
        for (int i = 0; i < steps && going(); ++i) {
            at.x += pixels(by.x);
            at.y += pixels(by.y);
            x_.moveTo(window_, at.x, at.y);
            refresh();
        }
        x_.button(1, false);
        for (auto k : keys) x_.key(k, false);
        refresh();
    }

    lqtest::XInput x_;
    unsigned long window_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Profiles, RollingWindowUnderAWindowManager,
                         ::testing::Values("phone", "phone-retina", "phone-wide", "tablet"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

TEST_P(RollingWindowUnderAWindowManager, CtrlMakesTheSecondFingerThatAltCannot) {
    using Key = lqtest::XInput::Key;
    ASSERT_NO_FATAL_FAILURE(openRollingScene());
    window_ = x_.topLevelWindow();
    ASSERT_NE(window_, 0u);
    PlayView* v = play_.get();
    const auto stays = [] { return true; };
    const SDL_Point leftEnd = drawn(kTwoFingerStages[0].cue.x, kTwoFingerStages[0].cue.y);

    // The window manager takes Alt's press: the game sees no finger at all.
    drag({Key::Alt}, leftEnd, {5, 0}, 6, stays);
    EXPECT_EQ(v->curRollID(), 1) << "Alt's press reached the game past the window manager's grab";

    // Ctrl's press pinches anywhere up the tobacco's left end: one step in
    // moves two pictures on, one step out two back.
    for (float y : kTobaccoLeftEndHeights) {
        SCOPED_TRACE("pressed at the left end, design y " + std::to_string(y));
        ASSERT_EQ(v->curRollID(), 1);
        const SDL_Point at = drawn(kTwoFingerStages[0].cue.x, y);
        int after = 0, back = 0;
        x_.moveTo(window_, at.x, at.y);
        x_.key(Key::Ctrl, true);
        x_.button(1, true);
        refresh();
        x_.moveTo(window_, at.x + pixels(5), at.y);
        refresh();
        after = v->curRollID();
        x_.moveTo(window_, at.x, at.y);
        refresh();
        back = v->curRollID();
        x_.button(1, false);
        x_.key(Key::Ctrl, false);
        refresh();
        EXPECT_EQ(after, 3);
        EXPECT_EQ(back, 1);
    }

    // Stage by stage: Ctrl pinches and slides (mirrored), Ctrl+Shift rolls
    // (in parallel).
    for (const TwoFingerStage& st : kTwoFingerStages) {
        SCOPED_TRACE("stage " + std::to_string(st.stage));
        ASSERT_EQ(v->rollStep(), st.stage);
        auto going = [&] { return v->rollStep() == st.stage; };
        const auto keys = st.stage == 2 ? std::vector<Key>{Key::Ctrl, Key::Shift} : std::vector<Key>{Key::Ctrl};
        for (int tries = 0; tries < 3 && going(); ++tries) drag(keys, drawn(st.cue.x, st.cue.y), st.by, 12, going);
        ASSERT_FALSE(going()) << "stuck at picture " << v->curRollID();
    }
    EXPECT_EQ(v->rollStep(), 3);
    EXPECT_EQ(v->curRollID(), 52);
}

}  // namespace
