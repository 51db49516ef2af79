#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/textures/CCTextureAtlas.h"
#include "engine/textures/CCTextureCache.h"
#include "engine/tilemaps/CCTileMapAtlas.h"
#include "gl_fixture.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSNumber.h"
#include "sprite_fixture.h"
#include "tmx_fixture.h"

using namespace lqtest;

namespace {

// A 24-bit map from rows of tile numbers given bottom row first, stored that
// way (descriptor 0); green and blue hold the column and row.
Bytes mapTGA(const std::vector<std::vector<uint8_t>>& rowsFromBottom, uint8_t bits = 24, uint8_t type = 2) {
    TGAFields fields;
    fields.type = type;
    fields.width = static_cast<int16_t>(rowsFromBottom[0].size());
    fields.height = static_cast<int16_t>(rowsFromBottom.size());
    fields.bitsPerPixel = bits;
    Bytes body;
    for (size_t y = 0; y < rowsFromBottom.size(); ++y)
        for (size_t x = 0; x < rowsFromBottom[y].size(); ++x) {
            body.push_back(static_cast<uint8_t>(y));  // B
            body.push_back(static_cast<uint8_t>(x));  // G
            body.push_back(rowsFromBottom[y][x]);     // R
            if (bits == 32) body.push_back(255);
            if (bits == 8) body.resize(body.size() - 2);
        }
    return tgaBytes(fields, body);
}

class TileMapAtlasTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // 64 x 32 pixels: 16 x 16 tiles, 4 a row.
        dir.write("tiles.png", fileBytes(tmxDataPath("tilemap_tiles.png")));
    }
    void TearDown() override {
        pool.drain();
        CCTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }

    CCTileMapAtlas* load(const Bytes& tga, int tile = 16) {
        dir.write("map.tga", tga);
        return CCTileMapAtlas::tileMapAtlasWithTileFile(dir.file("tiles.png"), dir.file("map.tga"), tile, tile);
    }

    static int indexOf(CCTileMapAtlas* m, const char* key) {
        NSNumber* n = m->posToAtlasIndex()->objectForKeyOfClass<NSNumber>(key);
        return n ? n->intValue() : -1;
    }

    NSAutoreleasePool pool;
    TempDir dir;
};

TEST_F(TileMapAtlasTest, NonEmptyCellsGetQuadsColumnByColumn) {
    CCTileMapAtlas* m = load(mapTGA({{1, 0, 2}, {0, 3, 0}}));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->itemsToRender(), 3);
    EXPECT_EQ(m->textureAtlas()->totalQuads(), 3u);
    EXPECT_EQ(m->quadsToDraw(), 3u);
    EXPECT_EQ(m->posToAtlasIndex()->count(), 3u);
    EXPECT_EQ(indexOf(m, "0,0"), 0);
    EXPECT_EQ(indexOf(m, "1,1"), 1);
    EXPECT_EQ(indexOf(m, "2,0"), 2);

    // Quad 1 is cell (1, 1): 16-pixel cells, tile 3 at column 3 of row 0.
    const _ccV3F_C4B_T2F_Quad& q = m->textureAtlas()->quads()[1];
    EXPECT_EQ(q.bl.vertices.x, 16);
    EXPECT_EQ(q.bl.vertices.y, 16);
    EXPECT_EQ(q.tr.vertices.x, 32);
    EXPECT_EQ(q.tr.vertices.y, 32);
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.75f);
    EXPECT_FLOAT_EQ(q.tr.texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, 0.5f);

    // The cell's value, with green and blue kept as they were.
    _ccColor3B c = m->tileAt(ccg(1, 1));
    EXPECT_EQ(c.r, 3);
    EXPECT_EQ(c.g, 1);
    EXPECT_EQ(c.b, 1);
}

TEST_F(TileMapAtlasTest, TileNumbersWrapAtTheImagesRowLength) {
    CCTileMapAtlas* m = load(mapTGA({{5}}));
    ASSERT_NE(m, nullptr);
    // Tile 5 with 4 a row: column 1, row 1.
    const _ccV3F_C4B_T2F_Quad& q = m->textureAtlas()->quads()[0];
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.25f);
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, 0.5f);
    EXPECT_FLOAT_EQ(q.br.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(q.br.texCoords.v, 1.0f);
}

