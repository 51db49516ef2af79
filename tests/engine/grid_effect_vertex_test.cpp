// Sheet effects: their meshes at chosen times on a 320 x 480 window, and what
// some of them do to a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effects/CCActionGrid3D.h"
#include "engine/effects/CCActionPageTurn3D.h"
#include "grid_fixture.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSException.h"

namespace {

using lqtest::GridFixture;

// Every test begins with the quadrant layer as the running scene and one frame already drawn, so
// an effect can be put on a live node and its mesh read at once.
class VertexEffects : public GridFixture {
protected:
    // The base setup comes first because `quadrants()` reads the window size from the director it
    // creates. The layer is kept so `start()` and the picture tests target it.
    void SetUp() override {
        GridFixture::SetUp();
        layer = quadrants();
        director->runWithScene(sceneWith(layer));
        refresh(1);
    }

    // Starts the effect on the layer by hand, so that only the test moves its time.
    CCGrid3D* start(CCGridAction* action) {
        // Starting by hand installs the effect's grid on the layer without the scheduler. Only the
        // explicit `update()` calls then change the mesh.
        action->startWithTarget(layer);
        auto* grid = dynamic_cast<CCGrid3D*>(layer->grid());
        // A missing or non-3D grid is recorded as a failure and null is returned.
        EXPECT_NE(grid, nullptr);
        return grid;
    }

    // Every vertex as it is now.
    static std::vector<ccVertex3F> mesh(CCGrid3D* grid) {
        std::vector<ccVertex3F> out;
        // Vertices sit at cell corners, so each axis has `gridSize + 1` points: a 4 x 4 grid gives
        // 25. The order is column by column, with x outer and y inner. Only meshes collected the
        // same way may be compared index by index.
        for (int i = 0; i <= grid->gridSize().x; ++i)
            for (int j = 0; j <= grid->gridSize().y; ++j) out.push_back(grid->vertex(ccg(i, j)));
        return out;
    }

    // The tolerance defaults to 1e-3 for traced trigonometric values. Passing 0 demands an exact
    // match, as the unchanged-mesh checks do.
    static void expectVertex(ccVertex3F v, float x, float y, float z, float tol = 1e-3f) {
        EXPECT_NEAR(v.x, x, tol);
        EXPECT_NEAR(v.y, y, tol);
        EXPECT_NEAR(v.z, z, tol);
    }

