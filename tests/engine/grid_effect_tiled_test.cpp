// Tile effects: their tiles at chosen times on a 320 x 480 window, and what a
// shuffle and a switch-off do to a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/effects/CCActionTiledGrid.h"
#include "grid_fixture.h"
#include "host/foundation/LQRandom.h"

namespace {

using lqtest::GridFixture;

// Each test starts with the quadrants layer in a running scene, drawn once.
class TiledEffects : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        layer = quadrants();
        director->runWithScene(sceneWith(layer));
        refresh(1);
    }

    // Starts the action on node, or the fixture's layer when node is null, and returns that node's
    // tiled grid; a missing grid records a failure and still returns null.
    CCTiledGrid3D* start(CCGridAction* action, CCNode* node = nullptr) {
        action->startWithTarget(node ? node : layer);
        auto* grid = dynamic_cast<CCTiledGrid3D*>((node ? node : layer)->grid());
        EXPECT_NE(grid, nullptr);
        return grid;
    }

    // A switched-off tile has all four corners at the origin.
    static bool isOff(const _ccQuad3& q) {
        for (const ccVertex3F* v : {&q.bl, &q.br, &q.tl, &q.tr})
            if (v->x != 0 || v->y != 0 || v->z != 0) return false;
        return true;
    }
    // Compares the four corners coordinate by coordinate within tol; a tol of 0 requires exact
    // equality.
    static bool sameQuad(const _ccQuad3& a, const _ccQuad3& b, float tol = 1e-3f) {
        const ccVertex3F* pa[] = {&a.bl, &a.br, &a.tl, &a.tr};
        const ccVertex3F* pb[] = {&b.bl, &b.br, &b.tl, &b.tr};
        for (int k = 0; k < 4; ++k)
            if (std::fabs(pa[k]->x - pb[k]->x) > tol || std::fabs(pa[k]->y - pb[k]->y) > tol ||
                std::fabs(pa[k]->z - pb[k]->z) > tol)
                return false;
        return true;
    }
    // The tile as built, moved by (dx, dy).
    static _ccQuad3 moved(_ccQuad3 q, float dx, float dy) {
        // The quad is taken by value, so moving its corners leaves the caller's copy as it was.
        for (ccVertex3F* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
            v->x += dx;
            v->y += dy;
        }
        return q;
    }

    CCLayer* layer = nullptr;
};

// --- Shuffle ---------------------------------------------------------------------

TEST_F(TiledEffects, ShuffleSendsEveryTileToThePlaceOfTheNumberItDrew) {
    // A 4 x 4 shuffle: its order must hold each of 0 to 15 once and must differ from the sorted
    // order.
    auto* shuffle = CCShuffleTiles::actionWithSeed(11, ccg(4, 4), 1);
    CCTiledGrid3D* grid = start(shuffle);
    std::vector<int32_t> order = shuffle->tilesOrder();
    ASSERT_EQ(order.size(), 16u);
    std::vector<int32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 16; ++k) EXPECT_EQ(sorted[k], k);
    EXPECT_NE(order, sorted);  // actually shuffled

    // At t = 1, tile (i, j) lies exactly over the original tile at place n = order[i * 4 + j],
    // with n read column by column as (n / 4, n % 4).
    shuffle->update(1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            int n = order[i * 4 + j];
            EXPECT_TRUE(sameQuad(grid->tile(ccg(i, j)), grid->originalTile(ccg(n / 4, n % 4)))) << i << "," << j;
        }
    // Half way each tile has gone half its distance, truncated to whole pixels.
    shuffle->update(0.5f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // getDelta is the tile's displacement in whole tiles; at t = 0.5 it is scaled by half
            // a step of 80 x 120, so a delta of (-3, 1) moves the tile by (-120, 60).
            ccGridSize d = shuffle->getDelta(ccg(i, j));
            float dx = std::trunc(0.5f * d.x * 80), dy = std::trunc(0.5f * d.y * 120);
            EXPECT_TRUE(sameQuad(grid->tile(ccg(i, j)), moved(grid->originalTile(ccg(i, j)), dx, dy)));
        }
}

