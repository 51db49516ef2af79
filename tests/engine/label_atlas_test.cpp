#include <gtest/gtest.h>

#include <string>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/labels/CCLabelAtlas.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureAtlas.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSLog.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"
#include "texture_fixture.h"

using namespace lqtest;

namespace {

// A character map of `cells` cells across, each w x h pixels and one solid
// colour: red 17 * (cell + 1), green 0, blue 255. Multiples of 17 survive the
// 16-bit formats unchanged, so a drawn cell tells its number exactly.
Bytes mapPNG(int cells, int w, int h, int rows = 1) {
    lqImageBuffer img = patternBuffer(cells * w, rows * h, [&](int x, int y) {
        int cell = (y / h) * cells + x / w;
        return RGBA{static_cast<uint8_t>(17 * (cell % 15 + 1)), 0, 255, 255};
    });
    Bytes out;
    lqEncodePNG(img, out);
    return out;
}

// Which cell a drawn pixel shows (-1 for none).
int cellOf(const uint8_t* p) {
    if (p[2] != 255 || p[1] != 0 || p[0] % 17 != 0 || p[0] == 0) return -1;
    return p[0] / 17 - 1;
}

struct QuadBox {
    float x0, y0, x1, y1;            // positions: bl and tr
    float left, top, right, bottom;  // texture coordinates
};

QuadBox boxOf(const _ccV3F_C4B_T2F_Quad& q) {
    return {q.bl.vertices.x,  q.bl.vertices.y,  q.tr.vertices.x,  q.tr.vertices.y,
            q.tl.texCoords.u, q.tl.texCoords.v, q.br.texCoords.u, q.br.texCoords.v};
}

class LabelAtlasTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Twelve 16 x 24 cells from '.': ". / 0 1 ... 9", as the frame-rate map.
        dir.write("digits.png", mapPNG(12, 16, 24));
    }
    void TearDown() override {
        CCTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
    NSAutoreleasePool pool;
    TempDir dir;
    ResourceDir resources{dir.path()};
};

TEST_F(LabelAtlasTest, OneQuadPerCharacterFromItsCell) {
    CCLabelAtlas* label = CCLabelAtlas::labelWithString("12", "digits.png", 16, 24, '.');
    ASSERT_NE(label, nullptr);
    CCTextureAtlas* atlas = label->textureAtlas();
    EXPECT_EQ(label->string(), "12");
    EXPECT_EQ(label->contentSize(), CGSizeMake(32, 24));
    EXPECT_EQ(label->quadsToDraw(), 2u);
    EXPECT_EQ(atlas->capacity(), 2u);
    EXPECT_EQ(atlas->totalQuads(), 2u);

    // Storage is 256 x 32; '1' is cell 3, '2' cell 4.
    QuadBox q0 = boxOf(atlas->quads()[0]);
    EXPECT_FLOAT_EQ(q0.x0, 0);
    EXPECT_FLOAT_EQ(q0.y0, 0);
    EXPECT_FLOAT_EQ(q0.x1, 16);
    EXPECT_FLOAT_EQ(q0.y1, 24);
    EXPECT_FLOAT_EQ(q0.left, 48.0f / 256);
    EXPECT_FLOAT_EQ(q0.right, 64.0f / 256);
    EXPECT_FLOAT_EQ(q0.top, 0);
    EXPECT_FLOAT_EQ(q0.bottom, 24.0f / 32);
    QuadBox q1 = boxOf(atlas->quads()[1]);
    EXPECT_FLOAT_EQ(q1.x0, 16);
    EXPECT_FLOAT_EQ(q1.x1, 32);
    EXPECT_FLOAT_EQ(q1.left, 64.0f / 256);

    // Shorter: fewer quads drawn, the atlas keeps its size.
    label->setString("1");
    EXPECT_EQ(label->quadsToDraw(), 1u);
    EXPECT_EQ(atlas->capacity(), 2u);
    EXPECT_EQ(label->contentSize(), CGSizeMake(16, 24));

    // Longer than the atlas: it grows to exactly the new length.
    label->setString("12345");
    EXPECT_EQ(atlas->capacity(), 5u);
    EXPECT_EQ(label->quadsToDraw(), 5u);
    EXPECT_FLOAT_EQ(boxOf(atlas->quads()[4]).left, 112.0f / 256);  // '5' is cell 7
}

TEST_F(LabelAtlasTest, CharactersBelowTheStartWrapAroundTheByte) {
    // 256 cells of 4 x 4 in a 64 x 64 map: every byte has a cell.
    dir.write("all.png", mapPNG(16, 4, 4, 16));
    CCLabelAtlas* label = CCLabelAtlas::labelWithString(" ", "all.png", 4, 4, '.');
    ASSERT_NE(label, nullptr);
    // ' ' (32) - '.' (46) is cell 242: row 15, column 2.
    QuadBox q = boxOf(label->textureAtlas()->quads()[0]);
    EXPECT_FLOAT_EQ(q.left, 8.0f / 64);
    EXPECT_FLOAT_EQ(q.top, 60.0f / 64);
    EXPECT_FLOAT_EQ(q.bottom, 1.0f);
}

