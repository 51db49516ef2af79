// The fade through a colour, frame by frame as the GL view presents it: the
// outgoing picture darkens into the colour, one frame is the colour alone,
// and the incoming picture comes out of it. The game fades through black at
// 0.5, 0.6 and 1.0 s. Set LQ_TEST_SHOTS to a directory to look at the frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/CCLayer.h"
#include "sprite_fixture.h"
#include "transition_fixture.h"

namespace {

using transtest::TransitionFixture;

struct FadeCase {
    const char* name;
    float duration;
    _ccColor3B colour;
};

// Failure messages name the case.
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

// A scene filled with one opaque colour.
CCScene* filledScene(_ccColor3B c) {
    CCScene* s = CCScene::node();
    s->addChild(CCLayerColor::layerWithColor(ccc4(c.r, c.g, c.b, 255)));
    return s;
}

// Largest difference of any pixel of the frame from the colour.
int farthestFrom(const lqImageBuffer& frame, _ccColor3B c) {
    int worst = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.at(x, y);
            worst = std::max({worst, std::abs(p[0] - c.r), std::abs(p[1] - c.g), std::abs(p[2] - c.b)});
        }
    return worst;
}

// The frame's alpha is whatever blending left there; a person looks at the colours.
void saveOpaqueShot(const lqImageBuffer& frame, const std::string& name) {
    lqImageBuffer opaque = frame;
    for (size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 255;
    lqtest::saveShot(opaque, name);
}

class FadeFrames : public TransitionFixture, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(FadeFrames, GoesThroughTheColourAtTheMiddle) {
    const FadeCase& c = GetParam();
    const _ccColor3B red{255, 0, 0}, blue{0, 0, 255};
    CCScene* in = filledScene(blue);
    start(filledScene(red));
    director->replaceScene(CCTransitionFade::transitionWithDuration(c.duration, in, c.colour));

    // Each presented frame, as the distance from red, from blue and from the colour.
    struct Frame {
        int fromRed, fromBlue, fromColour;
        uint8_t centre[4];
    };
    std::vector<Frame> frames;
    const int expected = static_cast<int>(c.duration * 60 + 0.5f);
    for (int i = 0; i < expected + 10 && director->runningScene() != in; ++i) {
        refresh(1);
        const lqImageBuffer& f = view->layerContents();
        Frame fr{farthestFrom(f, red), farthestFrom(f, blue), farthestFrom(f, c.colour), {}};
        std::copy(f.at(160, 240), f.at(160, 240) + 4, fr.centre);
        frames.push_back(fr);
        char name[64];
        std::snprintf(name, sizeof name, "fade_%s_%03d", c.name, i);
        saveOpaqueShot(f, name);
    }
    ASSERT_EQ(director->runningScene(), in);
    ASSERT_GE(frames.size(), static_cast<size_t>(expected));

    // The switch frame still shows the outgoing scene untouched.
    EXPECT_EQ(frames.front().fromRed, 0);
    // The frame nearest the colour lies at the middle and is the colour alone.
    auto darkest = std::min_element(frames.begin(), frames.end(),
                                    [](const Frame& a, const Frame& b) { return a.fromColour < b.fromColour; });
    int middle = static_cast<int>(darkest - frames.begin());
    EXPECT_LE(darkest->fromColour, 1) << "centre " << +darkest->centre[0] << "," << +darkest->centre[1] << ","
                                      << +darkest->centre[2];
    EXPECT_NEAR(middle, expected / 2 + 1, 1);
    // Before it only the outgoing picture shows, ever more covered; after it
    // only the incoming one, ever less covered. (Red or blue under a grey
    // keeps the other two channels equal.)
    for (int i = 1; i < middle; ++i) {
        EXPECT_EQ(frames[i].centre[1], frames[i].centre[2]) << "frame " << i << ": incoming scene shown early";
        EXPECT_LE(frames[i].fromColour, frames[i - 1].fromColour) << "frame " << i;
    }
    for (size_t i = middle + 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].centre[0], frames[i].centre[1]) << "frame " << i << ": outgoing scene shown late";
        EXPECT_GE(frames[i].fromColour, frames[i - 1].fromColour) << "frame " << i;
    }
    // The hand-over frame shows the incoming scene uncovered.
    EXPECT_EQ(frames.back().fromBlue, 0);
}