    // Points at the quadrant layer from `SetUp()`. The scale test replaces it so that `start()`
    // targets the new scene's layer.
    CCLayer* layer = nullptr;
};

TEST_F(VertexEffects, Waves3DMovesDepthFromTheStartAndScalesWithTheRate) {
    auto* waves = CCWaves3D::actionWithWaves(2, 10, ccg(4, 4), 1);
    CCGrid3D* grid = start(waves);
    // On 320 x 480 with 4 x 4 cells, vertex (1, 1) is at (80, 120). At t = 0 only the `(x + y) *
    // 0.01` phase term is left, which is 2.0.
    waves->update(0);
    expectVertex(grid->vertex(ccg(1, 1)), 80, 120, 9.092974f);  // sin((80 + 120) * 0.01) * 10
    // The time term is `t * 2pi * waves`: 0.25 * 2pi * 2 = pi, which flips the sine.
    waves->update(0.25f);                                       // half a period on: the opposite sign
    expectVertex(grid->vertex(ccg(1, 1)), 80, 120, -9.092974f);
    // The rate multiplies the amplitude, so the depth halves: 9.092974 * 0.5 = 4.546487.
    waves->setAmplitudeRate(0.5f);
    waves->update(0);
    expectVertex(grid->vertex(ccg(1, 1)), 80, 120, 4.546487f);
    EXPECT_FLOAT_EQ(grid->vertex(ccg(0, 0)).z, 0);  // sin(0)
}

TEST_F(VertexEffects, RippleRaisesOnlyInsideTheRadiusFadingOutward) {
    auto* ripple = CCRipple3D::actionWithPosition(ccp(160, 240), 100, 1, 10, ccg(4, 4), 1);
    CCGrid3D* grid = start(ripple);
    // The expected depths follow `q = radius - distance` and `z = sin(q * 0.1) * amplitude * (q /
    // radius)^2`. At the centre q is 100 and the factor is 1. At (80, 240) q is 20 and the factor
    // is 0.04.
    ripple->update(0);
    expectVertex(grid->vertex(ccg(2, 2)), 160, 240, -5.440211f);  // at the centre: sin(100 * 0.1) * 10
    expectVertex(grid->vertex(ccg(1, 2)), 80, 240, 0.363719f);    // q = 20: sin(2) * 10 * 0.2^2
    // (0, 0) is about 288 from the centre, beyond the radius of 100, so its depth stays 0.
    expectVertex(grid->vertex(ccg(0, 0)), 0, 0, 0);               // outside
}

TEST_F(VertexEffects, LiquidSwaysInnerPointsAndLeavesTheBorder) {
    auto* liquid = CCLiquid::actionWithWaves(1, 10, ccg(4, 4), 1);
    CCGrid3D* grid = start(liquid);
    // Each axis moves by its own coordinate. x gains `sin(80 * 0.01) * 10`, about 7.17, and y
    // gains `sin(120 * 0.01) * 10`, about 9.32.
    liquid->update(0);
    expectVertex(grid->vertex(ccg(1, 1)), 87.173561f, 129.320391f, 0);
    // The left, right and top edges keep their places, so the sheet stays attached to the window's
    // sides.
    for (int k = 0; k <= 4; ++k) {
        expectVertex(grid->vertex(ccg(0, k)), 0, k * 120.0f, 0);
        expectVertex(grid->vertex(ccg(4, k)), 320, k * 120.0f, 0);
        expectVertex(grid->vertex(ccg(k, 4)), k * 80.0f, 480, 0);
    }

    // Fewer than two columns: there are no inner points.
    auto* thin = CCLiquid::actionWithWaves(1, 10, ccg(1, 6), 1);
    CCGrid3D* thinGrid = start(thin);
    std::vector<ccVertex3F> before = mesh(thinGrid);
    thin->update(0.3f);
    std::vector<ccVertex3F> after = mesh(thinGrid);
    // A tolerance of 0: one column has no inner vertex, so not even rounding may move anything.
    for (size_t k = 0; k < before.size(); ++k) expectVertex(after[k], before[k].x, before[k].y, before[k].z, 0);
}

TEST_F(VertexEffects, WavesMoveXByRowsThenYByTheNewX) {
    struct Case {
        bool horizontal, vertical;
        float x, y;
    };
    // Vertical waves move x by `sin(y * 0.01) * 10`: 80 + sin(1.2) * 10 = 89.320391. Horizontal
    // waves then move y by the sine of the already moved x: 120 + sin(0.893) * 10 = 127.790843.
    // With vertical off, y uses the original x of 80.
    for (Case c : {Case{true, true, 89.320391f, 127.790843f}, Case{false, true, 89.320391f, 120},
                   Case{true, false, 80, 120 + 10 * sinf(0.8f)}, Case{false, false, 80, 120}}) {
        auto* waves = CCWaves::actionWithWaves(1, 10, c.horizontal, c.vertical, ccg(4, 4), 1);
        CCGrid3D* grid = start(waves);
        waves->update(0);
        expectVertex(grid->vertex(ccg(1, 1)), c.x, c.y, 0);
    }
}

TEST_F(VertexEffects, TwirlTurnsNothingAtTheStartAndMostAtAQuarterPeriod) {
    auto* twirl = CCTwirl::actionWithPosition(ccp(160, 240), 1, 1, ccg(4, 4), 1);
    CCGrid3D* grid = start(twirl);
    // At t = 0 the twirl's sine factor is zero, so even the corners keep their places.
    twirl->update(0);
    expectVertex(grid->vertex(ccg(0, 0)), 0, 0, 0);
    expectVertex(grid->vertex(ccg(4, 4)), 320, 480, 0);
    twirl->update(0.25f);  // a = -0.1 * d, d = |(0 - 2, 0 - 2)|
    expectVertex(grid->vertex(ccg(0, 0)), 73.338215f, -35.117675f, 0);
    expectVertex(grid->vertex(ccg(2, 2)), 160, 240, 0);  // the middle point has d = 0
}

TEST_F(VertexEffects, FlipsFoldTheSheetAndLieFlippedAtTheEnd) {
    auto* flip = CCFlipX3D::actionWithDuration(1);
    CCGrid3D* grid = start(flip);
    // The flips only work on a single cell, so the four vertices are the window's corners.
    ASSERT_EQ(grid->gridSize(), ccg(1, 1));
    flip->update(0);
    expectVertex(grid->vertex(ccg(0, 0)), 0, 0, 0);
    expectVertex(grid->vertex(ccg(1, 1)), 320, 480, 0);
    flip->update(0.5f);
    // Halfway, opposite corners mirror each other. One is lifted by 80 and moved inward by 93.73;
    // the other is pushed down by 80 and moved inward from the right by the same amount.
    expectVertex(grid->vertex(ccg(0, 1)), 93.725830f, 480, 80);  // dz = |floor(320 / 4)|
    expectVertex(grid->vertex(ccg(1, 0)), 320 - 93.725830f, 0, -80);
    // At the end the x coordinates have swapped, so the sheet lies mirrored left to right.
    flip->update(1);
    expectVertex(grid->vertex(ccg(0, 0)), 320, 0, 1);  // floor of just below 0 is -1
    expectVertex(grid->vertex(ccg(1, 1)), 0, 480, -1);

    auto* flipY = CCFlipY3D::actionWithDuration(1);
    grid = start(flipY);
    flipY->update(0.5f);
    // FlipY folds along y, so the depth is `|floor(480 / 4)|` = 120 and the bottom edge moves up
    // by 140.59.
    expectVertex(grid->vertex(ccg(0, 0)), 0, 140.588745f, 120);
    expectVertex(grid->vertex(ccg(1, 0)), 320, 140.588745f, 120);
    expectVertex(grid->vertex(ccg(0, 1)), 0, 480 - 140.588745f, -120);

    // Once flipped (the base mesh mirrored), the flip folds it back.
    grid->setReuseGrid(1);
    flipY->update(1);
    auto* back = CCFlipY3D::actionWithDuration(1);
    back->startWithTarget(layer);
    EXPECT_EQ(layer->grid(), grid);
    back->update(1);
    // A tolerance of 2 absorbs the ±1 depth left by flooring a value just below 0 at t = 1.
    expectVertex(grid->vertex(ccg(0, 0)), 0, 0, 0, 2);
    expectVertex(grid->vertex(ccg(1, 1)), 320, 480, 0, 2);
}

TEST_F(VertexEffects, FlipsNeedAOneByOneGrid) {
    try {
        // Any size other than 1 x 1 is refused by an `NSException` at construction. Its name and
        // reason identify the flip.
        CCFlipX3D::actionWithSize<CCFlipX3D>(ccg(2, 1), 1);
        ADD_FAILURE() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), "FlipX3D");
        EXPECT_EQ(e.reason(), "Grid size must be (1,1)");
    }
    EXPECT_THROW(CCFlipY3D::actionWithSize<CCFlipY3D>(ccg(1, 2), 1), NSException);
    EXPECT_NE(CCFlipY3D::actionWithSize<CCFlipY3D>(ccg(1, 1), 1), nullptr);
    auto* flip = CCFlipY3D::actionWithDuration(2);
    // The copy must stay a `CCFlipY3D` with the single-cell grid, not fall back to a base grid
    // action.
    Ref<CCGridAction> copy = Ref<CCGridAction>::adopt(flip->copy());
    EXPECT_EQ(copy->className(), "CCFlipY3D");
    EXPECT_EQ(copy->gridSize(), ccg(1, 1));
}