TEST_F(LabelAtlasTest, ACellPastTheMapIsLeftEmpty) {
    // The space's cell 242 is far past the twelve cells the map holds.
    CCLabelAtlas* label = CCLabelAtlas::labelWithString(" 1", "digits.png", 16, 24, '.');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->quadsToDraw(), 2u);
    EXPECT_EQ(label->contentSize(), CGSizeMake(32, 24));
    QuadBox blank = boxOf(label->textureAtlas()->quads()[0]);
    EXPECT_FLOAT_EQ(blank.x0, blank.x1);
    EXPECT_FLOAT_EQ(blank.y0, blank.y1);
    QuadBox one = boxOf(label->textureAtlas()->quads()[1]);
    EXPECT_FLOAT_EQ(one.x0, 16);
    EXPECT_FLOAT_EQ(one.left, 48.0f / 256);
}

TEST_F(LabelAtlasTest, TextBeyondASCIIReadsOnlyItsOwnBytes) {
    // "é" is two bytes and one unit: one quad, made from its first byte.
    CCLabelAtlas* label = CCLabelAtlas::labelWithString("\xC3\xA9", "digits.png", 16, 24, '.');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->quadsToDraw(), 1u);
    EXPECT_EQ(label->contentSize(), CGSizeMake(16, 24));
}

TEST_F(LabelAtlasTest, RefusesMapsItCannotCut) {
    LogCapture log;
    dir.write("narrow.png", mapPNG(1, 10, 24));
    EXPECT_EQ(CCLabelAtlas::labelWithString("1", "narrow.png", 16, 24, '.'), nullptr);
    EXPECT_TRUE(log.contains("holds no cell"));
    EXPECT_EQ(CCLabelAtlas::labelWithString("1", "digits.png", 16, 0, '.'), nullptr);
    EXPECT_EQ(CCLabelAtlas::labelWithString("1", "missing.png", 16, 24, '.'), nullptr);
    EXPECT_NE(CCLabelAtlas::labelAtlasWithString("", "digits.png", 16, 24, '.'), nullptr);
}

TEST_F(LabelAtlasTest, CellSizesAreTakenInPoints) {
    dir.write("digits@2x.png", mapPNG(12, 32, 48));
    ContentScale retina(2);
    CCLabelAtlas* label = CCLabelAtlas::labelWithString("12", "digits.png", 16, 24, '.');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->contentSize(), CGSizeMake(32, 24));
    EXPECT_EQ(label->contentSizeInPixels(), CGSizeMake(64, 48));
    EXPECT_FLOAT_EQ(boxOf(label->textureAtlas()->quads()[1]).x1, 64);
}

// --- Whole frames ---

class LabelAtlasFrameTest : public DirectorFixture {
protected:
    void SetUp() override {
        // Before the view: the director makes its frame-rate label when it gets one.
        dir.write("fps_images.png", mapPNG(12, 16, 24));
        DirectorFixture::SetUp();
    }
    void TearDown() override {
        DirectorFixture::TearDown();
        CCTextureCache::purgeSharedTextureCache();
    }
    TempDir dir;
    ResourceDir resources{dir.path()};

    // The cells drawn along a row of the portrait frame, one sample per 16-pixel cell.
    std::string cellsAlong(int x0, int yUp, int count) {
        std::string s;
        const lqImageBuffer& frame = view->layerContents();
        for (int i = 0; i < count; ++i) {
            int cell = cellOf(frame.at(x0 + 16 * i + 8, frame.height - 1 - yUp));
            s += cell < 0 ? '?' : static_cast<char>('.' + cell);
        }
        return s;
    }
};

TEST_F(LabelAtlasFrameTest, CharactersDrawFromTheirCellsWhereTheLabelIs) {
    CCLabelAtlas* label = CCLabelAtlas::labelWithString("9.0/1", "fps_images.png", 16, 24, '.');
    ASSERT_NE(label, nullptr);
    label->setPosition(CGPointMake(100, 200));
    CCScene* scene = CCScene::node();
    scene->addChild(label);
    director->runWithScene(scene);
    refresh(1);
    saveShot(view->layerContents(), "label_atlas");
    EXPECT_EQ(cellsAlong(100, 212, 5), "9.0/1");
    EXPECT_EQ(cellsAlong(84, 212, 1), "?");   // left of the label
    EXPECT_EQ(cellsAlong(180, 212, 1), "?");  // right of it
    EXPECT_EQ(cellsAlong(100, 226, 1), "?");  // above it
}

TEST_F(LabelAtlasFrameTest, TheFrameRateShowsInTheBottomLeftCorner) {
    director->setDisplayFPS(true);
    CCScene* scene = CCScene::node();
    CCNode* far = CCNode::node();
    far->setPosition(CGPointMake(200, 300));
    scene->addChild(far);
    director->runWithScene(scene);
    refresh(1);
    EXPECT_EQ(cellsAlong(0, 12, 4), "00.0");
    // Its map was loaded as 16-bit colour; the default format is back.
    CCTexture2D* map = CCTextureCache::sharedTextureCache()->textureForKey("fps_images.png");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->pixelFormat(), kCCPixelFormatRGBA4444);
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCPixelFormatRGBA8888);

    refresh(10);  // more than 0.1 s at 60 frames a second
    saveShot(view->layerContents(), "fps_label");
    std::string rate = lqFormat("%.1f", static_cast<double>(director->frameRate()));
    EXPECT_GT(director->frameRate(), 50.0f);
    EXPECT_EQ(cellsAlong(0, 12, static_cast<int>(rate.size())), rate);
    EXPECT_EQ(cellsAlong(0, 30, 1), "?");  // above the label

    director->setDisplayFPS(false);
    refresh(1);
    EXPECT_EQ(cellsAlong(0, 12, 1), "?");
}

}  // namespace