TEST_F(TiledEffects, ShuffleAndTurnOffRepeatTheirOrderFromTheirSeed) {
    // Starting the action is what draws its order, so each call gets a fresh draw.
    auto orderOf = [&](auto* action) {
        start(action);
        return action->tilesOrder();
    };
    // The global generator is seeded with 99 first, so equal orders from seed 42 show the action
    // seeds it itself.
    lqSrand(99);
    std::vector<int32_t> a = orderOf(CCShuffleTiles::actionWithSeed(42, ccg(6, 5), 1));
    std::vector<int32_t> b = orderOf(CCShuffleTiles::actionWithSeed(42, ccg(6, 5), 1));
    EXPECT_EQ(a, b);
    // Seed -1 does not seed: after seeding by hand it draws the same order.
    lqSrand(42);
    // Seed -1 leaves the generator as it is, so seeding it with 42 by hand gives the order seed 42
    // gave; seed 43 gives another.
    EXPECT_EQ(orderOf(CCShuffleTiles::actionWithSeed(-1, ccg(6, 5), 1)), a);
    EXPECT_NE(orderOf(CCShuffleTiles::actionWithSeed(43, ccg(6, 5), 1)), a);

    // Turn-off draws the same way; made by size alone it seeds with 0.
    std::vector<int32_t> off = orderOf(CCTurnOffTiles::actionWithSeed(42, ccg(6, 5), 1));
    // A turn-off of the same size and seed draws the same order as the shuffle.
    EXPECT_EQ(off, a);
    lqSrand(0);
    std::vector<int32_t> zero = orderOf(CCTurnOffTiles::actionWithSeed(-1, ccg(6, 5), 1));
    lqSrand(12345);
    // The generator is at 12345 here, so matching the order drawn after seeding 0 shows the action
    // made by size seeds with 0 itself.
    auto* bySize = CCTurnOffTiles::actionWithSize(ccg(6, 5), 1);
    EXPECT_EQ(bySize->seed(), 0);
    EXPECT_EQ(orderOf(bySize), zero);
    // A copy keeps the seed, and starting again draws the order again.
    Ref<CCTurnOffTiles> copy = Ref<CCTurnOffTiles>::adopt(bySize->copy());
    EXPECT_EQ(copy->seed(), 0);
    EXPECT_EQ(orderOf(copy.get()), zero);
}

// --- Turn off ----------------------------------------------------------------------

TEST_F(TiledEffects, TurnOffHidesTheFirstTilesOfItsOrderInProportionToTime) {
    // 5 x 4 is 20 tiles; at time t the first (int)(t * 20) of the order are off and all others are
    // as built, e.g. 10 at 0.5, 5 at 0.25, 20 at 1.
    auto* off = CCTurnOffTiles::actionWithSeed(3, ccg(5, 4), 1);
    CCTiledGrid3D* grid = start(off);
    const std::vector<int32_t>& order = off->tilesOrder();
    auto countOff = [&] {
        int n = 0;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j) n += isOff(grid->tile(ccg(i, j)));
        return n;
    };
    off->update(0);
    EXPECT_EQ(countOff(), 0);
    off->update(0.5f);
    EXPECT_EQ(countOff(), 10);
    for (int k = 0; k < 20; ++k) {
        // With four rows, an order number n is tile (n / 4, n % 4).
        ccGridSize pos = ccg(order[k] / 4, order[k] % 4);
        EXPECT_EQ(isOff(grid->tile(pos)), k < 10) << k;
        if (k >= 10) {
            EXPECT_TRUE(sameQuad(grid->tile(pos), grid->originalTile(pos)));
        }
    }
    off->update(0.52f);  // (int)(0.52 * 20) = 10
    EXPECT_EQ(countOff(), 10);
    off->update(1);
    EXPECT_EQ(countOff(), 20);
    // An earlier time switches tiles back on, so 5 are off again.
    off->update(0.25f);  // and back on
    EXPECT_EQ(countOff(), 5);
}

