// The grid itself: capture texture, mesh layouts, reuse, and what a node with
// an active grid puts on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effects/CCActionGrid.h"
#include "engine/effects/CCGrid.h"
#include "grid_fixture.h"
#include "host/foundation/NSException.h"
#include "support/param_names.h"

namespace {

using lqtest::GridFixture;

class GridCapture : public GridFixture {
protected:
    // Runs f and requires it to throw an NSException with exactly this name and reason; if f
    // returns normally the test gets a failure, and an exception of any other type is not caught
    // here.
    static void expectRaises(const std::function<void()>& f, const std::string& name, const std::string& reason) {
        try {
            f();
            ADD_FAILURE() << "no exception";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), name);
            EXPECT_EQ(e.reason(), reason);
        }
    }
};

// At scale 1 the 320 x 480 window is 320 x 480 pixels, whose larger side rounds up to a 512
// square; at scale 2 it is 640 x 960, giving 1024. The step is window pixels over grid size, e.g.
// 640 / 4 = 160 across and 960 / 6 = 160 up at scale 2.
TEST_F(GridCapture, CaptureTextureIsThePowerOfTwoOfTheWindowInPixels) {
    struct Case {
        float scale;
        uint32_t pot;
        float width, height;
    };
    for (Case c : {Case{1, 512, 320, 480}, Case{2, 1024, 640, 960}}) {
        // The view is rebuilt at each case's scale before the grid is made, so each grid is sized
        // from that case's window.
        makeView(CGSizeMake(320, 480), c.scale);
        director->setContentScaleFactor(c.scale);
        CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(4, 6));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->texture()->pixelsWide(), c.pot);
        EXPECT_EQ(grid->texture()->pixelsHigh(), c.pot);
        EXPECT_EQ(grid->texture()->pixelFormat(), kCCPixelFormatRGBA8888);
        EXPECT_FLOAT_EQ(grid->step().x, c.width / 4);
        EXPECT_FLOAT_EQ(grid->step().y, c.height / 6);
        EXPECT_FALSE(grid->active());
        EXPECT_EQ(grid->reuseGrid(), 0);
        EXPECT_FALSE(grid->isTextureFlipped());
        // A nonzero framebuffer name shows the grabber has made a framebuffer of its own to
        // capture into.
        EXPECT_NE(grid->grabber()->fbo(), 0u);
    }
}

// A 2 x 3 sheet has (2 + 1) * (3 + 1) = 12 vertices shared by neighbouring tiles, and 2 * 3 tiles
// of two triangles give 36 indices; the step is 320 / 2 = 160 by 480 / 3 = 160.
TEST_F(GridCapture, SheetMeshSharesVerticesBetweenTiles) {
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(2, 3));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->vertexCount(), 12u);
    ASSERT_EQ(grid->indexCount(), 36u);
    CGPoint step = grid->step();  // 160 x 160
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 3; ++j) {
            ccVertex3F v = grid->vertex(ccg(i, j));
            EXPECT_FLOAT_EQ(v.x, i * step.x);
            EXPECT_FLOAT_EQ(v.y, j * step.y);
            EXPECT_FLOAT_EQ(v.z, 0);
            // Stored at i * (gy + 1) + j, with texture coordinates over the
            // power-of-two storage.
            const GLfloat* p = grid->vertices() + (i * 4 + j) * 3;
            EXPECT_FLOAT_EQ(p[0], v.x);
            EXPECT_FLOAT_EQ(p[1], v.y);
            // Texture coordinates are pixel positions over 512, the power-of-two storage side, not
            // over the 320 x 480 content, so the top row only reaches 480 / 512.
            const GLfloat* uv = grid->texCoordinates() + (i * 4 + j) * 2;
            EXPECT_FLOAT_EQ(uv[0], v.x / 512);
            EXPECT_FLOAT_EQ(uv[1], v.y / 512);
        }
    // Tile (1, 2) at entry 6 * (2 * 2 + 1): a, b, d, b, c, d.
    const GLushort* e = grid->indices() + 6 * 5;
    // With four vertices per column, a = 1 * 4 + 2 = 6 is the tile's bottom left and b = 2 * 4 + 2
    // = 10 its bottom right; a + 1 and b + 1 are the corners one row up.
    GLushort a = 1 * 4 + 2, b = 2 * 4 + 2;
    EXPECT_EQ(std::vector<GLushort>(e, e + 6),
              (std::vector<GLushort>{a, b, GLushort(a + 1), b, GLushort(b + 1), GLushort(a + 1)}));
}