TEST_F(TileMapAtlasTest, SetTileChangesOnlyCellsThatHaveAQuad) {
    CCTileMapAtlas* m = load(mapTGA({{1, 0, 2}, {0, 3, 0}}));
    ASSERT_NE(m, nullptr);
    std::vector<_ccV3F_C4B_T2F_Quad> before(m->textureAtlas()->quads(), m->textureAtlas()->quads() + 3);
    auto quadsUnchanged = [&] {
        return std::memcmp(before.data(), m->textureAtlas()->quads(), sizeof(_ccV3F_C4B_T2F_Quad) * 3) == 0;
    };

    m->setTile(ccc3(4, 9, 9), ccg(1, 0));  // empty
    m->setTile(ccc3(4, 9, 9), ccg(3, 0));  // outside
    m->setTile(ccc3(4, 9, 9), ccg(-1, 0));
    EXPECT_EQ(m->tileAt(ccg(1, 0)).r, 0);
    EXPECT_EQ(m->tileAt(ccg(3, 0)).r, 0);
    EXPECT_TRUE(quadsUnchanged());

    m->setTile(ccc3(4, 7, 8), ccg(2, 0));
    _ccColor3B c = m->tileAt(ccg(2, 0));
    EXPECT_EQ(c.r, 4);
    EXPECT_EQ(c.g, 7);
    EXPECT_EQ(c.b, 8);
    // Quad 2 now shows tile 4: column 0, row 1.
    const _ccV3F_C4B_T2F_Quad& q = m->textureAtlas()->quads()[2];
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, 0.5f);
    EXPECT_EQ(q.bl.vertices.x, 32);
    EXPECT_EQ(m->textureAtlas()->totalQuads(), 3u);

    // After releaseMap the quads stay; cells read as empty and cannot change.
    m->releaseMap();
    EXPECT_EQ(m->tgaInfo(), nullptr);
    EXPECT_EQ(m->tileAt(ccg(2, 0)).r, 0);
    m->setTile(ccc3(1, 0, 0), ccg(2, 0));
    EXPECT_EQ(m->textureAtlas()->totalQuads(), 3u);
    EXPECT_FLOAT_EQ(m->textureAtlas()->quads()[2].tl.texCoords.v, 0.5f);
}

// Red 0 empties a cell as a TMX layer's removal does: its quad goes, the
// quads after it move down, and the freed quad can fill a cell again.
TEST_F(TileMapAtlasTest, SettingTileZeroEmptiesTheCellAndFreesItsQuad) {
    CCTileMapAtlas* m = load(mapTGA({{1, 0, 2}, {0, 3, 0}}));
    ASSERT_NE(m, nullptr);
    CCTextureAtlas* atlas = m->textureAtlas();

    m->setTile(ccc3(0, 5, 6), ccg(1, 1));
    _ccColor3B c = m->tileAt(ccg(1, 1));
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.g, 5);
    EXPECT_EQ(c.b, 6);
    EXPECT_EQ(atlas->totalQuads(), 2u);
    EXPECT_EQ(m->quadsToDraw(), 2u);
    EXPECT_EQ(m->posToAtlasIndex()->count(), 2u);
    EXPECT_EQ(indexOf(m, "1,1"), -1);
    EXPECT_EQ(indexOf(m, "0,0"), 0);
    EXPECT_EQ(indexOf(m, "2,0"), 1);
    EXPECT_EQ(atlas->quads()[1].bl.vertices.x, 32);  // cell (2, 0) moved down

    // Emptied twice: nothing more goes.
    m->setTile(ccc3(0, 0, 0), ccg(1, 1));
    EXPECT_EQ(atlas->totalQuads(), 2u);

    // Filled again: the freed quad takes it, after the others.
    m->setTile(ccc3(5, 1, 1), ccg(1, 1));
    EXPECT_EQ(m->tileAt(ccg(1, 1)).r, 5);
    EXPECT_EQ(atlas->totalQuads(), 3u);
    EXPECT_EQ(m->quadsToDraw(), 3u);
    EXPECT_EQ(indexOf(m, "1,1"), 2);
    const _ccV3F_C4B_T2F_Quad& q = atlas->quads()[2];
    EXPECT_EQ(q.bl.vertices.x, 16);
    EXPECT_EQ(q.tr.vertices.y, 32);
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.25f);  // tile 5: column 1, row 1
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, 0.5f);

    // Every quad is in use again: a cell empty since loading stays empty.
    m->setTile(ccc3(4, 0, 0), ccg(1, 0));
    EXPECT_EQ(m->tileAt(ccg(1, 0)).r, 0);
    EXPECT_EQ(atlas->totalQuads(), 3u);

    // The first and the last quads emptied: the one between moves down.
    m->setTile(ccc3(0, 0, 0), ccg(0, 0));
    m->setTile(ccc3(0, 0, 0), ccg(1, 1));
    EXPECT_EQ(atlas->totalQuads(), 1u);
    EXPECT_EQ(indexOf(m, "2,0"), 0);
    EXPECT_EQ(atlas->quads()[0].bl.vertices.x, 32);
}

TEST_F(TileMapAtlasTest, ContentSizeIsTheMapsDrawnSizeInPoints) {
    std::vector<std::vector<uint8_t>> rows(5, std::vector<uint8_t>(10, 0));
    rows[2][3] = 1;
    CCTileMapAtlas* m = load(mapTGA(rows));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->contentSize(), CGSizeMake(160, 80));
    {
        ContentScale scale(2);
        CCTileMapAtlas* retina = load(mapTGA(rows), 8);
        ASSERT_NE(retina, nullptr);
        // 8-point tiles are 16 pixels: 80 x 40 points, drawn over 160 x 80 pixels.
        EXPECT_EQ(retina->contentSize(), CGSizeMake(80, 40));
        EXPECT_EQ(retina->contentSizeInPixels(), CGSizeMake(160, 80));
        const _ccV3F_C4B_T2F_Quad& q = retina->textureAtlas()->quads()[0];
        EXPECT_EQ(q.tr.vertices.x, 4 * 16);  // cell (3, 2): its far corner in pixels
        EXPECT_EQ(q.tr.vertices.y, 3 * 16);
    }
}

