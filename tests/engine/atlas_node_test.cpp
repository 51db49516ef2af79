/*
 * Tests CCAtlasNode through TileRow, a subclass that lays out one quad per listed cell. The tests
 * check that tile size and image size decide cells per row and column, and that the blend function
 * and the opacity-scales-colour flag follow whether the texture has premultiplied alpha. They also
 * check that drawing sets one colour and leaves the blend as it was, and that the base class
 * refuses to fill quads. cellsPNG writes four-colour test images into a temporary resource
 * directory. The last fixture renders a whole frame through the director and reads back pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/textures/CCAtlasNode.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureAtlas.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSException.h"
#include "resource_fixture.h"
#include "texture_fixture.h"

using namespace lqtest;

namespace {

// A row of cells: cell numbers count across the image, then down.
class TileRow : public CCAtlasNode {
public:
    std::vector<uint32_t> cells;
    uint32_t perRow() const { return itemsPerRow_; }
    uint32_t perColumn() const { return itemsPerColumn_; }
    uint32_t cellWidth() const { return itemWidth_; }
    uint32_t cellHeight() const { return itemHeight_; }

    // For the i-th listed cell, row = cell / perRow and col = cell % perRow. Texture coordinates
    // are fractions of the texture's pixel size, and the quad sits at x = i * w from 0 to h. For
    // example, with a 64 x 32 texture and 16 x 32 cells, cell 2 spans u from 0.5 to 0.75 and v
    // from 0 to 1.
    void updateAtlasValues() override {
        CCTexture2D* tex = textureAtlas_->texture();
        auto texW = static_cast<float>(tex->pixelsWide());
        auto texH = static_cast<float>(tex->pixelsHigh());
        auto w = static_cast<float>(itemWidth_), h = static_cast<float>(itemHeight_);
        for (uint32_t i = 0; i < cells.size(); ++i) {
            uint32_t row = cells[i] / itemsPerRow_, col = cells[i] % itemsPerRow_;
            float left = col * w / texW, right = (col + 1) * w / texW;
            float top = row * h / texH, bottom = (row + 1) * h / texH;
            float x = static_cast<float>(i) * w;
            _ccV3F_C4B_T2F_Quad q;
            q.tl = {{x, h, 0}, ccc4(255, 255, 255, 255), {left, top}};
            q.bl = {{x, 0, 0}, ccc4(255, 255, 255, 255), {left, bottom}};
            q.tr = {{x + w, h, 0}, ccc4(255, 255, 255, 255), {right, top}};
            q.br = {{x + w, 0, 0}, ccc4(255, 255, 255, 255), {right, bottom}};
            textureAtlas_->updateQuad(&q, i);
        }
    }
};

// 64 x 32 pixels: four 16 x 32 cells, red, green, blue, white; alpha as given.
Bytes cellsPNG(uint8_t alpha, int width = 64, int height = 32) {
    lqImageBuffer img(width, height);
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The colour cycles every 64 pixels, so in a 100-pixel image the band at x 64 to 79 is
            // red again.
            const uint8_t* c = colours[(x / 16) % 4];
            uint8_t* p = img.at(x, y);
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = alpha;
        }
    std::vector<uint8_t> out;
    lqEncodePNG(img, out);
    return out;
}

class AtlasNodeTest : public GLTest {
protected:
    void TearDown() override {
        CCTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
    NSAutoreleasePool pool;
    TempDir dir;
    ResourceDir resources{dir.path()};
};

TEST_F(AtlasNodeTest, CellsAreCountedFromTheTextureContent) {
    dir.write("cells.png", cellsPNG(255, 100, 40));
    TileRow* n = CCAtlasNode::atlasWithTileFile<TileRow>("cells.png", 16, 20, 5);
    ASSERT_NE(n, nullptr);
    // A 100 x 40 image with 16 x 20 tiles gives 100 / 16 = 6 per row and 40 / 20 = 2 per column,
    // rounded down. The atlas capacity equals the requested item count of 5.
    EXPECT_EQ(n->perRow(), 6u);
    EXPECT_EQ(n->perColumn(), 2u);
    EXPECT_EQ(n->quadsToDraw(), 5u);
    EXPECT_EQ(n->textureAtlas()->capacity(), 5u);
    EXPECT_EQ(n->opacity(), 255);
    EXPECT_EQ(n->color(), ccWHITE);

    // Tile sizes are points: twice the pixels at content scale 2.
    ContentScale scale(2);
    TileRow* hd = CCAtlasNode::atlasWithTileFile<TileRow>("cells.png", 16, 20, 5);
    ASSERT_NE(hd, nullptr);
    // At scale 2, 16 x 20 points are 32 x 40 pixels, giving 100 / 32 = 3 per row and 40 / 40 = 1
    // per column.
    EXPECT_EQ(hd->cellWidth(), 32u);
    EXPECT_EQ(hd->perRow(), 3u);
    EXPECT_EQ(hd->perColumn(), 1u);

    EXPECT_EQ(CCAtlasNode::atlasWithTileFile<TileRow>("missing.png", 16, 20, 5), nullptr);
}

TEST_F(AtlasNodeTest, BlendAndColourFollowTheTexture) {
    dir.write("opaque.png", cellsPNG(255));
    lqImageBuffer withAlpha(64, 32);
    withAlpha.fill(255, 255, 255, 200);
    std::vector<uint8_t> png;
    lqEncodePNG(withAlpha, png);
    dir.write("alpha.png", png);

    // The host's PNG decoding reports alpha for RGBA files, so both are premultiplied;
    // a texture without premultiplied alpha is made from raw data.
    TileRow* n = CCAtlasNode::atlasWithTileFile<TileRow>("alpha.png", 16, 16, 1);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->doesOpacityModifyRGB());
    EXPECT_EQ(n->blendFunc(), (_ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));

    const uint8_t grey[4] = {1, 2, 3, 4};
    CCTexture2D* straight = lqCreate<CCTexture2D>(
        [&](CCTexture2D* t) { return t->initWithData(grey, kCCPixelFormatRGBA8888, 1, 1, CGSizeMake(1, 1)); });
    // Setting a texture re-derives the flag and the blend function from the new texture.
    n->setTexture(straight);
    EXPECT_EQ(n->texture(), straight);
    EXPECT_FALSE(n->doesOpacityModifyRGB());
    EXPECT_EQ(n->blendFunc(), (_ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
}

TEST_F(AtlasNodeTest, OpacityScalesTheColourWhenAsked) {
    dir.write("alpha.png", cellsPNG(200));
    TileRow* n = CCAtlasNode::atlasWithTileFile<TileRow>("alpha.png", 16, 32, 1);
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(n->doesOpacityModifyRGB());
    n->setColor(ccc3(200, 100, 50));
    n->setOpacity(128);
    EXPECT_EQ(n->color(), ccc3(200, 100, 50));

    // Drawn with one colour for every vertex: (100, 50, 25, 128).
    n->cells = {0};
    n->updateAtlasValues();
    resetGLState();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    n->draw();
    GLfloat c[4];
    // The current colour after draw shows the single colour the node set for its quads.
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ(std::lround(c[0] * 255), 100);
    EXPECT_EQ(std::lround(c[1] * 255), 50);
    EXPECT_EQ(std::lround(c[2] * 255), 25);
    EXPECT_EQ(std::lround(c[3] * 255), 128);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));  // switched on again
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    // Turning the flag off keeps the colour as set and stops the scaling.
    n->setOpacityModifyRGB(false);
    EXPECT_EQ(n->color(), ccc3(200, 100, 50));
    n->setOpacity(10);
    EXPECT_EQ(n->color(), ccc3(200, 100, 50));
    n->setOpacityModifyRGB(true);
    EXPECT_EQ(n->color(), ccc3(200, 100, 50));
}

TEST_F(AtlasNodeTest, AnOwnBlendIsRestoredAfterDrawing) {
    dir.write("alpha.png", cellsPNG(200));
    TileRow* n = CCAtlasNode::atlasWithTileFile<TileRow>("alpha.png", 16, 32, 1);
    ASSERT_NE(n, nullptr);
    // The node's own additive-style blend is set, and GL_ONE with GL_ONE_MINUS_SRC_ALPHA is
    // current before the draw.
    n->setBlendFunc({GL_SRC_ALPHA, GL_ONE});
    resetGLState();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    n->draw();
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    // After drawing, the blend state reads back as the pair that was current before the draw.
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

TEST_F(AtlasNodeTest, TheBaseClassHasNoCellsOfItsOwn) {
    dir.write("cells.png", cellsPNG(255));
    CCAtlasNode* n = CCAtlasNode::atlasWithTileFile("cells.png", 16, 32, 1);
    ASSERT_NE(n, nullptr);
    // updateAtlasValues on the base class throws an NSException with the name and reason checked
    // below.
    try {
        n->updateAtlasValues();
        ADD_FAILURE() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), "CCAtlasNode:Abstract");
        EXPECT_EQ(e.reason(), "updateAtlasValue not overriden");
    }
}

// --- Through the director: a whole frame ---

class AtlasNodeFrameTest : public DirectorFixture {
protected:
    TempDir dir;
    ResourceDir resources{dir.path()};
};

TEST_F(AtlasNodeFrameTest, TilesLandWhereTheNodeIs) {
    dir.write("cells.png", cellsPNG(255));
    TileRow* n = CCAtlasNode::atlasWithTileFile<TileRow>("cells.png", 16, 32, 4);
    ASSERT_NE(n, nullptr);
    // Cell i is drawn at x = 20 + 16 * i, from y = 40 up to 72.
    n->cells = {3, 2, 1, 0};  // white, blue, green, red
    n->updateAtlasValues();
    n->setPosition(CGPointMake(20, 40));
    // The tint multiplies each channel: white becomes (255,255,0), blue becomes black, and green
    // and red are unchanged.
    n->setColor(ccc3(255, 255, 0));  // yellow tint: blue turns black, white yellow
    CCScene* scene = CCScene::node();
    scene->addChild(n);
    director->runWithScene(scene);
    refresh(2);

    const lqImageBuffer& frame = view->layerContents();  // 320 x 480, top row first
    // Converts a bottom-up y into the buffer's top-row-first index; for example, yUp 56 is row
    // 423.
    auto at = [&](int x, int yUp) { return rgbaAt(frame, x, 479 - yUp); };
    EXPECT_EQ(at(28, 56), "255,255,0,255");  // white cell, tinted
    EXPECT_EQ(at(44, 56), "0,0,0,255");      // blue cell under a yellow tint
    EXPECT_EQ(at(60, 56), "0,255,0,255");
    EXPECT_EQ(at(76, 56), "255,0,0,255");
    // The four cells end at x = 20 + 64 = 84, so x 86 is past them.
    EXPECT_EQ(at(86, 56), "0,0,0,255");  // past the last cell
    EXPECT_EQ(at(28, 74), "0,0,0,255");  // above the row
    EXPECT_EQ(at(28, 38), "0,0,0,255");  // below it
}

}  // namespace