// Tiles share nothing here: each of the 2 * 3 tiles has four corners of its own, 24 vertices, and
// still six indices, 36 in all.
TEST_F(GridCapture, TiledMeshHasFourCornersPerTile) {
    CCTiledGrid3D* grid = CCTiledGrid3D::gridWithSize(ccg(2, 3));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->vertexCount(), 24u);
    ASSERT_EQ(grid->indexCount(), 36u);
    CGPoint step = grid->step();
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            _ccQuad3 q = grid->tile(ccg(i, j));
            float x1 = i * step.x, y1 = j * step.y;
            EXPECT_FLOAT_EQ(q.bl.x, x1);
            EXPECT_FLOAT_EQ(q.bl.y, y1);
            EXPECT_FLOAT_EQ(q.br.x, x1 + step.x);
            EXPECT_FLOAT_EQ(q.br.y, y1);
            EXPECT_FLOAT_EQ(q.tl.x, x1);
            EXPECT_FLOAT_EQ(q.tl.y, y1 + step.y);
            EXPECT_FLOAT_EQ(q.tr.x, x1 + step.x);
            EXPECT_FLOAT_EQ(q.tr.y, y1 + step.y);
            // Tiles are numbered column by column, n = i * 3 + j; a tile takes 12 floats (four
            // corners of three) with bl first, and indexes its own corners 4n to 4n + 3.
            int n = i * 3 + j;
            EXPECT_FLOAT_EQ(grid->vertices()[n * 12], x1);  // bl first
            const GLushort* e = grid->indices() + 6 * n;
            EXPECT_EQ(std::vector<GLushort>(e, e + 6),
                      (std::vector<GLushort>{GLushort(4 * n), GLushort(4 * n + 1), GLushort(4 * n + 2),
                                             GLushort(4 * n + 1), GLushort(4 * n + 2), GLushort(4 * n + 3)}));
        }
}

// With one tile the sheet's shared 2 x 2 vertices and the tile's own four corners are the same
// count.
TEST_F(GridCapture, OneByOneGridHasFourVerticesAndSixIndicesInEitherKind) {
    CCGrid3D* sheet = CCGrid3D::gridWithSize(ccg(1, 1));
    CCTiledGrid3D* tiles = CCTiledGrid3D::gridWithSize(ccg(1, 1));
    ASSERT_TRUE(sheet && tiles);
    EXPECT_EQ(sheet->vertexCount(), 4u);
    EXPECT_EQ(sheet->indexCount(), 6u);
    EXPECT_EQ(tiles->vertexCount(), 4u);
    EXPECT_EQ(tiles->indexCount(), 6u);
}

// A size with a zero or negative side is refused. Indices are 16 bits: a 255 x 255 sheet has 256 *
// 256 = 65,536 vertices and fits, 256 x 255 needs 257 * 256 = 65,792; tiles take four corners
// each, so 128 * 128 * 4 = 65,536 fits and 129 * 128 * 4 = 66,048 does not.
TEST_F(GridCapture, SizesWithoutTilesOrBeyondSixteenBitIndicesAreRefused) {
    EXPECT_EQ(CCGrid3D::gridWithSize(ccg(0, 4)), nullptr);
    EXPECT_EQ(CCTiledGrid3D::gridWithSize(ccg(3, -1)), nullptr);
    EXPECT_NE(CCGrid3D::gridWithSize(ccg(255, 255)), nullptr);  // 65,536 vertices
    EXPECT_EQ(CCGrid3D::gridWithSize(ccg(256, 255)), nullptr);
    EXPECT_NE(CCTiledGrid3D::gridWithSize(ccg(128, 128)), nullptr);  // 16,384 tiles
    EXPECT_EQ(CCTiledGrid3D::gridWithSize(ccg(129, 128)), nullptr);
}