// --- Fade out ----------------------------------------------------------------------

TEST_F(TiledEffects, FadeOutTilesShrinkByTheirDistance) {
    // Grid 4 x 4: step (80, 120), half step (40, 60).
    auto* tr = CCFadeOutTRTiles::actionWithSize(ccg(4, 4), 1);
    CCTiledGrid3D* grid = start(tr);
    // At t = 0 every tile is as built.
    tr->update(0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_TRUE(sameQuad(grid->tile(ccg(i, j)), grid->originalTile(ccg(i, j))));
    // The tile at (0, 0), at distance i + j = 0, is off as soon as t is above zero.
    tr->update(0.001f);
    EXPECT_TRUE(isOff(grid->tile(ccg(0, 0))));
    // n = (4 + 4) * 0.5 = 4; a tile at distance i + j shrinks toward its centre by s = 1 - ((i +
    // j) / n)^6 of its half step, so tile (2, 2) at distance 4 is whole.
    tr->update(0.5f);  // n = 4
    EXPECT_TRUE(isOff(grid->tile(ccg(0, 0))));
    EXPECT_TRUE(sameQuad(grid->tile(ccg(2, 2)), grid->originalTile(ccg(2, 2))));  // (4 / 4)^6 = 1
    float s = 1 - powf(0.75f, 6);                                                 // tile (1, 2)
    // Tile (1, 2) spans 80 to 160 across and 240 to 360 up; at distance 3, s = 1 - 0.75^6, so
    // every side moves in by 40s across and 60s up.
    _ccQuad3 q = grid->tile(ccg(1, 2));
    EXPECT_NEAR(q.bl.x, 80 + 40 * s, 1e-3);
    EXPECT_NEAR(q.bl.y, 240 + 60 * s, 1e-3);
    EXPECT_NEAR(q.br.x, 160 - 40 * s, 1e-3);
    EXPECT_NEAR(q.tl.y, 360 - 60 * s, 1e-3);
    EXPECT_NEAR(q.tr.x, 160 - 40 * s, 1e-3);
    EXPECT_NEAR(q.tr.y, 360 - 60 * s, 1e-3);

    auto* up = CCFadeOutUpTiles::actionWithSize(ccg(4, 4), 1);
    grid = start(up);
    // Fading up goes by row j only, with n = 4 * t.
    up->update(0);
    EXPECT_TRUE(sameQuad(grid->tile(ccg(2, 0)), grid->originalTile(ccg(2, 0))));
    // n = 4 * 0.5 = 2: row 0 is off, row 2 (2 / 2 = 1) is whole, and row 1 shrinks by s = 1 -
    // 0.5^6.
    up->update(0.5f);  // n = 2
    EXPECT_TRUE(isOff(grid->tile(ccg(3, 0))));
    EXPECT_TRUE(sameQuad(grid->tile(ccg(3, 2)), grid->originalTile(ccg(3, 2))));
    s = 1 - powf(0.5f, 6);
    q = grid->tile(ccg(2, 1));
    // Tile (2, 1) keeps its x of 160 to 240 and only its y range 120 to 240 closes in by 60s.
    EXPECT_NEAR(q.bl.x, 160, 1e-3);  // rows only get thinner
    EXPECT_NEAR(q.bl.y, 120 + 60 * s, 1e-3);
    EXPECT_NEAR(q.br.y, 120 + 60 * s, 1e-3);
    EXPECT_NEAR(q.tl.y, 240 - 60 * s, 1e-3);
    EXPECT_NEAR(q.tr.x, 240, 1e-3);
}

TEST_F(TiledEffects, FadeOutBottomLeftAndDownKeepTheirStartingTiles) {
    auto* bl = CCFadeOutBLTiles::actionWithSize(ccg(4, 4), 1);
    CCTiledGrid3D* grid = start(bl);
    // Here it is 4 / (i + j): tile (2, 2) gets 1 and is whole, while tile (3, 3) gets 2 / 3 and is
    // thinner but not off.
    bl->update(0.5f);  // 4 / (i + j)
    EXPECT_TRUE(sameQuad(grid->tile(ccg(2, 2)), grid->originalTile(ccg(2, 2))));
    EXPECT_FALSE(sameQuad(grid->tile(ccg(3, 3)), grid->originalTile(ccg(3, 3))));
    EXPECT_FALSE(isOff(grid->tile(ccg(3, 3))));
    // At t = 1 only tile (0, 0) is left whole; (1, 0) and (3, 3) are both off.
    bl->update(1);
    EXPECT_TRUE(sameQuad(grid->tile(ccg(0, 0)), grid->originalTile(ccg(0, 0))));
    EXPECT_TRUE(isOff(grid->tile(ccg(1, 0))));
    EXPECT_TRUE(isOff(grid->tile(ccg(3, 3))));

    auto* down = CCFadeOutDownTiles::actionWithSize(ccg(4, 4), 1);
    grid = start(down);
    // At t = 1 only the bottom row stays as built and every higher row is off.
    down->update(1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(sameQuad(grid->tile(ccg(i, 0)), grid->originalTile(ccg(i, 0))));
        for (int j = 1; j < 4; ++j) EXPECT_TRUE(isOff(grid->tile(ccg(i, j))));
    }
    down->update(0.5f);  // 2 / j: row 1 whole, row 3 thinner
    EXPECT_TRUE(sameQuad(grid->tile(ccg(1, 1)), grid->originalTile(ccg(1, 1))));
    float s = 1 - powf(2.0f / 3, 6);
    // Tile (1, 3) starts at y 360, so its bottom edge rises by 60 * (1 - (2 / 3)^6).
    EXPECT_NEAR(grid->tile(ccg(1, 3)).bl.y, 360 + 60 * s, 1e-3);
}

// --- Waves, jumps, shakes ---------------------------------------------------------

TEST_F(TiledEffects, WavingAndJumpingTilesMoveOnlyInDepth) {
    // One wave of amplitude 10 on a 4 x 4 grid: all four corners of a tile get one depth, here 10
    // * sin(2) for tile (1, 1), while x and y stay as built.
    auto* waves = CCWavesTiles3D::actionWithWaves(1, 10, ccg(4, 4), 1);
    CCTiledGrid3D* grid = start(waves);
    waves->update(0);
    _ccQuad3 q = grid->tile(ccg(1, 1));
    for (const ccVertex3F* v : {&q.bl, &q.br, &q.tl, &q.tr}) EXPECT_NEAR(v->z, 10 * sinf(2.0f), 1e-4);
    EXPECT_FLOAT_EQ(q.tr.x, 160);
    // The amplitude rate scales the depth, halving it to 5 * sin(2).
    waves->setAmplitudeRate(0.5f);
    waves->update(0);
    EXPECT_NEAR(grid->tile(ccg(1, 1)).tl.z, 5 * sinf(2.0f), 1e-4);

    auto* jumps = CCJumpTiles3D::actionWithJumps(1, 10, ccg(4, 4), 1);
    grid = start(jumps);
    // One jump at amplitude 10: tiles with i + j even rise to +10, tiles with i + j odd sink to
    // -10, with y unchanged.
    jumps->update(0.25f);  // sin(pi / 2) and sin(3 pi / 2)
    EXPECT_NEAR(grid->tile(ccg(0, 0)).bl.z, 10, 1e-4);
    EXPECT_NEAR(grid->tile(ccg(1, 1)).tr.z, 10, 1e-4);
    EXPECT_NEAR(grid->tile(ccg(0, 1)).br.z, -10, 1e-4);
    EXPECT_NEAR(grid->tile(ccg(3, 2)).tl.z, -10, 1e-4);
    EXPECT_FLOAT_EQ(grid->tile(ccg(3, 2)).tl.y, 360);
}

TEST_F(TiledEffects, ShakyTilesDistortEveryCornerWithinTheRange) {
    // Range 5: each corner's x and y move by a whole number from -5 to 4, with no depth change.
    auto* shaky = CCShakyTiles3D::actionWithRange(5, false, ccg(3, 3), 1);
    CCTiledGrid3D* grid = start(shaky);
    // The generator is seeded before each update, so the same seed gives the same tile even at
    // another time.
    lqSrand(1);
    shaky->update(0.5f);
    std::set<float> offsets;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            _ccQuad3 q = grid->tile(ccg(i, j)), o = grid->originalTile(ccg(i, j));
            const ccVertex3F* pq[] = {&q.bl, &q.br, &q.tl, &q.tr};
            const ccVertex3F* po[] = {&o.bl, &o.br, &o.tl, &o.tr};
            for (int k = 0; k < 4; ++k) {
                for (float d : {pq[k]->x - po[k]->x, pq[k]->y - po[k]->y}) {
                    EXPECT_GE(d, -5);
                    EXPECT_LE(d, 4);
                    EXPECT_EQ(d, std::round(d));
                    offsets.insert(d);
                }
                EXPECT_EQ(pq[k]->z, 0);
            }
        }
    // More than four distinct offsets among 72 shows the corners do not all move alike.
    EXPECT_GT(offsets.size(), 4u);
    _ccQuad3 first = grid->tile(ccg(1, 1));
    lqSrand(1);
    shaky->update(0.9f);
    EXPECT_TRUE(sameQuad(grid->tile(ccg(1, 1)), first, 0));
}

