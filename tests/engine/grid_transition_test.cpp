// Transitions that run grid effects: page turn, tiles switching off, splits,
// fading tiles. A red outgoing scene gives way to a blue incoming one.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/render/CCProgressTimer.h"
#include "engine/transitions/CCTransitionGrid.h"
#include "engine/transitions/CCTransitionPageTurn.h"
#include "engine/transitions/CCTransitionRadial.h"
#include "grid_fixture.h"
#include "host/foundation/LQRandom.h"

namespace {

using lqtest::GridFixture;

// Each scene is a single solid colour, so any sampled pixel shows which scene is visible at that
// point; same() and share() compare against these values.
constexpr _ccColor4B kRed{255, 0, 0, 255};
constexpr _ccColor4B kBlue{0, 0, 255, 255};
constexpr _ccColor4B kBlack{0, 0, 0, 255};

// Adds the red-to-blue setup and pixel sampling used by every test in this file; out and in keep
// pointers to the two scenes so tests can still check their grids and visibility while the
// director owns them.
class GridTransitions : public GridFixture {
protected:
    // sceneWith wraps one full-window colour layer in a scene.
    CCScene* solid(_ccColor4B colour) { return sceneWith(CCLayerColor::layerWithColor(colour)); }

    // Runs the red scene, then puts the transition in; one frame later it runs.
    CCTransitionScene* begin(const std::function<CCTransitionScene*(CCScene*)>& make) {
        // Both scenes are rebuilt on every call, so a test that calls begin twice compares two
        // fresh runs.
        out = solid(kRed);
        in = solid(kBlue);
        // When a scene is already running, as in the second begin of the tile-order test, it is
        // replaced; runWithScene is used only when nothing runs yet.
        if (director->runningScene()) director->replaceScene(out);
        else director->runWithScene(out);
        // One frame lets the red scene become the running scene before the transition is built, so
        // the transition finds it as its outgoing scene.
        refresh(1);
        CCTransitionScene* t = make(in);
        director->replaceScene(t);
        refresh(1);
        // This is an EXPECT rather than an ASSERT, so the caller still gets the transition back
        // and can keep checking.
        EXPECT_EQ(director->runningScene(), t);
        return t;
    }

    // Share of sampled pixels of the frame showing a colour.
    float share(_ccColor4B colour) {
        // Samples every sixth pixel, starting two in from each edge. A 320 x 480 frame gives 53
        // columns by 80 rows, or 4240 samples, each compared within a tolerance of 8.
        const lqImageBuffer& f = view->layerContents();
        int hits = 0, all = 0;
        for (int y = 2; y < f.height; y += 6)
            for (int x = 2; x < f.width; x += 6) {
                ++all;
                hits += same(colourAt(x, y), colour, 8);
            }
        // The result is a fraction from 0 to 1, which the checks compare against thresholds such
        // as 0.05 and 0.99.
        return static_cast<float>(hits) / static_cast<float>(all);
    }

    // Both stay null until begin runs or a test fills them in itself.
    CCScene* out = nullptr;
    CCScene* in = nullptr;
};

// Describes one grid transition case: which node should hold the grid, how big the grid is, which
// grid class it uses, and which scene is drawn on top.
struct Recipe {
    const char* name;
    std::function<CCTransitionScene*(CCScene*)> make;
    // Where the grid lies: 'o' the outgoing scene, 'i' the incoming one, 't' the transition.
    char gridOn;
    // The grid size expected from gridSize() once the effect has started.
    ccGridSize size;
    // True when the grid should be a CCTiledGrid3D. In the cases below, only the page turns use a
    // grid that is not tiled.
    bool tiled;
    // The expected value of isInSceneOnTop().
    bool inOnTop;
};

// Failure messages name the case.
void PrintTo(const Recipe& c, std::ostream* os) { *os << c.name; }

// Builds a one-second factory for any transition class that has a static
// transitionWithDuration(float, CCScene*), so most cases fit on one line.
template <class T>
std::function<CCTransitionScene*(CCScene*)> oneSecond() {
    return [](CCScene* s) -> CCTransitionScene* { return T::transitionWithDuration(1.0f, s); };
}

class GridRecipes : public GridTransitions, public ::testing::WithParamInterface<Recipe> {};

// Portrait 320 x 480: the tile grid is (int)(320 / 480 * 12) = 8 columns by 12 rows.
TEST_P(GridRecipes, RunsItsGridWhereItShouldAndEndsOnTheIncomingScene) {
    // Each case gets a fresh fixture, so begin starts with no running scene.
    const Recipe& r = GetParam();
    CCTransitionScene* t = begin(r.make);
    EXPECT_EQ(t->isInSceneOnTop(), r.inOnTop);
    // One more frame before looking for the grid; the checks below require it to be attached and
    // active by then.
    refresh(1);
    // 'o' picks the outgoing scene, 'i' the incoming scene, and anything else the transition node
    // itself.
    CCNode* holder = r.gridOn == 'o' ? static_cast<CCNode*>(out) : r.gridOn == 'i' ? static_cast<CCNode*>(in) : t;
    CCGridBase* grid = holder->grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->active());
    EXPECT_EQ(grid->gridSize(), r.size);
    // The dynamic_cast result tells a tiled grid from a plain one.
    EXPECT_EQ(dynamic_cast<CCTiledGrid3D*>(grid) != nullptr, r.tiled);