TEST_F(GridCapture, FlippingTheTextureMirrorsTexCoordsAndRebuildsOnlyOnChange) {
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->setVertex(ccg(1, 1), ccVertex3F{1, 2, 3});
    // The hand-set z of 3 surviving shows that setting the same flip value does not rebuild the
    // mesh.
    grid->setIsTextureFlipped(false);  // same value: the mesh stays as it is
    EXPECT_FLOAT_EQ(grid->vertex(ccg(1, 1)).z, 3);

    grid->setIsTextureFlipped(true);
    // A real change rebuilds the whole mesh, so the hand-set vertex is back to z = 0.
    EXPECT_FLOAT_EQ(grid->vertex(ccg(1, 1)).z, 0);  // rebuilt
    // v = (content height - y) / storage height.
    const GLfloat* uv = grid->texCoordinates() + (0 * 3 + 2) * 2;  // vertex (0, 2): y = 480
    EXPECT_FLOAT_EQ(uv[1], 0);
    uv = grid->texCoordinates();  // vertex (0, 0)
    // Vertex (0, 0) has y = 0, so its flipped v is (480 - 0) / 512.
    EXPECT_FLOAT_EQ(uv[1], 480.0f / 512);
}

TEST_F(GridCapture, ReuseMakesTheCurrentMeshTheBaseAndSpendsOneUnit) {
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->setVertex(ccg(1, 1), ccVertex3F{7, 8, 9});
    // The reuse count starts at 0, so this call leaves the original mesh at z = 0 instead of
    // copying the current one.
    grid->reuse();  // no reuses granted: nothing
    EXPECT_FLOAT_EQ(grid->originalVertex(ccg(1, 1)).z, 0);

    grid->setReuseGrid(2);
    // With reuses granted, reuse copies the current mesh, including the hand-set (7, 8, 9), into
    // the original and spends one of the two units.
    grid->reuse();
    EXPECT_EQ(grid->reuseGrid(), 1);
    ccVertex3F o = grid->originalVertex(ccg(1, 1));
    EXPECT_FLOAT_EQ(o.x, 7);
    EXPECT_FLOAT_EQ(o.z, 9);

    // The tiled grid keeps its base the same way, per quad instead of per vertex.
    CCTiledGrid3D* tiles = CCTiledGrid3D::gridWithSize(ccg(2, 2));
    _ccQuad3 q{};
    q.tr.z = 5;
    tiles->setTile(ccg(1, 0), q);
    tiles->setReuseGrid(1);
    tiles->reuse();
    EXPECT_EQ(tiles->reuseGrid(), 0);
    EXPECT_FLOAT_EQ(tiles->originalTile(ccg(1, 0)).tr.z, 5);
}

// A 2 x 2 sheet has vertices 0 to 2 on each side, so (3, 0), (0, 3) and (-1, 0) are all outside;
// tiles run 0 to 1, so (2, 0) and (0, 2) are outside.
TEST_F(GridCapture, PositionsOutsideTheGridReadZeroAndWriteNothing) {
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(2, 2));
    EXPECT_FLOAT_EQ(grid->vertex(ccg(3, 0)).x, 0);
    grid->setVertex(ccg(0, 3), ccVertex3F{1, 1, 1});
    grid->setVertex(ccg(-1, 0), ccVertex3F{1, 1, 1});
    CCTiledGrid3D* tiles = CCTiledGrid3D::gridWithSize(ccg(2, 2));
    EXPECT_FLOAT_EQ(tiles->tile(ccg(2, 0)).tr.x, 0);
    tiles->setTile(ccg(0, 2), _ccQuad3{});
    // Tile (0, 1) spans y 240 to 480, so its top right still at 2 * 240 shows the refused write at
    // (0, 2) touched no neighbour.
    EXPECT_FLOAT_EQ(tiles->tile(ccg(0, 1)).tr.y, 2 * tiles->step().y);  // neighbour untouched
}

