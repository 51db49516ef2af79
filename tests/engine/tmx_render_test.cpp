// Tile maps drawn through the director: every tile lands on its cell, shows
// its own picture, and the layers stack in file order.
#include <gtest/gtest.h>

#include <string>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/textures/CCTextureCache.h"
#include "engine/tilemaps/CCTMXLayer.h"
#include "engine/tilemaps/CCTMXTiledMap.h"
#include "sprite_fixture.h"
#include "tmx_fixture.h"

using namespace lqtest;

namespace {

// The tile colours of the generated tilesets, by tile number (GID - 1).
const RGBA kPalette[] = {kRed, kGreen, kBlue, kYellow, kMagenta, {0, 255, 255, 255}, kWhite, {255, 128, 0, 255}};
const RGBA kBlack{0, 0, 0, 255};

class TMXRenderTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        director->setProjection(kCCProjection2D);
    }
    void TearDown() override {
        DirectorFixture::TearDown();
        CCTextureCache::purgeSharedTextureCache();
    }

    // Shows the node alone in the running scene.
    void show(CCNode* node, const std::string& shot) {
        if (!scene) {
            scene = CCScene::node();
            director->runWithScene(scene);
        }
        scene->removeAllChildrenWithCleanup(true);
        scene->addChild(node);
        refresh(2);
        saveShot(view->layerContents(), shot);
    }

    // Points measured up from the bottom of the 320 x 480 view.
    ::testing::AssertionResult colourAt(int x, int yUp, RGBA want, int tolerance = 2) {
        return colourNear(pixel(x, 479 - yUp), want, tolerance) << " at " << x << "," << yUp;
    }

    CCScene* scene = nullptr;  // the director's
};

TEST_F(TMXRenderTest, OrthogonalMapDrawsEveryCellInPlaceWithLayersInFileOrder) {
    CCTMXTiledMap* map = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("orthogonal.tmx"));
    ASSERT_NE(map, nullptr);
    show(map, "tmx_orthogonal");

    auto cellCentre = [](int cx, int cy) { return std::pair<int, int>{cx * 32 + 16, (9 - cy) * 32 + 16}; };
    for (int cy = 0; cy < 10; ++cy) {
        for (int cx = 0; cx < 10; ++cx) {
            RGBA want = kPalette[(cx + cy) % 4];
            if ((cx == 0 && cy == 0) || (cx == 9 && cy == 9)) want = kPalette[7];
            if (cx == 2 && cy == 3) want = kPalette[4];
            if (cx == 7 && cy == 1) want = kPalette[5];
            // Half-opaque white over blue.
            if (cx == 5 && cy == 5) want = {127, 127, 255, 255};
            auto [x, y] = cellCentre(cx, cy);
            EXPECT_TRUE(colourAt(x, y, want)) << "cell " << cx << "," << cy;
        }
    }
    // Tiles sit edge to edge on whole pixels: each tile's dark frame starts at its cell's edge.
    EXPECT_TRUE(colourAt(32 * 3, 32 * 5 + 16, kBlack));
    EXPECT_TRUE(colourAt(32 * 3 + 2, 32 * 5 + 16, kPalette[(3 + 4) % 4]));
    EXPECT_TRUE(colourAt(32 * 3 - 3, 32 * 5 + 16, kPalette[(2 + 4) % 4]));
    // Nothing above the map.
    EXPECT_TRUE(colourAt(160, 330, kBlack));
}

TEST_F(TMXRenderTest, IsometricMapDrawsDiamondsOnTheirCells) {
    CCTMXTiledMap* map = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("isometric.tmx"));
    ASSERT_NE(map, nullptr);
    map->setPosition(CGPointMake(32, 100));
    show(map, "tmx_isometric");

    CCTMXLayer* floor = map->layerNamed("floor");
    for (int cy = 0; cy < 4; ++cy) {
        for (int cx = 0; cx < 4; ++cx) {
            CGPoint p = floor->positionAt(CGPointMake(static_cast<float>(cx), static_cast<float>(cy)));
            // Column x shows tile x.
            EXPECT_TRUE(colourAt(32 + static_cast<int>(p.x) + 32, 100 + static_cast<int>(p.y) + 16, kPalette[cx]))
                << "cell " << cx << "," << cy;
        }
    }
    // The map is a diamond: its bounding box's corners stay empty.
    EXPECT_TRUE(colourAt(32 + 8, 100 + 8, kBlack));
    EXPECT_TRUE(colourAt(32 + 248, 100 + 120, kBlack));
    // The alpha test is switched off again after the layer.
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