TEST_F(VertexEffects, LensRaisesAroundItsCentreOnceUntilTheCentreMoves) {
    auto* lens = CCLens3D::actionWithPosition(ccp(160, 240), 100, ccg(4, 4), 1);
    // A lens made without a strength gets 0.7.
    EXPECT_FLOAT_EQ(lens->lensEffect(), 0.7f);
    CCGrid3D* grid = start(lens);
    lens->update(0);
    EXPECT_FLOAT_EQ(grid->vertex(ccg(2, 2)).z, 0);               // exactly at the centre: not raised
    // Vertex (1, 2) is 80 from the centre, so its depth factor is (100 - 80) / 100 = 0.2. The
    // depth is 0.2^0.7 * 100 * 0.7.
    expectVertex(grid->vertex(ccg(1, 2)), 80, 240, 22.689192f);  // 0.2^0.7 * 100 * 0.7
    EXPECT_FLOAT_EQ(grid->vertex(ccg(0, 0)).z, 0);

    // A new strength alone is not applied; a moved centre is.
    lens->setLensEffect(0.2f);
    // The mesh is only recomputed when the lens is marked changed. A new strength does not mark
    // it, so the old depths stay.
    lens->update(0.5f);
    EXPECT_NEAR(grid->vertex(ccg(1, 2)).z, 22.689192f, 1e-3);
    lens->setPosition(ccp(160, 240));  // the same point: nothing
    lens->update(0.5f);
    EXPECT_NEAR(grid->vertex(ccg(1, 2)).z, 22.689192f, 1e-3);
    // The centre moves onto vertex (1, 2), which drops to 0. Vertex (2, 2) is now 80 away and gets
    // the new strength 0.2.
    lens->setPosition(ccp(80, 240));
    lens->update(0.5f);
    EXPECT_FLOAT_EQ(grid->vertex(ccg(1, 2)).z, 0);
    EXPECT_NEAR(grid->vertex(ccg(2, 2)).z, powf(0.2f, 0.2f) * 100 * 0.2f, 1e-3);

    // Run again, it computes the lens on its new grid.
    lens->startWithTarget(layer);
    CCGrid3D* second = dynamic_cast<CCGrid3D*>(layer->grid());
    ASSERT_NE(second, grid);
    lens->update(0);
    EXPECT_GT(second->vertex(ccg(2, 2)).z, 0);
}