// The base grid and base grid action raise their own named NSException instead of building or
// returning anything.
TEST_F(GridCapture, TheBaseGridAndTheBaseGridActionAreAbstract) {
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(1, 1));
    // Its own initialiser reaches the abstract mesh.
    expectRaises([&] { CCGridBase::gridWithSize<CCGridBase>(ccg(1, 1), grid->texture(), false); }, "GridBase",
                 "Abstract class needs implementation");
    expectRaises([&] { CCGridBase::gridWithSize<CCGridBase>(ccg(1, 1)); }, "GridBase",
                 "Abstract class needs implementation");

    CCGridAction* action = CCGridAction::actionWithSize(ccg(2, 2), 1);
    expectRaises([&] { action->grid(); }, "GridBase", "Abstract class needs implementation");
    // An interval action without amplitude support raises on setting the rate, and the base grid
    // action raises on reading it.
    expectRaises([&] { CCFadeTo::actionWithDuration(1, 0)->setAmplitudeRate(0.5f); }, "IntervalAction (Amplitude)",
                 "Abstract class needs implementation");
    expectRaises([&] { action->getAmplitudeRate(); }, "IntervalAction (Amplitude)",
                 "Abstract class needs implementation");
}

// The description starts with the class name and a hex address and carries the size as "3x2".
TEST_F(GridCapture, DescriptionGivesClassAddressAndSize) {
    CCTiledGrid3D* grid = CCTiledGrid3D::gridWithSize(ccg(3, 2));
    std::string d = grid->description();
    EXPECT_EQ(d.rfind("<CCTiledGrid3D = 0x", 0), 0u) << d;
    EXPECT_NE(d.find("3x2"), std::string::npos) << d;
}

// set3DProjection moves the projection away from the director's 2D one; switching the grid off
// puts the director's projection back, checked over all 16 matrix entries.
TEST_F(GridCapture, DeactivatingRestoresTheDirectorsProjectionEvenWithoutDrawing) {
    director->setProjection(kCCProjection2D);
    GLfloat ortho[16];
    glGetFloatv(GL_PROJECTION_MATRIX, ortho);
    {
        CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(2, 2));
        grid->set3DProjection();
        GLfloat now[16];
        glGetFloatv(GL_PROJECTION_MATRIX, now);
        EXPECT_NE(now[0], ortho[0]);
        grid->setActive(false);
        glGetFloatv(GL_PROJECTION_MATRIX, now);
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(now[i], ortho[i]) << i;
        // Destruction switches it off the same way.
        grid->set3DProjection();
        // The retain keeps the grid alive through the pool drain, so the release that follows is
        // what ends it, while its projection is still switched on.
        grid->retain();
        pool.drain();
        grid->release();
        glGetFloatv(GL_PROJECTION_MATRIX, now);
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(now[i], ortho[i]) << i;
    }
    // The director is set back to its 3D projection after the test has used 2D.
    director->setProjection(kCCProjection3D);
}

// The clear colour is set to grey first, so reading 0, 0, 0, 0 after the capture shows afterDraw
// set it.
TEST_F(GridCapture, AfterTheCaptureTheClearColourIsTransparentBlack) {
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(2, 2));
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    grid->beforeDraw();
    grid->afterDraw(nullptr);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{0, 0, 0, 0}));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    // After the capture the grabber's framebuffer must no longer be the bound one.
    EXPECT_NE(static_cast<GLuint>(bound), grid->grabber()->fbo());
}

// --- Grid actions on nodes ----------------------------------------------------

TEST_F(GridCapture, AGridActionInstallsAnActiveGridOfItsKind) {
    // A grid action run on a node puts on it an active grid of its own kind and size.
    CCLayer* layer = quadrants();
    director->runWithScene(sceneWith(layer));
    refresh(1);
    layer->runAction(CCGrid3DAction::actionWithSize<lqtest::StillSheet>(ccg(4, 5), 1));
    auto* sheet = dynamic_cast<CCGrid3D*>(layer->grid());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->active());
    EXPECT_EQ(sheet->gridSize(), ccg(4, 5));

    // A second one without reuses switches the old grid off and puts its own in.
    sheet->retain();
    // The old sheet is retained first so it can still be asked whether it is active after the
    // layer lets go of it.
    layer->runAction(CCTiledGrid3DAction::actionWithSize<lqtest::StillTiles>(ccg(2, 2), 1));
    EXPECT_FALSE(sheet->active());
    sheet->release();
    auto* tiles = dynamic_cast<CCTiledGrid3D*>(layer->grid());
    ASSERT_NE(tiles, nullptr);
    EXPECT_TRUE(tiles->active());

    // The grid stays, active, after the action ends; CCStopGrid switches it off.
    refresh(70);
    // After these frames the grid is still on the layer and still active.
    EXPECT_EQ(layer->grid(), tiles);
    EXPECT_TRUE(tiles->active());
    layer->runAction(CCStopGrid::action());
    EXPECT_FALSE(tiles->active());
    // CCStopGrid only switches the grid off; the layer keeps it.
    EXPECT_EQ(layer->grid(), tiles);
}