TEST_F(TMXRenderTest, AutomaticVertexZDrawsOnlyPixelsAboveTheAlphaReference) {
    TempDir dir;
    ResourceDir resources(dir.path());
    Bytes png = fileBytes(tmxDataPath("tiles_iso.png"));
    ASSERT_FALSE(png.empty());
    dir.write("iso.png", png);

    // Opacity 0.4: every tile pixel has alpha 102, below a reference of 0.5 and above 0.3.
    auto doc = [](const std::string& vertexz, const std::string& alpha) {
        std::string props = "  <properties><property name=\"cc_vertexz\" value=\"" + vertexz +
                            "\"/><property name=\"cc_alpha_func\" value=\"" + alpha + "\"/></properties>\n";
        return "<map orientation=\"isometric\" width=\"2\" height=\"2\" tilewidth=\"64\" tileheight=\"32\">\n"
               " <tileset firstgid=\"1\" tilewidth=\"64\" tileheight=\"32\"><image source=\"iso.png\"/></tileset>\n" +
               layerXML("l", 2, 2, {1, 1, 1, 1}, "zlib", " opacity=\"0.4\"", props) + "</map>\n";
    };
    struct Case {
        const char* vertexz;
        const char* alpha;
        bool drawn;
    };
    const Case cases[] = {{"automatic", "0.5", false}, {"automatic", "0.3", true}, {"0", "0.5", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vertexz) + " " + c.alpha);
        std::string name = "m" + std::to_string(n++) + ".tmx";
        dir.write(name, bytesOf(doc(c.vertexz, c.alpha)));
        CCTMXTiledMap* map = CCTMXTiledMap::tiledMapWithTMXFile(name);
        ASSERT_NE(map, nullptr);
        map->setPosition(CGPointMake(100, 100));
        show(map, std::string("tmx_alpha_") + c.alpha + "_" + c.vertexz);
        // Cell (0, 0) of a 2 x 2 isometric map: its diamond's centre at (64, 48) in the map.
        RGBA want = c.drawn ? RGBA{102, 0, 0, 255} : kBlack;
        EXPECT_TRUE(colourAt(100 + 64, 100 + 48, want));
    }
}

TEST_F(TMXRenderTest, LayersWithoutTilesLeaveTheDrawnLayerAsItWas) {
    TempDir dir;
    ResourceDir resources(dir.path());
    Bytes png = fileBytes(tmxDataPath("tiles_ortho.png"));
    ASSERT_FALSE(png.empty());
    dir.write("tiles.png", png);
    // Tiles from GID 5: 5 red, 6 green, 7 blue, 8 yellow.
    auto doc = [](const std::string& more) {
        return mapXML(tilesetXML("tiles.png", 5) + layerXML("ground", 3, 2, {5, 6, 7, 8, 0, 5}) + more, 3, 2);
    };
    dir.write("plain.tmx", bytesOf(doc("")));
    dir.write("marked.tmx", bytesOf(doc(layerXML("markers", 3, 2, std::vector<uint32_t>(6, 0)) +
                                        layerXML("low", 3, 2, {0, 2, 0, 4, 0, 0}))));

    CCTMXTiledMap* plain = CCTMXTiledMap::tiledMapWithTMXFile("plain.tmx");
    ASSERT_NE(plain, nullptr);
    show(plain, "tmx_ground_alone");
    const lqImageBuffer alone = view->layerContents();
    const RGBA cells[2][3] = {{kPalette[0], kPalette[1], kPalette[2]}, {kPalette[3], kBlack, kPalette[0]}};
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 3; ++cx) EXPECT_TRUE(colourAt(cx * 32 + 16, (1 - cy) * 32 + 16, cells[cy][cx]));

    CCTMXTiledMap* marked = CCTMXTiledMap::tiledMapWithTMXFile("marked.tmx");
    ASSERT_NE(marked, nullptr);
    marked->layerNamed("markers")->setTileGID(3, CGPointMake(1, 1));
    marked->layerNamed("low")->setTileGID(1, CGPointMake(2, 1));
    show(marked, "tmx_ground_marked");
    EXPECT_TRUE(view->layerContents().pixels == alone.pixels);
}