TEST_F(VertexEffects, LensMadeAtMinusOneKeepsItsPixelCentreAtTheOrigin) {
    // The position reads back as given, in points.
    auto* lens = CCLens3D::actionWithPosition(ccp(-1, -1), 100, ccg(4, 4), 1);
    EXPECT_EQ(lens->position().x, -1);
    CCGrid3D* grid = start(lens);
    lens->update(0);
    // Only (0, 0) has distance 0 here. A centre at (-1, -1) would have given it a small nonzero
    // distance.
    EXPECT_FLOAT_EQ(grid->vertex(ccg(0, 0)).z, 0);  // distance 0 from (0, 0)
    EXPECT_GT(grid->vertex(ccg(1, 0)).z, 0);        // 80 pixels from (0, 0)
    EXPECT_FLOAT_EQ(grid->vertex(ccg(2, 2)).z, 0);  // far from it
}

TEST_F(VertexEffects, PositionsAreTakenInPointsAndUsedInPixels) {
    // The view doubles its pixels, so the window is 640 x 960 pixels. The scene is replaced
    // because `SetUp()` already runs one, and the new layer becomes the one `start()` uses.
    makeView(CGSizeMake(320, 480), 2);
    director->setContentScaleFactor(2);
    layer = quadrants();
    director->replaceScene(sceneWith(layer));
    refresh(1);
    auto* ripple = CCRipple3D::actionWithPosition(ccp(80, 120), 100, 1, 10, ccg(4, 4), 1);
    EXPECT_EQ(ripple->position().x, 80);
    CCGrid3D* grid = start(ripple);
    // Each 4 x 4 cell is now 160 x 240 pixels. The point (80, 120) doubled lands exactly on vertex
    // (1, 1), so it shows the ripple's centre depth.
    ripple->update(0);
    // The centre lands on vertex (1, 1) at (160, 240) pixels.
    EXPECT_NEAR(grid->vertex(ccg(1, 1)).z, -5.440211f, 1e-3);
}