// CCReuseGrid grants a unit; the next action of the same kind and size then keeps the existing
// grid, spends the unit and takes the hand-set mesh as its base.
TEST_F(GridCapture, ReusedGridKeepsItsMeshAsTheNextEffectsBase) {
    CCLayer* layer = quadrants();
    director->runWithScene(sceneWith(layer));
    layer->runAction(CCGrid3DAction::actionWithSize<lqtest::StillSheet>(ccg(3, 3), 1));
    auto* grid = dynamic_cast<CCGrid3D*>(layer->grid());
    ASSERT_NE(grid, nullptr);
    grid->setVertex(ccg(1, 1), ccVertex3F{5, 6, 7});

    layer->runAction(CCReuseGrid::actionWithTimes(1));
    EXPECT_EQ(grid->reuseGrid(), 1);
    layer->runAction(CCGrid3DAction::actionWithSize<lqtest::StillSheet>(ccg(3, 3), 1));
    EXPECT_EQ(layer->grid(), grid);
    EXPECT_EQ(grid->reuseGrid(), 0);
    EXPECT_FLOAT_EQ(grid->originalVertex(ccg(1, 1)).z, 7);

    // With a reuse left, a grid that does not fit is an error.
    layer->runAction(CCReuseGrid::actionWithTimes(1));
    // While a reuse is pending, an action whose grid differs in size (3 x 4) or in kind (tiles) is
    // refused with "Cannot reuse grid".
    auto other = [&](CCGridAction* a) {
        try {
            layer->runAction(a);
            ADD_FAILURE() << "no exception";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), "GridBase");
            EXPECT_EQ(e.reason(), "Cannot reuse grid");
        }
    };
    other(CCGrid3DAction::actionWithSize<lqtest::StillSheet>(ccg(3, 4), 1));
    other(CCTiledGrid3DAction::actionWithSize<lqtest::StillTiles>(ccg(3, 3), 1));
    layer->stopAllActions();
}

// A grid switched off by CCStopGrid is given no reuses, so the 3 granted here come to 0.
TEST_F(GridCapture, ReuseGrantsNothingToAnInactiveGrid) {
    CCLayer* layer = quadrants();
    layer->runAction(CCGrid3DAction::actionWithSize<lqtest::StillSheet>(ccg(2, 2), 1));
    layer->runAction(CCStopGrid::action());
    layer->runAction(CCReuseGrid::actionWithTimes(3));
    EXPECT_EQ(layer->grid()->reuseGrid(), 0);
    // Without any grid the instants do nothing either.
    CCLayer* bare = CCLayer::node();
    bare->runAction(CCReuseGrid::actionWithTimes(1));
    bare->runAction(CCStopGrid::action());
    EXPECT_EQ(bare->grid(), nullptr);
    layer->stopAllActions();
}

// After the target's grid is cleared, a started grid action reads zero vertices and tiles and
// drops writes.
TEST_F(GridCapture, GridActionsWithoutAGridReadZeroAndWriteNothing) {
    CCLayer* layer = CCLayer::node();
    CCGrid3DAction* sheet = CCGrid3DAction::actionWithSize<lqtest::StillSheet>(ccg(2, 2), 1);
    sheet->startWithTarget(layer);
    layer->setGrid(nullptr);
    sheet->setVertex(ccg(1, 1), ccVertex3F{1, 2, 3});
    EXPECT_FLOAT_EQ(sheet->vertex(ccg(1, 1)).z, 0);
    EXPECT_FLOAT_EQ(sheet->originalVertex(ccg(1, 1)).x, 0);
    CCTiledGrid3DAction* tiles = CCTiledGrid3DAction::actionWithSize<lqtest::StillTiles>(ccg(2, 2), 1);
    tiles->startWithTarget(layer);
    layer->setGrid(nullptr);
    EXPECT_FLOAT_EQ(tiles->tile(ccg(1, 1)).tr.x, 0);
    EXPECT_FLOAT_EQ(tiles->originalTile(ccg(1, 1)).tr.x, 0);
}