    // Near the middle part of the outgoing scene is still there, and the rest
    // shows the incoming scene beneath (the splits show nothing beneath).
    refresh(27);
    savePNG(std::string("transition_") + r.name);
    // Between 5% and 95% red means the effect is partly done, not finished and not still at its
    // start.
    EXPECT_GT(share(kRed), 0.05f) << r.name;
    EXPECT_LT(share(kRed), 0.95f) << r.name;
    if (r.gridOn != 't') {
        EXPECT_GT(share(kBlue), 0.05f) << r.name;
    }

    // Taking a reference keeps the grid object valid through the frames in which the transition
    // ends, so active() can still be called afterwards; the release balances it.
    grid->retain();
    // This brings the total to 69 frames since replaceScene, past the one-second duration.
    refresh(40);
    EXPECT_EQ(director->runningScene(), in);
    EXPECT_FALSE(grid->active());
    grid->release();
    // At the end, nearly every sample must show the incoming blue.
    EXPECT_GT(share(kBlue), 0.99f) << r.name;
}

// Each case's name field becomes its test name. The tile effects expect the portrait 8 x 12 grid,
// the splits expect 3 x 1 and 1 x 3, and the page turns expect 12 x 16. Only the splits and the
// backward page turn draw the incoming scene on top.
INSTANTIATE_TEST_SUITE_P(
    All, GridRecipes,
    ::testing::Values(Recipe{"TurnOffTiles", oneSecond<CCTransitionTurnOffTiles>(), 'o', {8, 12}, true, false},
                      Recipe{"SplitCols", oneSecond<CCTransitionSplitCols>(), 't', {3, 1}, true, true},
                      Recipe{"SplitRows", oneSecond<CCTransitionSplitRows>(), 't', {1, 3}, true, true},
                      Recipe{"FadeTR", oneSecond<CCTransitionFadeTR>(), 'o', {8, 12}, true, false},
                      Recipe{"FadeBL", oneSecond<CCTransitionFadeBL>(), 'o', {8, 12}, true, false},
                      Recipe{"FadeUp", oneSecond<CCTransitionFadeUp>(), 'o', {8, 12}, true, false},
                      Recipe{"FadeDown", oneSecond<CCTransitionFadeDown>(), 'o', {8, 12}, true, false},
                      Recipe{"PageTurn",
                             [](CCScene* s) -> CCTransitionScene* {
                                 // false selects the forward turn, which curls the outgoing scene,
                                 // so its grid is on 'o'.
                                 return CCTransitionPageTurn::transitionWithDuration(1, s, false);
                             },
                             'o',
                             {12, 16},
                             false,
                             false},
                      Recipe{"PageTurnBack",
                             [](CCScene* s) -> CCTransitionScene* {
                                 // true selects the backward turn; its grid is on the incoming
                                 // scene, which is drawn on top.
                                 return CCTransitionPageTurn::transitionWithDuration(1, s, true);
                             },
                             'i',
                             {12, 16},
                             false,
                             true}),
    [](const ::testing::TestParamInfo<Recipe>& info) { return std::string(info.param.name); });

TEST_F(GridTransitions, TileGridFollowsTheWindowShape) {
    // With the width and height swapped, the tile grid becomes (int)(480 / 320 * 12) = 18 columns
    // by the same 12 rows.
    director->setDeviceOrientation(kCCDeviceOrientationLandscapeLeft);  // 480 x 320
    begin(oneSecond<CCTransitionFadeUp>());
    refresh(1);
    ASSERT_NE(out->grid(), nullptr);
    EXPECT_EQ(out->grid()->gridSize(), ccg(18, 12));
    // Lets the transition finish before teardown.
    refresh(70);
}