TEST_F(VertexEffects, ShakyDrawsWholeOffsetsInRangeRepeatablyFromTheSeed) {
    auto* shaky = CCShaky3D::actionWithRange(4, true, ccg(5, 5), 1);
    CCGrid3D* grid = start(shaky);
    // The offsets come from `lqRandom`. Seeding just before the update fixes which values this
    // draw gets.
    lqSrand(7);
    shaky->update(0.5f);
    std::vector<ccVertex3F> first = mesh(grid);
    bool moved = false;
    for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 5; ++j) {
            ccVertex3F v = grid->vertex(ccg(i, j)), o = grid->originalVertex(ccg(i, j));
            for (float d : {v.x - o.x, v.y - o.y, v.z - o.z}) {
                EXPECT_GE(d, -4);
                EXPECT_LE(d, 3);
                // With range 4 the test expects whole offsets from -4 to 3 on every axis, each
                // measured from the original vertex.
                EXPECT_EQ(d, std::round(d));
                moved = moved || d != 0;
            }
        }
    EXPECT_TRUE(moved);
    // The same seed at another time gives the same mesh. Offsets are drawn afresh from the
    // original vertices each time, do not depend on time and do not pile up.
    lqSrand(7);
    shaky->update(0.9f);
    std::vector<ccVertex3F> again = mesh(grid);
    for (size_t k = 0; k < first.size(); ++k) expectVertex(again[k], first[k].x, first[k].y, first[k].z, 0);

    // Without depth, z stays; a range of 0 shakes nothing.
    auto* flat = CCShaky3D::actionWithRange(4, false, ccg(5, 5), 1);
    grid = start(flat);
    flat->update(0.5f);
    for (ccVertex3F v : mesh(grid)) EXPECT_EQ(v.z, 0);
    // With range 0 every vertex stays exactly on the 160 x 240 lattice.
    auto* still = CCShaky3D::actionWithRange(0, true, ccg(2, 2), 1);
    grid = start(still);
    still->update(0.5f);
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) expectVertex(grid->vertex(ccg(i, j)), i * 160.0f, j * 240.0f, 0, 0);
}

TEST_F(VertexEffects, PageTurnStartsFlatLiftedAndEndsRolledUpWithoutNaN) {
    // A 4 x 6 grid on 320 x 480 gives square 80 x 80 cells, so vertex (i, j) starts at (80i, 80j).
    auto* page = CCPageTurn3D::actionWithSize(ccg(4, 6), 1);
    CCGrid3D* grid = start(page);
    page->update(0);
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 6; ++j) expectVertex(grid->vertex(ccg(i, j)), i * 80.0f, j * 80.0f, 0.5f, 0.05f);

    page->update(0.5f);
    float highest = 0;
    for (ccVertex3F v : mesh(grid)) {
        // Midway every coordinate must be finite, and the page never sinks below its lifted plane.
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_GE(v.z, 0.5f);
        highest = std::max(highest, v.z);
    }
    EXPECT_GT(highest, 10);
    // The corner far from the spine (bottom right) curls most.
    ccVertex3F corner = grid->vertex(ccg(4, 0));
    // The bottom-right corner must have curled more than half a cell towards the spine.
    EXPECT_LT(corner.x, 320 - 40);

    page->update(1);
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 6; ++j) {
            ccVertex3F v = grid->vertex(ccg(i, j));
            ASSERT_TRUE(std::isfinite(v.y)) << i << "," << j;
            // At the end every column lies on the spine line x = 0. Only y may differ between
            // vertices.
            EXPECT_EQ(v.x, 0);
            EXPECT_EQ(v.z, 0.5f);
        }
    EXPECT_NEAR(grid->vertex(ccg(0, 0)).y, 0, 1e-3);  // R + ay with R = -ay
}