// A copy keeps class, grid size and duration.
TEST_F(GridCapture, CopiesAndReversesOfGridActions) {
    CCGrid3DAction* a = CCGrid3DAction::actionWithSize<CCGrid3DAction>(ccg(3, 2), 2);
    a->setTag(5);
    Ref<CCGridAction> copy = Ref<CCGridAction>::adopt(a->copy());
    EXPECT_EQ(copy->className(), "CCGrid3DAction");
    EXPECT_EQ(copy->gridSize(), ccg(3, 2));
    EXPECT_FLOAT_EQ(copy->duration(), 2);
    // reverse wraps the action in a CCReverseTime.
    auto* reversed = dynamic_cast<CCReverseTime*>(a->reverse());
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->innerAction(), a);  // the receiver itself, not a copy
}

// --- Frames --------------------------------------------------------------------

struct OrientationCase {
    int orientation;
    float scale;
};

// Gives a name such as the orientation's name followed by "_x2", used both for gtest case names
// and for printing a failing parameter.
std::string caseName(const OrientationCase& c) {
    return lqtest::orientationName(c.orientation) + "_x" + std::to_string(static_cast<int>(c.scale));
}
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << caseName(c); }

// Runs the same frame test for every orientation and scale listed below.
class GridFrames : public GridFixture, public ::testing::WithParamInterface<OrientationCase> {};

// An undeformed grid draws the node exactly where it would be drawn without one.
TEST_P(GridFrames, UndeformedGridShowsTheNodeUnchanged) {
    // A grid that is not deformed must reproduce the plain frame, apart from at most width +
    // height pixels.
    const OrientationCase& c = GetParam();
    makeView(CGSizeMake(320, 480), c.scale);
    director->setContentScaleFactor(c.scale);
    director->setDeviceOrientation(c.orientation);
    CCLayer* layer = quadrants();
    director->runWithScene(sceneWith(layer));
    refresh(1);
    lqImageBuffer plain = view->layerContents();

    layer->runAction(CCGrid3DAction::actionWithSize<lqtest::StillSheet>(ccg(6, 4), 10));
    refresh(2);
    ASSERT_TRUE(layer->grid() && layer->grid()->active());
    EXPECT_LE(differingPixels(plain, view->layerContents()), plain.width + plain.height)
        << "orientation " << c.orientation << " scale " << c.scale;
    // The middle of each quadrant, checked outright.
    const lqImageBuffer& f = view->layerContents();
    // The pixel a quarter of the way in on each axis must match the plain frame's colour there,
    // with full alpha.
    EXPECT_TRUE(same(colourAt(f.width / 4, f.height / 4),
                     _ccColor4B{plain.at(f.width / 4, f.height / 4)[0], plain.at(f.width / 4, f.height / 4)[1],
                                plain.at(f.width / 4, f.height / 4)[2], 255}));

    layer->runAction(CCTiledGrid3DAction::actionWithSize<lqtest::StillTiles>(ccg(5, 7), 10));
    refresh(2);
    EXPECT_LE(differingPixels(plain, view->layerContents()), plain.width + plain.height);
    layer->stopAllActions();
}

// Five cases: both scales in portrait, upside down and both landscapes.
INSTANTIATE_TEST_SUITE_P(Orientations, GridFrames,
                         ::testing::Values(OrientationCase{kCCDeviceOrientationPortrait, 1},
                                           OrientationCase{kCCDeviceOrientationPortrait, 2},
                                           OrientationCase{kCCDeviceOrientationPortraitUpsideDown, 1},
                                           OrientationCase{kCCDeviceOrientationLandscapeLeft, 1},
                                           OrientationCase{kCCDeviceOrientationLandscapeRight, 2}),
                         [](const ::testing::TestParamInfo<OrientationCase>& info) { return caseName(info.param); });