TEST_F(GridTransitions, PageTurnInLandscapeUsesSixteenColumns) {
    // In a window wider than it is tall, the page turn's 12 x 16 grid becomes 16 x 12. The
    // square-window test shows that equal sides keep 12 x 16.
    director->setDeviceOrientation(kCCDeviceOrientationLandscapeRight);
    begin([](CCScene* s) -> CCTransitionScene* { return CCTransitionPageTurn::transitionWithDuration(1, s, false); });
    refresh(1);
    ASSERT_NE(out->grid(), nullptr);
    EXPECT_EQ(out->grid()->gridSize(), ccg(16, 12));
    refresh(70);
    EXPECT_EQ(director->runningScene(), in);
}

TEST_F(GridTransitions, PageTurnOnASquareWindowUsesSixteenRows) {
    // A 320 x 320 window, with width equal to height.
    makeView(CGSizeMake(320, 320));
    begin([](CCScene* s) -> CCTransitionScene* { return CCTransitionPageTurn::transitionWithDuration(1, s, false); });
    refresh(1);
    ASSERT_NE(out->grid(), nullptr);
    EXPECT_EQ(out->grid()->gridSize(), ccg(12, 16));
    refresh(70);
}

TEST_F(GridTransitions, PageTurnForwardCurlsTheOutgoingPageFromTheCorner) {
    begin([](CCScene* s) -> CCTransitionScene* { return CCTransitionPageTurn::transitionWithDuration(1, s, false); });
    refresh(1);
    // colourAt counts y from the top, so y 470 is near the bottom of the 480-pixel window and
    // (300, 470) is near the bottom-right corner.
    EXPECT_TRUE(same(colourAt(300, 470), kRed));  // still flat at the start
    refresh(29);
    savePNG("pageturn_forward_half");
    // The bottom-right corner has lifted off the incoming scene; the spine (left edge) stays.
    EXPECT_TRUE(same(colourAt(310, 470), kBlue));
    // (5, 10) and (5, 470) are the top and bottom of the left edge; both must still be red.
    EXPECT_TRUE(same(colourAt(5, 10), kRed));
    EXPECT_TRUE(same(colourAt(5, 470), kRed));
}

TEST_F(GridTransitions, PageTurnBackwardsUncurlsTheIncomingPage) {
    begin([](CCScene* s) -> CCTransitionScene* { return CCTransitionPageTurn::transitionWithDuration(1, s, true); });
    // Its first frame shows the page rolled up: the outgoing scene fills the window.
    EXPECT_GT(share(kRed), 0.95f);
    refresh(30);
    savePNG("pageturn_backwards_half");
    // Half way through, the bottom-right corner still shows the outgoing red while the top-left
    // already shows blue.
    EXPECT_TRUE(same(colourAt(310, 470), kRed));
    EXPECT_TRUE(same(colourAt(5, 10), kBlue));
    refresh(40);
    EXPECT_EQ(director->runningScene(), in);
    EXPECT_GT(share(kBlue), 0.99f);
}

TEST_F(GridTransitions, TurnOffTilesSwitchesTilesOffInTheSameOrderEveryRun) {
    auto offTiles = [&] {
        lqSrand(4242);  // whatever the generator held, the transition reseeds it
        begin(oneSecond<CCTransitionTurnOffTiles>());
        refresh(20);
        // Null when the grid is not tiled; the empty set returned then fails the size checks
        // below.
        auto* grid = dynamic_cast<CCTiledGrid3D*>(out->grid());
        std::set<int> off;
        if (!grid) return off;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 12; ++j) {
                _ccQuad3 q = grid->tile(ccg(i, j));
                // A tile counts as switched off when its corners are collapsed to the origin. Tile
                // (i, j) is numbered i * 12 + j, so tile (2, 5) is 29, matching the shuffle
                // indices compared against below.
                if (q.tr.x == 0 && q.tr.y == 0 && q.bl.x == 0) off.insert(i * 12 + j);
            }
        // Finishes this run so the next begin or the teardown starts from a settled director.
        refresh(50);
        return off;
    };
    std::set<int> first = offTiles();
    // Out of 96 tiles, after 20 frames some but not all should be off.
    EXPECT_GT(first.size(), 10u);
    EXPECT_LT(first.size(), 86u);
    EXPECT_EQ(offTiles(), first);

    // The generator was seeded with 0 and drew the shuffle from there.
    lqSrand(0);
    std::vector<int32_t> order(96);
    for (int k = 0; k < 96; ++k) order[k] = k;
    // A Fisher–Yates shuffle from the top index down, drawing lqRand() % (k + 1); at k = 0 the
    // swap is with itself. This must match the transition's own draw order exactly for the sets to
    // agree.
    for (int k = 95; k >= 0; --k) std::swap(order[k], order[lqRand() % (k + 1)]);
    int l = static_cast<int>(first.size());
    // The first l entries of the shuffle are the tiles expected to be off after the same number of
    // frames.
    std::set<int> expected(order.begin(), order.begin() + l);
    EXPECT_EQ(first, expected);
}