TEST_F(VertexEffects, CopiesStartAfreshWithTheSameArguments) {
    auto* waves = CCWaves3D::actionWithWaves(3, 12, ccg(5, 4), 2);
    // The rate and the lens strength set later are not carried into copies. Only the constructor's
    // arguments are.
    waves->setAmplitudeRate(0.25f);
    Ref<CCWaves3D> copy = Ref<CCWaves3D>::adopt(waves->copy());
    EXPECT_FLOAT_EQ(copy->amplitude(), 12);
    EXPECT_FLOAT_EQ(copy->amplitudeRate(), 1);
    EXPECT_EQ(copy->gridSize(), ccg(5, 4));
    EXPECT_FLOAT_EQ(copy->duration(), 2);

    auto* lens = CCLens3D::actionWithPosition(ccp(10, 20), 50, ccg(3, 3), 1);
    lens->setLensEffect(0.1f);
    Ref<CCLens3D> lensCopy = Ref<CCLens3D>::adopt(lens->copy());
    EXPECT_FLOAT_EQ(lensCopy->lensEffect(), 0.7f);
    EXPECT_EQ(lensCopy->position().y, 20);

    auto* twirl = CCTwirl::actionWithPosition(ccp(1, 2), 3, 4, ccg(2, 2), 1);
    Ref<CCTwirl> twirlCopy = Ref<CCTwirl>::adopt(twirl->copy());
    EXPECT_EQ(twirlCopy->className(), "CCTwirl");
    EXPECT_EQ(twirlCopy->position().x, 1);
    EXPECT_FLOAT_EQ(twirlCopy->amplitude(), 4);
}

// --- Amplitude actions ---------------------------------------------------------

TEST_F(VertexEffects, AmplitudeActionsDriveTheInnerRateWithTheSameTime) {
    struct Case {
        const char* name;
        // `make` wraps the 5-second waves in an amplitude action lasting 2 seconds. The inner
        // action still receives the outer action's `t` unchanged.
        std::function<CCActionInterval*(CCActionInterval*)> make;
        float rate;
        // The expected curves are a rise to 1 at mid-time and back to 0 for accel-deccel, `t^rate`
        // for accel (0.5² = 0.25), and `1 - t` for deccel.
        std::vector<std::pair<float, float>> timeToRate;
    };
    const std::vector<Case> cases = {
        {"accel-deccel",
         [](CCActionInterval* a) { return CCAccelDeccelAmplitude::actionWithAction(a, 2); },
         1,
         {{0.25f, 0.5f}, {0.5f, 1}, {0.75f, 0.5f}, {1, 0}}},
        {"accel",
         [](CCActionInterval* a) { return CCAccelAmplitude::actionWithAction(a, 2); },
         2,
         {{0.5f, 0.25f}, {1, 1}}},
        {"deccel",
         [](CCActionInterval* a) { return CCDeccelAmplitude::actionWithAction(a, 2); },
         1,
         {{0.25f, 0.75f}, {1, 0}}},
    };
    for (const Case& c : cases) {
        auto* waves = CCWaves3D::actionWithWaves(1, 10, ccg(4, 4), 5);
        CCActionInterval* amp = c.make(waves);
        if (auto* a = dynamic_cast<CCAccelAmplitude*>(amp)) a->setRate(c.rate);
        // Starting the wrapper also starts the waves, which install their grid on the layer.
        amp->startWithTarget(layer);
        auto* grid = dynamic_cast<CCGrid3D*>(layer->grid());
        ASSERT_NE(grid, nullptr) << c.name;
        for (auto [t, rate] : c.timeToRate) {
            amp->update(t);
            EXPECT_NEAR(waves->amplitudeRate(), rate, 1e-6) << c.name << " t " << t;
            // With one wave, vertex (1, 1) has a phase of (80 + 120) * 0.01 = 2.0. The wrapper's
            // rate scales the depth.
            float expect = sinf(3.1415927f * t * 2 + 2.0f) * 10 * rate;
            EXPECT_NEAR(grid->vertex(ccg(1, 1)).z, expect, 1e-3) << c.name << " t " << t;
        }
    }
}