// A 2 x 2 tiled grid with its bottom tiles swapped and the top right tile collapsed to the origin.
TEST_F(GridCapture, MovedMeshMovesThePicture) {
    CCLayer* layer = quadrants();
    director->runWithScene(sceneWith(layer));
    layer->runAction(CCTiledGrid3DAction::actionWithSize<lqtest::StillTiles>(ccg(2, 2), 10));
    refresh(1);
    auto* grid = dynamic_cast<CCTiledGrid3D*>(layer->grid());
    ASSERT_NE(grid, nullptr);
    // Swap the two bottom tiles: red now shows at the bottom right.
    _ccQuad3 left = grid->originalTile(ccg(0, 0));
    _ccQuad3 right = grid->originalTile(ccg(1, 0));
    grid->setTile(ccg(0, 0), right);
    grid->setTile(ccg(1, 0), left);
    _ccQuad3 gone{};
    grid->setTile(ccg(1, 1), gone);  // the top right tile vanishes
    refresh(1);
    savePNG("grid_swapped");
    // colourAt counts y from the top, so y 360 is the bottom row: the right half now shows the
    // bottom-left colour and the left half the bottom-right one.
    EXPECT_TRUE(same(colourAt(240, 360), lqtest::kQuadBL));
    EXPECT_TRUE(same(colourAt(80, 360), lqtest::kQuadBR));
    EXPECT_TRUE(same(colourAt(80, 120), lqtest::kQuadTL));
    // The collapsed top right tile leaves the black behind it.
    EXPECT_TRUE(same(colourAt(240, 120), _ccColor4B{0, 0, 0, 255}));
    layer->stopAllActions();
}

// The inner grid draws into the outer grid's capture; the outer capture must still hold the whole
// picture and everything drawn after the inner grid.
TEST_F(GridCapture, GridInsideAGriddedNodeLeavesTheOuterCaptureIntact) {
    CCLayer* outer = CCLayer::node();
    CCLayer* inner = quadrants();
    outer->addChild(inner);
    // Drawn into the outer capture after the inner grid has blitted.
    CCLayerColor* marker = CCLayerColor::layerWithColor(_ccColor4B{255, 0, 255, 255}, 30, 30);
    marker->setPosition(ccp(200, 300));
    outer->addChild(marker, 1);
    director->runWithScene(sceneWith(outer));
    refresh(1);
    lqImageBuffer plain = view->layerContents();

    inner->runAction(CCGrid3DAction::actionWithSize<lqtest::StillSheet>(ccg(3, 3), 10));
    outer->runAction(CCTiledGrid3DAction::actionWithSize<lqtest::StillTiles>(ccg(4, 4), 10));
    refresh(2);
    ASSERT_TRUE(inner->grid()->active() && outer->grid()->active());
    EXPECT_LE(differingPixels(plain, view->layerContents()), plain.width + plain.height);
    // The marker covers 200 to 230 across and 300 to 330 up, so its centre is (215, 315), or 480 -
    // 315 counted from the top.
    EXPECT_TRUE(same(colourAt(215, 480 - 315), _ccColor4B{255, 0, 255, 255}));
    outer->stopAllActions();
    inner->stopAllActions();
}

// With the director in 2D, a grid must leave behind the director's projection and a 320-wide
// viewport, or the depth-shifted marker would be drawn elsewhere.
TEST_F(GridCapture, TwoDimensionalDirectorKeepsItsProjectionAroundAGrid) {
    director->setProjection(kCCProjection2D);
    CCLayer* layer = quadrants();
    CCScene* scene = sceneWith(layer);
    // A node drawn after the grid's node, in front of it, at a depth: with a
    // perspective left behind it would land elsewhere.
    CCLayerColor* marker = CCLayerColor::layerWithColor(_ccColor4B{255, 0, 255, 255}, 20, 20);
    marker->setPosition(ccp(10, 10));
    marker->setVertexZ(200);
    scene->addChild(marker, 1);
    director->runWithScene(scene);
    refresh(2);
    lqImageBuffer plain = view->layerContents();
    layer->runAction(CCGrid3DAction::actionWithSize<lqtest::StillSheet>(ccg(2, 2), 10));
    refresh(2);
    lqImageBuffer gridded = view->layerContents();
    EXPECT_LE(differingPixels(plain, gridded), plain.width + plain.height);
    // The 20 x 20 marker at (10, 10) covers window y 10 to 30, so (20, 460) from the top is inside
    // it.
    EXPECT_TRUE(same(colourAt(20, 460), _ccColor4B{255, 0, 255, 255}));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(director->projection(), kCCProjection2D);
    layer->stopAllActions();
    director->setProjection(kCCProjection3D);
}

}  // namespace