TEST_F(GridTransitions, SplitColsSwapsTheScenesAtTheMiddleUnderItsGrid) {
    CCTransitionScene* t = begin(oneSecond<CCTransitionSplitCols>());
    // The incoming scene starts hidden and stays hidden through the first half.
    EXPECT_FALSE(in->visible());
    refresh(20);
    EXPECT_FALSE(in->visible());
    EXPECT_EQ(out->grid(), nullptr);  // the grid is the transition's, over both scenes
    EXPECT_EQ(in->grid(), nullptr);
    ASSERT_NE(t->grid(), nullptr);
    refresh(20);
    // About 41 frames in, the scenes have swapped: only the incoming one is visible.
    EXPECT_TRUE(in->visible());
    EXPECT_FALSE(out->visible());
    savePNG("split_cols_closing");
    // This brings the total to 71 frames, past one second.
    refresh(30);
    EXPECT_EQ(director->runningScene(), in);
}

// --- Captured pictures ---------------------------------------------------------------

TEST_F(GridTransitions, CrossFadeBlendsFrozenPicturesOfBothScenes) {
    // The incoming scene has a white square moving right; only its captured
    // place shows while the transition runs.
    out = solid(kRed);
    in = solid(kBlue);
    // A 40 x 40 white square, placed at the incoming scene's bottom-left corner, which colourAt
    // reads at y 470.
    CCLayerColor* square = CCLayerColor::layerWithColor(_ccColor4B{255, 255, 255, 255}, 40, 40);
    in->addChild(square);
    // Moves 200 pixels right over one second, so the live scene keeps changing while the pictures
    // stay fixed.
    square->runAction(CCMoveBy::actionWithDuration(1, ccp(200, 0)));
    director->runWithScene(out);
    refresh(1);
    CCTransitionScene* t = CCTransitionCrossFade::transitionWithDuration(1, in);
    // Unlike the radial wipes, the cross-fade reports its incoming scene on top.
    EXPECT_TRUE(t->isInSceneOnTop());
    director->replaceScene(t);
    refresh(1);
    // The fade node is found by its tag after one frame.
    ASSERT_NE(t->getChildByTag(kCCTransitionFadeTag), nullptr);
    EXPECT_TRUE(same(colourAt(160, 240), kRed, 8));  // opaque outgoing picture first

    refresh(29);
    savePNG("crossfade_half");
    _ccColor4B middle = colourAt(160, 240);
    // Half red and half blue gives about 128 in both channels.
    EXPECT_NEAR(middle.r, 128, 12);
    EXPECT_NEAR(middle.b, 128, 12);
    // White (255, 255, 255) blended half-and-half with red (255, 0, 0) gives (255, 128, 128),
    // which shows the captured square at its starting place.
    EXPECT_TRUE(same(colourAt(10, 470), _ccColor4B{255, 128, 128, 255}, 14));  // the square where it was captured
    // Red blended half-and-half with blue gives (128, 0, 128). Here x 110 falls inside the
    // square's current span, which starts past 80 and is 40 wide, yet the square does not show
    // there.
    EXPECT_TRUE(same(colourAt(110, 470), _ccColor4B{128, 0, 128, 255}, 14));   // not where it is now
    // The live square has moved, which proves only the captured picture was drawn.
    EXPECT_GT(square->position().x, 80);

    refresh(40);
    EXPECT_EQ(director->runningScene(), in);
    // The fade node is removed once the transition ends.
    EXPECT_EQ(t->getChildByTag(kCCTransitionFadeTag), nullptr);
    EXPECT_TRUE(same(colourAt(160, 240), kBlue));
}

// Describes one radial wipe case: its factory, the progress type it should use, and which half
// stays red half way through.
struct Radial {
    const char* name;
    std::function<CCTransitionScene*(CCScene*)> make;
    // Compared with the progress timer's type().
    int32_t type;
    // Which half of the window still shows the outgoing picture half way.
    bool leftStays;
};

// Failure messages name the case.
void PrintTo(const Radial& c, std::ostream* os) { *os << c.name; }

class RadialWipes : public GridTransitions, public ::testing::WithParamInterface<Radial> {};