TEST_F(TileMapAtlasTest, MapsThatCannotBeReadRaise) {
    struct Case {
        const char* what;
        Bytes tga;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", {}, "TileMapAtas cannot load TGA file"},
        {"colour-mapped", mapTGA({{1, 2}}, 24, 1), "TileMapAtas cannot load TGA file"},
        // Three bytes a cell would read past an 8-bit map's pixels.
        {"8 bits", mapTGA({{1, 2}, {3, 4}}, 8, 3), "24-bit"},
        {"32 bits", mapTGA({{1, 2}}, 32), "24-bit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tga.empty()) std::remove(dir.file("map.tga").c_str());
        else dir.write("map.tga", c.tga);
        try {
            CCTileMapAtlas::tileMapAtlasWithTileFile(dir.file("tiles.png"), dir.file("map.tga"), 16, 16);
            ADD_FAILURE() << "no exception";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), "TileMapAtlasLoadTGA");
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
        }
    }
}

TEST_F(TileMapAtlasTest, TileImagesThatCannotServeGiveNoNode) {
    dir.write("map.tga", mapTGA({{1}}));
    LogCapture log;
    EXPECT_EQ(CCTileMapAtlas::tileMapAtlasWithTileFile(dir.file("none.png"), dir.file("map.tga"), 16, 16), nullptr);
    // Tiles wider than the image: no tile to cut.
    EXPECT_EQ(CCTileMapAtlas::tileMapAtlasWithTileFile(dir.file("tiles.png"), dir.file("map.tga"), 80, 16), nullptr);
    EXPECT_TRUE(log.contains("narrower than one tile"));
    // A map without tiles is a node without quads.
    CCTileMapAtlas* empty = load(mapTGA({{0, 0}}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->textureAtlas()->totalQuads(), 0u);
}

// --- Drawn through the director --------------------------------------------------

const RGBA kPalette[] = {kRed, kGreen, kBlue, kYellow, kMagenta, {0, 255, 255, 255}, kWhite, {255, 128, 0, 255}};

class TileMapAtlasFrameTest : public DirectorFixture {
protected:
    void TearDown() override {
        DirectorFixture::TearDown();
        CCTextureCache::purgeSharedTextureCache();
    }
};

TEST_F(TileMapAtlasFrameTest, EveryCellShowsItsTileWhereTheMapSaysAndEmptyCellsNothing) {
    director->setProjection(kCCProjection2D);
    CCTileMapAtlas* m =
        CCTileMapAtlas::tileMapAtlasWithTileFile(tmxDataPath("tilemap_tiles.png"), tmxDataPath("tilemap.tga"), 16, 16);
    ASSERT_NE(m, nullptr);
    m->setPosition(CGPointMake(20, 30));
    CCScene* scene = CCScene::node();
    scene->addChild(m);
    director->runWithScene(scene);
    refresh(2);
    saveShot(view->layerContents(), "tilemap_atlas");

    // The tile numbers of tilemap.tga, bottom row first.
    const int tiles[4][6] = {{1, 0, 2, 0, 3, 0}, {0, 4, 0, 5, 0, 6}, {7, 0, 0, 0, 0, 1}, {0, 0, 2, 2, 0, 0}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            RGBA want = tiles[y][x] ? kPalette[tiles[y][x]] : RGBA{0, 0, 0, 255};
            int px = 20 + 16 * x + 8, pyUp = 30 + 16 * y + 8;
            EXPECT_TRUE(colourNear(pixel(px, 479 - pyUp), want)) << "cell " << x << "," << y;
        }
    }
    EXPECT_EQ(m->contentSize(), CGSizeMake(96, 64));

    // Emptied, the cell shows nothing; filled again, its new tile.
    auto cellColour = [&](int x, int y) { return pixel(20 + 16 * x + 8, 479 - (30 + 16 * y + 8)); };
    m->setTile(ccc3(0, 0, 0), ccg(1, 1));
    m->setTile(ccc3(0, 0, 0), ccg(0, 0));
    refresh(1);
    EXPECT_TRUE(colourNear(cellColour(1, 1), {0, 0, 0, 255}));
    EXPECT_TRUE(colourNear(cellColour(0, 0), {0, 0, 0, 255}));
    EXPECT_TRUE(colourNear(cellColour(3, 1), kPalette[5]));
    m->setTile(ccc3(3, 0, 0), ccg(1, 1));
    refresh(1);
    EXPECT_TRUE(colourNear(cellColour(1, 1), kPalette[3]));
    EXPECT_TRUE(colourNear(cellColour(0, 0), {0, 0, 0, 255}));
}

}  // namespace