TEST_F(TiledEffects, ShatterHappensOnceInEachRun) {
    // The shatter moves tiles on the first update after a start and keeps them there on later
    // updates.
    auto* shatter = CCShatteredTiles3D::actionWithRange(6, true, ccg(3, 3), 1);
    CCTiledGrid3D* grid = start(shatter);
    shatter->update(0);
    _ccQuad3 broken = grid->tile(ccg(2, 1));
    EXPECT_FALSE(sameQuad(broken, grid->originalTile(ccg(2, 1))));
    shatter->update(0.7f);
    EXPECT_TRUE(sameQuad(grid->tile(ccg(2, 1)), broken, 0));

    // Run again on a new grid, the same object shatters it too, once.
    CCTiledGrid3D* second = start(shatter);
    ASSERT_NE(second, grid);
    shatter->update(0);
    _ccQuad3 again = second->tile(ccg(2, 1));
    EXPECT_FALSE(sameQuad(again, second->originalTile(ccg(2, 1))));
    shatter->update(0.5f);
    EXPECT_TRUE(sameQuad(second->tile(ccg(2, 1)), again, 0));

    // So does a copy, and the copy run a second time.
    Ref<CCShatteredTiles3D> copy = Ref<CCShatteredTiles3D>::adopt(shatter->copy());
    CCTiledGrid3D* third = start(copy.get());
    copy->update(0);
    EXPECT_FALSE(sameQuad(third->tile(ccg(2, 1)), third->originalTile(ccg(2, 1))));
    CCTiledGrid3D* fourth = start(copy.get());
    ASSERT_NE(fourth, third);
    copy->update(0.2f);
    EXPECT_FALSE(sameQuad(fourth->tile(ccg(2, 1)), fourth->originalTile(ccg(2, 1))));
}