TEST_P(RadialWipes, WipeTheCapturedOutgoingSceneAround) {
    const Radial& r = GetParam();
    out = solid(kRed);
    in = solid(kBlue);
    // A marker at the outgoing scene's bottom left shows the picture is upright.
    CCLayerColor* marker = CCLayerColor::layerWithColor(_ccColor4B{0, 255, 0, 255}, 40, 40);
    out->addChild(marker);
    director->runWithScene(out);
    refresh(1);
    CCTransitionScene* t = r.make(in);
    // Both radial wipes draw the incoming scene underneath.
    EXPECT_FALSE(t->isInSceneOnTop());
    director->replaceScene(t);
    refresh(1);
    // The wipe is a progress timer found by its tag.
    auto* wipe = dynamic_cast<CCProgressTimer*>(t->getChildByTag(kCCTransitionRadialTag));
    ASSERT_NE(wipe, nullptr);
    EXPECT_EQ(wipe->type(), r.type);
    EXPECT_FALSE(out->visible());  // only its picture is drawn
    EXPECT_TRUE(in->visible());
    EXPECT_TRUE(same(colourAt(20, 460), _ccColor4B{0, 255, 0, 255}));
    EXPECT_TRUE(same(colourAt(20, 20), kRed));

    refresh(29);
    savePNG(std::string("radial_") + r.name);
    // Samples at x 80 and x 240 on the middle row fall in the left and right halves of the
    // 320-wide window. The counter-clockwise wipe keeps the left half red; the clockwise wipe
    // keeps the right half red.
    EXPECT_TRUE(same(colourAt(80, 240), r.leftStays ? kRed : kBlue));
    EXPECT_TRUE(same(colourAt(240, 240), r.leftStays ? kBlue : kRed));

    refresh(40);
    EXPECT_EQ(director->runningScene(), in);
    // The progress timer is removed once the transition ends.
    EXPECT_EQ(t->getChildByTag(kCCTransitionRadialTag), nullptr);
    EXPECT_TRUE(same(colourAt(160, 240), kBlue));
}

INSTANTIATE_TEST_SUITE_P(
    Both, RadialWipes,
    ::testing::Values(Radial{"CCW", oneSecond<CCTransitionRadialCCW>(), kCCProgressRadialCounterClockwise, true},
                      Radial{"CW", oneSecond<CCTransitionRadialCW>(), kCCProgressRadialClockwise, false}),
    [](const ::testing::TestParamInfo<Radial>& info) { return std::string(info.param.name); });

// A transition made with no outgoing scene.
struct Alone {
    // The name of the case, also used as its test name.
    const char* name;
    std::function<CCTransitionScene*(CCScene*)> make;
};

// Failure messages name the case.
void PrintTo(const Alone& c, std::ostream* os) { *os << c.name; }

class AloneTransitions : public GridTransitions, public ::testing::WithParamInterface<Alone> {};

// Each factory is given the only scene, with nothing running before it.
TEST_P(AloneTransitions, WithoutAnOutgoingSceneTheTransitionStillHandsOver) {
    CCScene* first = solid(kBlue);
    CCTransitionScene* t = GetParam().make(first);
    // With no running scene, the transition has no outgoing scene.
    EXPECT_EQ(t->outScene(), nullptr);
    director->runWithScene(t);
    // 70 frames is past the one-second duration; the transition must then hand over to its
    // incoming scene.
    refresh(70);
    EXPECT_EQ(director->runningScene(), first);
}

// One case per transition family, including both page-turn directions.
INSTANTIATE_TEST_SUITE_P(OnTheirOwn, AloneTransitions,
                         ::testing::Values(Alone{"FadeTR", oneSecond<CCTransitionFadeTR>()},
                                           Alone{"TurnOffTiles", oneSecond<CCTransitionTurnOffTiles>()},
                                           Alone{"SplitRows", oneSecond<CCTransitionSplitRows>()},
                                           Alone{"CrossFade", oneSecond<CCTransitionCrossFade>()},
                                           Alone{"RadialCW", oneSecond<CCTransitionRadialCW>()},
                                           Alone{"PageTurn",
                                                 [](CCScene* s) -> CCTransitionScene* {
                                                     return CCTransitionPageTurn::transitionWithDuration(1, s, false);
                                                 }},
                                           Alone{"PageTurnBack",
                                                 [](CCScene* s) -> CCTransitionScene* {
                                                     return CCTransitionPageTurn::transitionWithDuration(1, s, true);
                                                 }}),
                         [](const ::testing::TestParamInfo<Alone>& info) { return std::string(info.param.name); });

}  // namespace