TEST_F(VertexEffects, AmplitudeReversesAndCopiesKeepTheirKind) {
    auto* waves = CCWaves3D::actionWithWaves(1, 10, ccg(4, 4), 5);
    auto* amp = CCDeccelAmplitude::actionWithAction(waves, 2);
    amp->setRate(3);
    // Reversing keeps the duration but not the rate set on the original. It wraps the same waves
    // object in a time reversal.
    auto* reversed = dynamic_cast<CCDeccelAmplitude*>(amp->reverse());
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->duration(), 2);
    EXPECT_FLOAT_EQ(reversed->rate(), 1);
    auto* inner = dynamic_cast<CCReverseTime*>(reversed->innerAction());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->innerAction(), waves);

    Ref<CCDeccelAmplitude> copy = Ref<CCDeccelAmplitude>::adopt(amp->copy());
    EXPECT_FLOAT_EQ(copy->rate(), 3);
    ASSERT_NE(copy->innerAction(), nullptr);
    // The copy owns a separate copy of the inner waves, so running it cannot disturb the original.
    EXPECT_NE(copy->innerAction(), waves);
    EXPECT_EQ(copy->innerAction()->className(), "CCWaves3D");

    // An inner action without an amplitude cannot be driven.
    auto* plain = CCAccelAmplitude::actionWithAction(CCFadeTo::actionWithDuration(1, 0), 1);
    plain->startWithTarget(layer);
    EXPECT_THROW(plain->update(0.5f), NSException);
}

// --- Pictures -------------------------------------------------------------------

// A small dark square at the lens centre on a light ground grows under the lens.
TEST_F(VertexEffects, LensMagnifiesThePictureAroundItsCentre) {
    CCLayer* picture = CCLayer::node();
    picture->addChild(CCLayerColor::layerWithColor(_ccColor4B{200, 200, 200, 255}));
    // The 20 x 20 dot placed at (150, 230) covers 150–170 by 230–250, centred on the lens centre
    // (160, 240).
    CCLayerColor* dot = CCLayerColor::layerWithColor(_ccColor4B{0, 0, 160, 255}, 20, 20);
    dot->setPosition(ccp(150, 230));
    picture->addChild(dot);
    director->replaceScene(sceneWith(picture));
    refresh(2);
    // Frame rows run top down: window y 240 is frame row 240.
    EXPECT_TRUE(same(colourAt(160, 240), _ccColor4B{0, 0, 160, 255}));
    EXPECT_TRUE(same(colourAt(175, 240), _ccColor4B{200, 200, 200, 255}));

    // Radius 240 with 10 x 10 pixel cells. The 10-second duration keeps the lens early in its run
    // over the two frames drawn.
    auto* lens = CCLens3D::actionWithPosition(ccp(160, 240), 240, ccg(32, 48), 10);
    // This lens runs through the scheduler, so the frames drawn advance it.
    picture->runAction(lens);
    refresh(2);
    savePNG("lens");
    EXPECT_TRUE(same(colourAt(160, 240), _ccColor4B{0, 0, 160, 255}));
    // These points lie 14 pixels from the centre, beyond the dot's 10-pixel half-width. They show
    // dark only because the lens enlarges it.
    EXPECT_TRUE(same(colourAt(174, 240), _ccColor4B{0, 0, 160, 255}));  // magnified past its edge
    EXPECT_TRUE(same(colourAt(160, 254), _ccColor4B{0, 0, 160, 255}));
    EXPECT_TRUE(same(colourAt(146, 226), _ccColor4B{0, 0, 160, 255}));
    EXPECT_TRUE(same(colourAt(20, 20), _ccColor4B{200, 200, 200, 255}));  // outside the lens: as it was
    picture->stopAllActions();
}