TEST_F(TiledEffects, ARangeOfZeroShakesNothing) {
    // A zero range leaves the tiles exactly as built, and so does a negative range of -3.
    auto* shaky = CCShakyTiles3D::actionWithRange(0, true, ccg(2, 2), 1);
    CCTiledGrid3D* grid = start(shaky);
    shaky->update(0.5f);
    EXPECT_TRUE(sameQuad(grid->tile(ccg(1, 1)), grid->originalTile(ccg(1, 1)), 0));
    auto* shatter = CCShatteredTiles3D::actionWithRange(-3, true, ccg(2, 2), 1);
    grid = start(shatter);
    shatter->update(0.5f);
    EXPECT_TRUE(sameQuad(grid->tile(ccg(1, 0)), grid->originalTile(ccg(1, 0)), 0));
}

// --- Splits ------------------------------------------------------------------------

TEST_F(TiledEffects, SplitsMoveAlternateRowsAndColumnsApart) {
    // CCSplitRows(3) makes a 1 x 3 grid; at 0.5 even rows move left by half of 320 and odd rows
    // right.
    auto* rows = CCSplitRows::actionWithRows(3, 1);
    EXPECT_EQ(rows->gridSize(), ccg(1, 3));
    CCTiledGrid3D* grid = start(rows);
    rows->update(0.5f);
    // Rows 0 and 2 left by half the width, row 1 right.
    EXPECT_TRUE(sameQuad(grid->tile(ccg(0, 0)), moved(grid->originalTile(ccg(0, 0)), -160, 0)));
    EXPECT_TRUE(sameQuad(grid->tile(ccg(0, 1)), moved(grid->originalTile(ccg(0, 1)), 160, 0)));
    EXPECT_TRUE(sameQuad(grid->tile(ccg(0, 2)), moved(grid->originalTile(ccg(0, 2)), -160, 0)));

    // Columns move vertically by the full 480 at t = 1, even columns down and odd columns up.
    auto* cols = CCSplitCols::actionWithCols(3, 1);
    EXPECT_EQ(cols->gridSize(), ccg(3, 1));
    grid = start(cols);
    cols->update(1);
    EXPECT_TRUE(sameQuad(grid->tile(ccg(0, 0)), moved(grid->originalTile(ccg(0, 0)), 0, -480)));
    EXPECT_TRUE(sameQuad(grid->tile(ccg(1, 0)), moved(grid->originalTile(ccg(1, 0)), 0, 480)));
    EXPECT_TRUE(sameQuad(grid->tile(ccg(2, 0)), moved(grid->originalTile(ccg(2, 0)), 0, -480)));

    // The copy keeps grid size and duration.
    Ref<CCSplitCols> copy = Ref<CCSplitCols>::adopt(cols->copy());
    EXPECT_EQ(copy->gridSize(), ccg(3, 1));
    EXPECT_FLOAT_EQ(copy->duration(), 1);
}

