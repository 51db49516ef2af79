// The rolling scene in the real window (the window backend under Xvfb, the
// game's own application delegate), played with the mouse as the README says:
// the button pressed on what the picture draws for the left finger, with Alt
// (a second finger mirrored across the centre line) or Alt+Shift (one moving
// in parallel) held, and dragged as the stage's hint shows. The two-finger
// stages pass on every device profile.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "Classes/Views/PlayView.h"
#include "engine/core/CCScene.h"
#include "host/uikit/UIImageView.h"
#include "host/uikit/UIScreen.h"
#include "support/sdl_events.h"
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

class RollingWindow : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override { game_.setUp(GetParam().profile); }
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

    WindowGame game_;
    Ref<PlayView> play_;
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

    // Anywhere up the drawn tobacco's left end (its pile lies around y 200,
    // 26 high either way on the first picture), Alt's press pinches: one
    // step in moves two pictures on, one step out two back.
    for (float y : {180.0f, 192.0f, 200.0f, 215.0f}) {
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

    // Each stage from its cue on its first picture (the fingertip at the
    // tobacco's left end, the left thumb on the log), dragged as its hint
    // shows: inwards to pinch, down to slide, up to roll.
    const Uint16 slide = GetParam().slide == Slide::Mirrored ? KMOD_LALT : (KMOD_LALT | KMOD_LSHIFT);
    const struct {
        int stage;
        CGPoint cue;
        CGPoint by;
        Uint16 mods;
    } stages[] = {
        {0, {27, 192}, {5, 0}, KMOD_LALT},
        {1, {165, 203}, {0, 5}, slide},
        {2, {165, 239}, {0, -5}, slide},
    };
    for (const auto& st : stages) {
        SCOPED_TRACE("stage " + std::to_string(st.stage));
        ASSERT_EQ(v->rollStep(), st.stage);
        auto going = [&] { return v->rollStep() == st.stage; };
        // Three tries, as a player lifts and starts again.
        for (int tries = 0; tries < 3 && going(); ++tries) drag(st.mods, drawn(st.cue.x, st.cue.y), st.by, 12, going);
        ASSERT_FALSE(going()) << "stuck at picture " << v->curRollID();
    }
    EXPECT_EQ(v->rollStep(), 3);
    EXPECT_EQ(v->curRollID(), 52);
}

}  // namespace