// Tiles twice as wide as high, cut from an image with a margin and spacing
// (each a different size): every cell shows its whole tile and nothing of
// the gaps around it, in every row of the tileset.
TEST_F(TMXRenderTest, WideTilesWithMarginAndSpacingShowWholeOnTheirCells) {
    constexpr int kW = 64, kH = 32, kMargin = 2, kSpacing = 3, kAcross = 3, kDown = 3;
    const RGBA kGap{90, 40, 20, 255};
    const RGBA tiles[kAcross * kDown] = {
        kRed, kGreen, kBlue, kYellow, kMagenta, {0, 255, 255, 255}, kWhite, {255, 128, 0, 255}, {128, 128, 128, 255}};
    // 202 x 106: the tiles on a gap-coloured ground.
    auto tileAt = [&](int x, int y) {
        int cx = (x - kMargin) / (kW + kSpacing), cy = (y - kMargin) / (kH + kSpacing);
        int inX = (x - kMargin) % (kW + kSpacing), inY = (y - kMargin) % (kH + kSpacing);
        if (x < kMargin || y < kMargin || cx >= kAcross || cy >= kDown || inX >= kW || inY >= kH) return kGap;
        return tiles[cy * kAcross + cx];
    };
    lqImageBuffer image = patternBuffer(2 * kMargin + kAcross * kW + (kAcross - 1) * kSpacing,
                                        2 * kMargin + kDown * kH + (kDown - 1) * kSpacing, tileAt);
    TempDir dir;
    ResourceDir resources(dir.path());
    ASSERT_TRUE(lqWritePNGFile(image, dir.file("wide.png")));
    // Cells by row from the top; tiles 1..9 from the tileset's top-left.
    const std::vector<uint32_t> gids = {5, 9, 1, 7, 3, 8, 2, 6, 4};
    dir.write("wide.tmx",
              bytesOf("<?xml version=\"1.0\"?>\n"
                      "<map version=\"1.0\" orientation=\"orthogonal\" width=\"3\" height=\"3\" tilewidth=\"64\" "
                      "tileheight=\"32\">\n"
                      " <tileset name=\"wide\" firstgid=\"1\" tilewidth=\"64\" tileheight=\"32\" margin=\"2\" "
                      "spacing=\"3\">\n"
                      "  <image source=\"wide.png\"/>\n"
                      " </tileset>\n" +
                      layerXML("ground", 3, 3, gids, "zlib") + "</map>\n"));

    CCTMXTiledMap* map = CCTMXTiledMap::tiledMapWithTMXFile("wide.tmx");
    ASSERT_NE(map, nullptr);
    map->setPosition(CGPointMake(40, 100));
    show(map, "tmx_wide_tiles");

    const lqImageBuffer frame = view->layerContents();
    for (int cy = 0; cy < 3; ++cy) {
        for (int cx = 0; cx < 3; ++cx) {
            const RGBA want = tiles[gids[cy * 3 + cx] - 1];
            // Every pixel of the cell, the bottom row of cells lowest.
            int wrong = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    int yUp = 100 + (2 - cy) * kH + y;
                    if (!colourNear(frame.at(40 + cx * kW + x, 479 - yUp), want)) ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "cell " << cx << "," << cy << " (tile " << gids[cy * 3 + cx] << ")";
        }
    }
    // Nothing beside the map.
    EXPECT_TRUE(colourAt(40 - 2, 150, kBlack));
    EXPECT_TRUE(colourAt(40 + 3 * kW + 2, 150, kBlack));
    EXPECT_TRUE(colourAt(100, 100 + 3 * kH + 2, kBlack));
}

}  // namespace