TEST_F(TiledEffects, SplitsMoveByTheWindowInPixels) {
    // At scale 2 the window is 640 pixels wide, so at t = 1 row 1 moves right by 640 and not by
    // 320.
    makeView(CGSizeMake(320, 480), 2);
    director->setContentScaleFactor(2);
    auto* rows = CCSplitRows::actionWithRows(2, 1);
    CCTiledGrid3D* grid = start(rows);
    rows->update(1);
    EXPECT_TRUE(sameQuad(grid->tile(ccg(0, 1)), moved(grid->originalTile(ccg(0, 1)), 640, 0)));
}

// --- Pictures ----------------------------------------------------------------------

// A 4 x 4 board of distinct colours, each tile one colour.
class TiledPictures : public TiledEffects {
protected:
    // A colour for each of the 16 tiles: red grows with the column, green with the row, and blue
    // falls with i + j, so no two tiles share one.
    static _ccColor4B colourOf(int i, int j) {
        return _ccColor4B{static_cast<GLubyte>(40 + i * 60), static_cast<GLubyte>(40 + j * 60),
                          static_cast<GLubyte>(255 - (i + j) * 20), 255};
    }
    // Sixteen 80 x 120 colour layers, one per tile of a 4 x 4 grid on 320 x 480, put in a new
    // scene that is drawn twice before use.
    CCLayer* board() {
        CCLayer* b = CCLayer::node();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                CCLayerColor* c = CCLayerColor::layerWithColor(colourOf(i, j), 80, 120);
                c->setPosition(ccp(i * 80, j * 120));
                b->addChild(c);
            }
        director->replaceScene(sceneWith(b));
        refresh(2);
        return b;
    }
    // The colour in the middle of the screen place of tile (i, j).
    _ccColor4B placeColour(int i, int j) { return colourAt(i * 80 + 40, 480 - (j * 120 + 60)); }
};