// Columns sway sideways: the boundary between the left and right quadrants
// moves one way at one height and the other way elsewhere.
TEST_F(VertexEffects, VerticalWavesBendTheMiddleBoundary) {
    auto* waves = CCWaves::actionWithWaves(1, 20, false, true, ccg(16, 24), 10);
    // Vertical-only waves at t = 0 move each vertex's x by `sin(y * 0.01) * 20`. With 20 x 20
    // pixel cells, the boundary bends smoothly.
    start(waves);
    waves->update(0);
    refresh(1);
    savePNG("waves");
    // x += sin(y * 0.01) * 20: at window y 157 (frame row 323) about +20, at
    // y 314 (row 166) about 0 and at y 471 (row 9) about -20.
    EXPECT_TRUE(same(colourAt(175, 323), lqtest::kQuadBL));  // red pushed right of 160
    EXPECT_TRUE(same(colourAt(185, 323), lqtest::kQuadBR));
    EXPECT_TRUE(same(colourAt(155, 166), lqtest::kQuadTL));
    EXPECT_TRUE(same(colourAt(165, 166), lqtest::kQuadTR));
    EXPECT_TRUE(same(colourAt(135, 9), lqtest::kQuadTL));
    EXPECT_TRUE(same(colourAt(145, 9), lqtest::kQuadTR));  // white pulled left of 160
}

TEST_F(VertexEffects, PicturesOfEffectsMidway) {
    struct Shot {
        const char* name;
        std::function<CCGridAction*()> make;
        float t;
    };
    const std::vector<Shot> shots = {
        {"waves3d", [] { return CCWaves3D::actionWithWaves(2, 40, ccg(15, 10), 1); }, 0.3f},
        {"ripple", [] { return CCRipple3D::actionWithPosition(ccp(160, 240), 240, 4, 160, ccg(32, 24), 1); }, 0.2f},
        {"twirl", [] { return CCTwirl::actionWithPosition(ccp(160, 240), 1, 2.5f, ccg(12, 8), 1); }, 0.2f},
        {"liquid", [] { return CCLiquid::actionWithWaves(4, 20, ccg(16, 12), 1); }, 0.3f},
        {"pageturn", [] { return CCPageTurn3D::actionWithSize(ccg(12, 16), 1); }, 0.5f},
        {"flipx", [] { return CCFlipX3D::actionWithDuration(1); }, 0.3f},
    };
    for (const Shot& s : shots) {
        CCGridAction* action = s.make();
        // Each effect is started in turn on the same layer and shown at its own chosen time.
        start(action);
        action->update(s.t);
        refresh(1);
        savePNG(std::string("vertex_") + s.name);
        // Something of the picture is still on the screen, and it is not the plain picture.
        int coloured = 0;
        const lqImageBuffer& f = view->layerContents();
        // Sampling every 8th pixel on 320 x 480 gives 2400 samples. More than 100 must be
        // non-black for the picture to count as still on screen.
        for (int y = 0; y < f.height; y += 8)
            for (int x = 0; x < f.width; x += 8) coloured += f.at(x, y)[0] + f.at(x, y)[1] + f.at(x, y)[2] > 0;
        EXPECT_GT(coloured, 100) << s.name;
    }
}

}  // namespace