INSTANTIATE_TEST_SUITE_P(Durations, FadeFrames,
                         ::testing::Values(FadeCase{"black_0_5", 0.5f, {0, 0, 0}},
                                           FadeCase{"black_0_6", 0.6f, {0, 0, 0}},
                                           FadeCase{"black_1_0", 1.0f, {0, 0, 0}},
                                           FadeCase{"white_0_5", 0.5f, {255, 255, 255}}),
                         [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

// Notes the colour layer's opacity when the scenes swap visibility.
class SwapProbeFade : public CCTransitionFade {
public:
    int opacityAtSwap = -1;
    bool inVisibleBeforeSwap = true;
    void hideOutShowIn() override {
        auto* layer = dynamic_cast<CCLayerColor*>(getChildByTag(kCCTransitionFadeTag));
        opacityAtSwap = layer ? layer->opacity() : -1;
        inVisibleBeforeSwap = inScene_->visible();
        CCTransitionFade::hideOutShowIn();
    }
};

TEST_F(TransitionFixture, FadeLayerIsTransparentAtTheStartOpaqueAtTheSwapAndGoneAfterwards) {
    CCScene* in = CCScene::node();
    start(CCScene::node());
    SwapProbeFade* fade = CCTransitionFade::transitionWithDuration<SwapProbeFade>(0.5f, in, ccc3(10, 20, 30));
    director->replaceScene(fade);
    refresh(1);
    auto* layer = dynamic_cast<CCLayerColor*>(fade->getChildByTag(kCCTransitionFadeTag));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->color(), ccc3(10, 20, 30));
    EXPECT_EQ(layer->opacity(), 0);
    EXPECT_EQ(layer->zOrder(), 2);
    EXPECT_FALSE(in->visible());
    ASSERT_GT(framesUntilRunning(in, 60), 0);
    EXPECT_EQ(fade->opacityAtSwap, 255);
    EXPECT_FALSE(fade->inVisibleBeforeSwap);
    EXPECT_EQ(fade->getChildByTag(kCCTransitionFadeTag), nullptr);
}

}  // namespace

namespace {

using transtest::TransitionFixture;

TEST_F(TransitionFixture, MoveInFrameShowsTheIncomingSceneOverTheOutgoingOneUpToItsEdge) {
    CCScene* in = filledScene({0, 0, 255});
    start(filledScene({255, 0, 0}));
    begin(CCTransitionMoveInL::transitionWithDuration(1.0f, in));
    refresh(30);
    // Eased out at rate 2: at half time the scene has come sqrt(0.5) of the way.
    float edge = in->position().x + 320;
    ASSERT_NEAR(edge, 320 * 0.7071f, 1);
    const lqImageBuffer& f = view->layerContents();
    saveOpaqueShot(f, "move_in_l_half");
    int e = static_cast<int>(edge);
    EXPECT_TRUE(lqtest::colourNear(f.at(e - 3, 240), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(lqtest::colourNear(f.at(e + 3, 240), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(lqtest::colourNear(f.at(2, 2), {0, 0, 255, 255}, 0));
}

TEST_F(TransitionFixture, FlipTurnsTheOutgoingSceneEdgeOnAtTheMiddle) {
    CCScene* in = filledScene({0, 0, 255});
    start(filledScene({255, 0, 0}));
    begin(CCTransitionFlipX::transitionWithDuration(1.0f, in, kCCTransitionLeftNearer));
    refresh(15);
    const lqImageBuffer& quarter = view->layerContents();
    saveOpaqueShot(quarter, "flip_x_quarter");
    // Turned 45 degrees about the vertical axis: narrower than the window,
    // the window's centre still red, nothing blue yet.
    EXPECT_TRUE(lqtest::colourNear(quarter.at(160, 240), {255, 0, 0, 255}, 0));
    EXPECT_EQ(farthestFrom(quarter, {0, 0, 255}), 255);
    refresh(30);
    const lqImageBuffer& threeQuarters = view->layerContents();
    saveOpaqueShot(threeQuarters, "flip_x_three_quarters");
    EXPECT_TRUE(lqtest::colourNear(threeQuarters.at(160, 240), {0, 0, 255, 255}, 0));
    EXPECT_EQ(farthestFrom(threeQuarters, {255, 0, 0}), 255);
}

}  // namespace