// Before the shuffle every place shows its own colour; at t = 1 tile (i, j)'s colour shows at
// place order[i * 4 + j], and the 16 places seen must all differ.
TEST_F(TiledPictures, ShuffledPictureIsAPermutationOfItsTiles) {
    CCLayer* b = board();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) ASSERT_TRUE(same(placeColour(i, j), colourOf(i, j)));

    auto* shuffle = CCShuffleTiles::actionWithSeed(5, ccg(4, 4), 1);
    start(shuffle, b);
    shuffle->update(1);
    refresh(1);
    savePNG("tiles_shuffled");
    const std::vector<int32_t>& order = shuffle->tilesOrder();
    std::set<int> seen;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            int n = order[i * 4 + j];
            EXPECT_TRUE(same(placeColour(n / 4, n % 4), colourOf(i, j))) << i << "," << j;
            seen.insert(n);
        }
    EXPECT_EQ(seen.size(), 16u);

    shuffle->update(0.5f);
    refresh(1);
    savePNG("tiles_shuffle_half");
}

// At t = 0.5 the first 8 of 16 tiles in the order show black from behind; the other 8 keep their
// own colour.
TEST_F(TiledPictures, SwitchedOffTilesShowWhatIsBehind) {
    CCLayer* b = board();
    auto* off = CCTurnOffTiles::actionWithSeed(8, ccg(4, 4), 1);
    start(off, b);
    off->update(0.5f);
    refresh(1);
    savePNG("tiles_off_half");
    const std::vector<int32_t>& order = off->tilesOrder();
    for (int k = 0; k < 16; ++k) {
        int n = order[k];
        _ccColor4B shown = placeColour(n / 4, n % 4);
        if (k < 8) EXPECT_TRUE(same(shown, _ccColor4B{0, 0, 0, 255})) << k;
        else EXPECT_TRUE(same(shown, colourOf(n / 4, n % 4))) << k;
    }
}

TEST_F(TiledPictures, PicturesOfTileEffectsMidway) {
    struct Shot {
        const char* name;
        std::function<CCGridAction*()> make;
        float t;
    };
    const std::vector<Shot> shots = {
        {"fade_tr", [] { return CCFadeOutTRTiles::actionWithSize(ccg(8, 12), 1); }, 0.4f},
        {"fade_up", [] { return CCFadeOutUpTiles::actionWithSize(ccg(8, 12), 1); }, 0.4f},
        {"jump", [] { return CCJumpTiles3D::actionWithJumps(2, 30, ccg(8, 12), 1); }, 0.1f},
        {"waves", [] { return CCWavesTiles3D::actionWithWaves(2, 60, ccg(8, 12), 1); }, 0.1f},
        {"shatter", [] { return CCShatteredTiles3D::actionWithRange(8, true, ccg(8, 12), 1); }, 0.1f},
        {"split_cols", [] { return CCSplitCols::actionWithCols(3, 1); }, 0.3f},
    };
    CCLayer* b = board();
    // Each action is started on the same board and drawn at its time; the checks below look only
    // at the last one, the column split.
    for (const Shot& s : shots) {
        CCGridAction* action = s.make();
        start(action, b);
        action->update(s.t);
        refresh(1);
        savePNG(std::string("tiles_") + s.name);
    }
    // The split at 0.3: the middle column is up by 144 pixels, the others down.
    EXPECT_TRUE(same(colourAt(120, 480 - 200), colourOf(1, 0)));  // window y 200 shows column 1's bottom tile
    EXPECT_TRUE(same(colourAt(40, 480 - 30), colourOf(0, 1)));    // column 0: y 30 shows its y 174
}

}  // namespace
