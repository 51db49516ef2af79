/*
 * Builds CCTMXTiledMap objects, either from the TMX files under the test data directory or from
 * documents written into a scratch directory, and checks the layer nodes they make. The central
 * check is consistent. It recomputes from a layer's raw GID cells which cells should be drawn,
 * then compares that list with the layer's atlas index array, its texture atlas quads, and the
 * atlas index and tag of each tile sprite child. The tests cover orientation geometry, tile sprite
 * creation, setTileGID, removeTileAt, releaseMap, tileset choice, undrawable GIDs and refused
 * maps, and call consistent after each change.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/sprites/CCSprite.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureAtlas.h"
#include "engine/textures/CCTextureCache.h"
#include "engine/tilemaps/CCTMXLayer.h"
#include "engine/tilemaps/CCTMXTiledMap.h"
#include "gl_fixture.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSString.h"
#include "tmx_fixture.h"

using namespace lqtest;

namespace {

std::string str(NSObject* o) {
    NSString* s = dynamic_cast<NSString*>(o);
    return s ? s->str() : "<none>";
}

// Each test gets its own autorelease pool and scratch directory. The shared texture cache is
// purged after every test, so textures loaded in one test are not found in the next.
class TMXMapTest : public GLTest {
protected:
    // The order is deliberate: autoreleased objects from the test are let go first, then cached
    // textures, and only then does the GL base fixture tear down.
    void TearDown() override {
        pool.drain();
        CCTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }

    // Copies tiles_ortho.png into the scratch directory as tiles.png, which is the default image
    // name of tilesetXML, so a built map finds its tileset image beside it. It then writes the
    // document as map.tmx and loads the map from the path that dir.write returns.
    CCTMXTiledMap* mapFromDoc(const std::string& xml) {
        dir.write("tiles.png", fileBytes(tmxDataPath("tiles_ortho.png")));
        return CCTMXTiledMap::tiledMapWithTMXFile(dir.write("map.tmx", bytesOf(xml)));
    }

    NSAutoreleasePool pool;
    TempDir dir;
};

// Turns a cell index back into (column, row) using the layer width, matching the x + y * width
// cell layout. For a 10-wide layer, z 23 gives (23 % 10, 23 / 10) = (3, 2).
CGPoint cellOf(CCTMXLayer* layer, uint32_t z) {
    uint32_t w = static_cast<uint32_t>(layer->layerSize().width);
    return CGPointMake(static_cast<float>(z % w), static_cast<float>(z / w));
}

// Copies quad i out of the layer's texture atlas. Here i is an atlas index, not a cell index, and
// it is not range checked.
_ccV3F_C4B_T2F_Quad quadAt(CCTMXLayer* layer, uint32_t i) { return layer->textureAtlas()->quads()[i]; }

// Every cell's GID, row by row.
std::vector<uint32_t> gids(CCTMXLayer* layer) {
    // The width times height of the layer, read straight from tiles(). This needs a layer that
    // still holds its cells.
    uint32_t cells = static_cast<uint32_t>(layer->layerSize().width * layer->layerSize().height);
    return std::vector<uint32_t>(layer->tiles(), layer->tiles() + cells);
}

// The layer's bookkeeping agrees with its cells: one quad per non-empty cell
// that its tileset has a tile for, in ascending cell order, each where its
// cell is and showing its GID; every tile sprite is tagged with its cell and
// owns that cell's quad.
::testing::AssertionResult consistent(CCTMXLayer* layer) {
    // Builds the expected list of drawn cells in ascending cell order. The atlas index array, the
    // quads and the sprites are then each checked against that list.
    const ccArray* index = layer->atlasIndexArray();
    std::vector<uint32_t> cells = gids(layer), filled;
    // A cell counts as drawn only if it is non-zero, the layer has a tileset, and the GID is at or
    // above that tileset's firstGid. With no tileset, every cell is undrawn.
    for (uint32_t z = 0; z < cells.size(); ++z)
        if (cells[z] && layer->tileset() && cells[z] >= layer->tileset()->firstGid()) filled.push_back(z);
    // The index entries, the quads and the filled cells must all be equal in number. This is
    // checked before the pairwise loop, which also keeps filled[i] in range there.
    if (index->count != filled.size() || layer->textureAtlas()->totalQuads() != filled.size())
        return ::testing::AssertionFailure()
               << index->count << " index entries, " << layer->textureAtlas()->totalQuads() << " quads, "
               << filled.size() << " filled cells";
    CCTexture2D* texture = layer->texture();
    // Entry i must name the i-th filled cell. So the index array holds each drawn cell exactly
    // once, in ascending order.
    for (uint32_t i = 0; i < index->count; ++i) {
        uint32_t z = static_cast<uint32_t>(ccArrayValueAtIndex(index, i));
        if (z != filled[i]) return ::testing::AssertionFailure() << "quad " << i << " is cell " << z;
        CGPoint cell = cellOf(layer, z);
        CGPoint want = layer->positionAt(cell);
        _ccV3F_C4B_T2F_Quad q = quadAt(layer, i);
        // Only the bottom-left vertex is checked against positionAt for the cell, and it is
        // compared exactly rather than with a tolerance.
        if (q.bl.vertices.x != want.x || q.bl.vertices.y != want.y)
            return ::testing::AssertionFailure() << "quad " << i << " at " << q.bl.vertices.x << "," << q.bl.vertices.y
                                                 << ", cell wants " << want.x << "," << want.y;
        // The expected texture coordinate of the top-left corner is the tile rect's origin divided
        // by the texture size. For example, a rect at (32, 0) in a 128 x 64 texture gives u 0.25
        // and v 0.
        CGRect rect = layer->tileset()->rectForGID(layer->tiles()[z]);
        float u = rect.origin.x / static_cast<float>(texture->pixelsWide());
        float v = rect.origin.y / static_cast<float>(texture->pixelsHigh());
        if (q.tl.texCoords.u != u || q.tl.texCoords.v != v)
            return ::testing::AssertionFailure() << "quad " << i << " shows the wrong tile";
    }
    // Children stay null until some tile sprite is made. Each sprite's atlasIndex must point at an
    // index entry equal to its tag, so a sprite tagged 23 must sit where the index array holds 23.
    if (layer->children()) {
        for (CCSprite* s : layer->children()->as<CCSprite>()) {
            uint32_t ai = s->atlasIndex();
            if (ai >= index->count || ccArrayValueAtIndex(index, ai) != static_cast<uintptr_t>(s->tag()))
                return ::testing::AssertionFailure() << "tile sprite " << s->tag() << " owns quad " << ai;
        }
    }
    return ::testing::AssertionSuccess();
}

// In orthogonal.tmx, the parser reads four layers, one of which, "hidden", is invisible.
TEST_F(TMXMapTest, OrthogonalMapMakesOneLayerNodePerVisibleLayer) {
    CCTMXTiledMap* map = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("orthogonal.tmx"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mapSize(), CGSizeMake(10, 10));
    EXPECT_EQ(map->tileSize(), CGSizeMake(32, 32));
    EXPECT_EQ(map->mapOrientation(), kCCTMXOrthogonal);
    // The content size is the map size times the tile size: 10 * 32 = 320 each way.
    EXPECT_EQ(map->contentSize(), CGSizeMake(320, 320));

    // "hidden" is skipped; the others are tagged and ordered 0, 1, 2 in file order.
    ASSERT_EQ(map->children()->count(), 3u);
    const char* names[] = {"background", "details", "overlay"};
    for (int i = 0; i < 3; ++i) {
        CCTMXLayer* layer = dynamic_cast<CCTMXLayer*>(map->children()->objectAtIndex(i));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->layerName(), names[i]);
        EXPECT_EQ(layer->tag(), i);
        EXPECT_EQ(layer->zOrder(), i);
        EXPECT_EQ(map->layerNamed(names[i]), layer);
        EXPECT_EQ(layer->contentSizeInPixels(), CGSizeMake(320, 320));
        EXPECT_TRUE(consistent(layer)) << names[i];
    }
    EXPECT_EQ(map->layerNamed("hidden"), nullptr);

    // Map properties, object groups and per-GID tile properties are all found by name or GID.
    // groupNamed and objectGroupNamed both look groups up by their name.
    EXPECT_EQ(str(map->propertyNamed("author")), "lanternquest");
    EXPECT_EQ(map->objectGroupNamed("spawns"), map->objectGroups()->objectAtIndex(0));
    EXPECT_EQ(map->groupNamed("triggers"), map->objectGroups()->objectAtIndex(1));
    EXPECT_EQ(map->objectGroupNamed("nope"), nullptr);
    ASSERT_NE(map->propertiesForGID(4), nullptr);
    EXPECT_EQ(str(map->propertiesForGID(4)->objectForKey("kind")), "water");
    // GID 2 has no properties, so the lookup gives null rather than an empty dictionary.
    EXPECT_EQ(map->propertiesForGID(2), nullptr);
}

// Checks the geometry and colour of the quads written for each of the three visible layers of
// orthogonal.tmx.
TEST_F(TMXMapTest, LayerCellsBecomeQuadsWhereTheirCellsAre) {
    CCTMXTiledMap* map = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("orthogonal.tmx"));
    ASSERT_NE(map, nullptr);
    CCTMXLayer* bg = map->layerNamed("background");
    CCTMXLayer* details = map->layerNamed("details");
    CCTMXLayer* overlay = map->layerNamed("overlay");

    // A full 10 x 10 layer: 100 quads, its atlas grown from 36.
    ASSERT_EQ(bg->textureAtlas()->totalQuads(), 100u);
    EXPECT_GE(bg->textureAtlas()->capacity(), 100u);
    // Rows count from the top while y grows upward. Row 0 sits at (10 - 1 - 0) * 32 = 288 and row
    // 9 at 0, and x is column * 32.
    EXPECT_EQ(bg->positionAt(CGPointMake(0, 0)), CGPointMake(0, 288));
    EXPECT_EQ(bg->positionAt(CGPointMake(9, 9)), CGPointMake(288, 0));
    // The layer is full, so quad 0 belongs to cell 0, which is the top-left cell at (0, 288).
    _ccV3F_C4B_T2F_Quad first = quadAt(bg, 0);
    EXPECT_EQ(first.bl.vertices.x, 0);
    EXPECT_EQ(first.bl.vertices.y, 288);
    EXPECT_EQ(first.tr.vertices.x, 32);
    EXPECT_EQ(first.tr.vertices.y, 320);
    // Tile 0 of a 128 x 64 image: the top-left quarter of the top half.
    EXPECT_FLOAT_EQ(first.tr.texCoords.u, 0.25f);
    EXPECT_FLOAT_EQ(first.bl.texCoords.v, 0.5f);
    // minGID and maxGID span the GIDs present. The background cells cycle through 1 to 4.
    EXPECT_EQ(bg->minGID(), 1u);
    EXPECT_EQ(bg->maxGID(), 4u);
    EXPECT_EQ(bg->tileset()->imageSize(), CGSizeMake(128, 64));

    // "cc_vertexz" -5 on every tile of the details layer.
    ASSERT_EQ(details->textureAtlas()->totalQuads(), 4u);
    // The cc_vertexz layer property becomes the layer's vertexZvalue, and also the z of every
    // vertex written.
    EXPECT_EQ(details->vertexZvalue(), -5);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(quadAt(details, i).bl.vertices.z, -5);
    EXPECT_EQ(details->minGID(), 5u);
    EXPECT_EQ(details->maxGID(), 8u);

    // Opacity 0.5 of a premultiplied texture: every vertex colour 127.
    ASSERT_EQ(overlay->textureAtlas()->totalQuads(), 1u);
    _ccColor4B c = quadAt(overlay, 0).tl.colors;
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.a, 127);
}

// isometric.tmx is a 4 x 4 map of 64 x 32 tiles. The positions fit x = 32 * (3 + col - row) and y
// = 16 * (6 - col - row); for example, (3, 0) gives (192, 48).
TEST_F(TMXMapTest, PositionsAndDepthPerOrientation) {
    CCTMXTiledMap* iso = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("isometric.tmx"));
    ASSERT_NE(iso, nullptr);
    CCTMXLayer* floor = iso->layerNamed("floor");
    EXPECT_EQ(floor->positionAt(CGPointMake(0, 0)), CGPointMake(96, 96));
    EXPECT_EQ(floor->positionAt(CGPointMake(3, 3)), CGPointMake(96, 0));
    EXPECT_EQ(floor->positionAt(CGPointMake(3, 0)), CGPointMake(192, 48));
    // Isometric layers get automatic vertex z and an alpha test value of 0.5.
    EXPECT_TRUE(floor->useAutomaticVertexZ());
    EXPECT_FLOAT_EQ(floor->alphaFuncValue(), 0.5f);
    // The vertex z values fit col + row - 8: -8 at (0, 0) and -2 at (3, 3). The full layer's quads
    // 0 and 15 belong to those two cells and carry the same z.
    EXPECT_EQ(floor->vertexZForPos(CGPointMake(0, 0)), -8);
    EXPECT_EQ(floor->vertexZForPos(CGPointMake(3, 3)), -2);
    EXPECT_EQ(quadAt(floor, 0).bl.vertices.z, -8);
    EXPECT_EQ(quadAt(floor, 15).bl.vertices.z, -2);
    // The content size is 4 * 64 by 4 * 32.
    EXPECT_EQ(floor->contentSizeInPixels(), CGSizeMake(256, 128));
    EXPECT_TRUE(consistent(floor));
    // Layer offsets in tiles: isometric moves along both diagonals.
    EXPECT_EQ(floor->calculateLayerOffset(CGPointMake(1, 2)), CGPointMake(-32, -48));

    CCTMXTiledMap* hex = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("hexagonal.tmx"));
    ASSERT_NE(hex, nullptr);
    CCTMXLayer* cells = hex->layerNamed("cells");
    // Odd columns sit half a tile lower.
    EXPECT_EQ(cells->positionAt(CGPointMake(0, 0)), CGPointMake(0, 96));
    // For hexagonal maps, x = 24 * col, three quarters of the 32-pixel tile, and y = 32 * (3 -
    // row), lowered by 16 for odd columns. For example, (1, 0) gives (24, 96 - 16 = 80).
    EXPECT_EQ(cells->positionAt(CGPointMake(1, 0)), CGPointMake(24, 80));
    EXPECT_EQ(cells->positionAt(CGPointMake(2, 3)), CGPointMake(48, 0));
    // Hexagonal layers ignore the layer offset, and their vertex z stays 0.
    EXPECT_EQ(cells->calculateLayerOffset(CGPointMake(1, 2)), CGPointZero);
    EXPECT_EQ(cells->vertexZForPos(CGPointMake(2, 3)), 0);
    EXPECT_TRUE(consistent(cells));

    CCTMXLayer* bg = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("orthogonal.tmx"))->layerNamed("background");
    // For orthogonal maps the offset in tiles becomes pixels, with y flipped: (1 * 32, -2 * 32).
    EXPECT_EQ(bg->calculateLayerOffset(CGPointMake(1, 2)), CGPointMake(32, -64));
}

TEST_F(TMXMapTest, TileSpritesAreMadeOnceAndTakeOverTheirCellsQuad) {
    CCTMXLayer* bg = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("orthogonal.tmx"))->layerNamed("background");
    CCTMXLayer* details = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("orthogonal.tmx"))->layerNamed("details");

    // Cell (3, 2) is 3 + 2 * 10 = 23. In the full background layer, both the sprite's tag and its
    // atlas index are therefore 23.
    CCSprite* tile = bg->tileAt(CGPointMake(3, 2));
    ASSERT_NE(tile, nullptr);
    // A second lookup returns the same sprite rather than making another one.
    EXPECT_EQ(bg->tileAt(CGPointMake(3, 2)), tile);
    EXPECT_EQ(tile->tag(), 23);
    EXPECT_EQ(tile->atlasIndex(), 23u);
    EXPECT_EQ(tile->parent(), bg);
    EXPECT_TRUE(bg->descendants()->containsObject(tile));
    // The sprite's position is positionAt for its cell: (3 * 32, (10 - 1 - 2) * 32) = (96, 224).
    EXPECT_EQ(tile->positionInPixels(), CGPointMake(96, 224));
    EXPECT_EQ(tile->anchorPoint(), CGPointZero);
    // The sprite reuses its cell's quad, so the quad count stays 100.
    EXPECT_EQ(bg->textureAtlas()->totalQuads(), 100u);
    EXPECT_TRUE(consistent(bg));

    // Empty cells and cells outside the layer have no sprite.
    EXPECT_EQ(details->tileAt(CGPointMake(1, 1)), nullptr);
    // Negative, too large and fractional coordinates all fall outside the layer. Lookups give null
    // and GID 0, and setting or removing a tile there changes nothing, as the next consistent call
    // shows.
    for (CGPoint p :
         {CGPointMake(-1, 0), CGPointMake(10, 0), CGPointMake(0, 10), CGPointMake(0, -0.5f), CGPointMake(9.5f, 9.5f)}) {
        EXPECT_EQ(bg->tileAt(p), nullptr);
        EXPECT_EQ(bg->tileGIDAt(p), 0u);
        bg->setTileGID(1, p);
        bg->removeTileAt(p);
    }
    EXPECT_TRUE(consistent(bg));

    // Moving the sprite moves its cell's quad at the next draw.
    tile->setPositionInPixels(CGPointMake(5, 6));
    // The draw pass is where the moved sprite writes its new position into quad 23.
    bg->visit();
    EXPECT_EQ(quadAt(bg, 23).bl.vertices.x, 5);
    EXPECT_EQ(quadAt(bg, 23).bl.vertices.y, 6);
}

TEST_F(TMXMapTest, SettingAndRemovingTilesKeepsTheAtlasInCellOrder) {
    CCTMXLayer* details = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("orthogonal.tmx"))->layerNamed("details");
    // Cells 0 (8), 17 (6), 32 (5), 99 (8).
    CCSprite* last = details->tileAt(CGPointMake(9, 9));
    CCSprite* mid = details->tileAt(CGPointMake(2, 3));
    ASSERT_TRUE(last && mid);
    // Atlas indices follow cell order. Cell 99 is the fourth drawn cell, so its index is 3, and
    // cell 32 is the third, so its index is 2.
    EXPECT_EQ(last->atlasIndex(), 3u);
    EXPECT_EQ(mid->atlasIndex(), 2u);

    // Into an empty cell between them: quad 3, later sprites shift up.
    details->setTileGID(3, CGPointMake(5, 4));
    // (5, 4) is cell 45, which lies between 32 and 99. It takes index 3, and the sprite for cell
    // 99 moves to 4. atlasIndexForExistantZ finds cell 45 in the index array.
    EXPECT_EQ(details->tileGIDAt(CGPointMake(5, 4)), 3u);
    EXPECT_EQ(details->atlasIndexForExistantZ(45), 3u);
    EXPECT_EQ(mid->atlasIndex(), 2u);
    EXPECT_EQ(last->atlasIndex(), 4u);
    EXPECT_EQ(details->textureAtlas()->totalQuads(), 5u);
    EXPECT_TRUE(consistent(details));

    // Before everything.
    details->setTileGID(1, CGPointMake(0, 0));  // replaces GID 8 in place
    // Removing cell 0 shifts every later index down by one: mid goes from 2 to 1, and last from 4
    // to 3.
    details->removeTileAt(CGPointMake(0, 0));
    EXPECT_EQ(mid->atlasIndex(), 1u);
    EXPECT_EQ(last->atlasIndex(), 3u);
    EXPECT_TRUE(consistent(details));

    // 0 removes, the same GID does nothing, a new one on a tile sprite changes its picture only.
    details->setTileGID(0, CGPointMake(7, 1));
    // (7, 1) is cell 17. Once it is emptied, cell 32 is the first drawn cell, so mid's index
    // becomes 0.
    EXPECT_EQ(details->tileGIDAt(CGPointMake(7, 1)), 0u);
    EXPECT_EQ(mid->atlasIndex(), 0u);
    EXPECT_TRUE(consistent(details));
    // GID 5 is already stored at cell 32, so this changes nothing.
    details->setTileGID(5, CGPointMake(2, 3));
    EXPECT_TRUE(consistent(details));
    // On a cell with a tile sprite, a new GID only changes the sprite's texture rect. GID 2 is the
    // second tile of a 128-wide image of 32-pixel tiles, which puts its rect at (32, 0).
    details->setTileGID(2, CGPointMake(2, 3));
    EXPECT_EQ(mid->textureRectInPixels(), CGRectMake(32, 0, 32, 32));
    EXPECT_EQ(details->tileGIDAt(CGPointMake(2, 3)), 2u);
    details->visit();  // the dirty sprite writes its quad
    EXPECT_TRUE(consistent(details));

    // A cell without sprite gets its quad rewritten.
    details->setTileGID(4, CGPointMake(5, 4));
    // Cell 45 has no sprite, so its quad is rewritten directly.
    EXPECT_TRUE(consistent(details));

    // Removing a tile sprite empties its cell.
    Ref<CCSprite> keep(last);
    // keep holds last, so its atlas index can still be read after it is removed with cleanup.
    // Removing the sprite empties its cell and takes it out of the atlas.
    details->removeChild(last, true);
    EXPECT_EQ(details->tileGIDAt(CGPointMake(9, 9)), 0u);
    EXPECT_EQ(last->atlasIndex(), kCCSpriteNotInAtlas);
    EXPECT_TRUE(consistent(details));
    // As does removing the tile under a sprite.
    details->removeTileAt(CGPointMake(2, 3));
    // Only cell 45 is left drawn, and mid went with its tile, so there are no children.
    EXPECT_EQ(details->children()->count(), 0u);
    EXPECT_EQ(details->textureAtlas()->totalQuads(), 1u);
    EXPECT_TRUE(consistent(details));
}

// Nodes that are not this layer's tile sprites must not touch the cells, the index array or the
// quads of either layer.
TEST_F(TMXMapTest, OtherNodesNeitherJoinNorLeaveThroughTheCellBookkeeping) {
    CCTMXLayer* bg = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("orthogonal.tmx"))->layerNamed("background");
    CCSprite* stranger = CCSprite::node();
    // A sprite that is not one of the layer's tiles is not adopted: it gets no parent and adds no
    // quad.
    bg->addChild(stranger, 0, 5);
    EXPECT_EQ(stranger->parent(), nullptr);
    EXPECT_EQ(bg->textureAtlas()->totalQuads(), 100u);
    // Removing a node that was never added, then null, then another layer's tile sprite, leaves
    // both layers unchanged. Cell (1, 1) keeps GID 3 in each.
    bg->removeChild(stranger, true);
    bg->removeChild(nullptr, true);
    CCTMXLayer* other = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("orthogonal.tmx"))->layerNamed("background");
    bg->removeChild(other->tileAt(CGPointMake(1, 1)), true);
    EXPECT_EQ(bg->tileGIDAt(CGPointMake(1, 1)), 3u);
    EXPECT_EQ(other->tileGIDAt(CGPointMake(1, 1)), 3u);
    EXPECT_TRUE(consistent(bg));
    EXPECT_TRUE(consistent(other));
}

TEST_F(TMXMapTest, ReleasedMapKeepsDrawingButNoLongerLooksCellsUp) {
    CCTMXLayer* details = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("orthogonal.tmx"))->layerNamed("details");
    CCSprite* tile = details->tileAt(CGPointMake(2, 3));
    // releaseMap drops the cell array and the atlas index array. Cell lookups then report empty
    // and edits are ignored, but the quads stay, so the layer still draws.
    details->releaseMap();
    EXPECT_EQ(details->tiles(), nullptr);
    EXPECT_EQ(details->atlasIndexArray(), nullptr);
    EXPECT_EQ(details->tileGIDAt(CGPointMake(2, 3)), 0u);
    EXPECT_EQ(details->tileAt(CGPointMake(0, 0)), nullptr);
    details->setTileGID(3, CGPointMake(1, 1));
    details->removeTileAt(CGPointMake(0, 0));
    EXPECT_EQ(details->textureAtlas()->totalQuads(), 4u);
    details->visit();
    // An existing tile sprite can still go, with its quad.
    details->removeChild(tile, true);
    // A tile sprite made before the release can still be removed, and its quad goes with it: 4
    // quads become 3.
    EXPECT_EQ(details->textureAtlas()->totalQuads(), 3u);
}

TEST_F(TMXMapTest, LayersChooseTheirTilesetAndEmptyLayersHaveNone) {
    CCTMXTiledMap* map = CCTMXTiledMap::tiledMapWithTMXFile(tmxDataPath("external.tmx"));
    ASSERT_NE(map, nullptr);
    CCTMXLayer* shared = map->layerNamed("shared");
    CCTMXLayer* inlined = map->layerNamed("inline");
    // Each layer takes its tileset by name from the map: the external one or the inline one.
    EXPECT_EQ(shared->tileset()->name(), "shared");
    EXPECT_EQ(inlined->tileset()->name(), "inline");
    // GID 9 is the first tile of the external tileset.
    EXPECT_FLOAT_EQ(quadAt(shared, 0).tl.texCoords.u, 0);
    // GID 10 is the second tile of the external tileset, a quarter of the way across a 128-wide
    // image.
    EXPECT_FLOAT_EQ(quadAt(shared, 1).tl.texCoords.u, 0.25f);
    EXPECT_TRUE(consistent(shared));
    EXPECT_TRUE(consistent(inlined));

    // In a layer whose cells are all 0, no tileset is chosen, so there is no texture and no quad.
    // Drawing it must still work.
    CCTMXTiledMap* empty = mapFromDoc(mapXML(tilesetXML() + layerXML("none", 2, 2, {0, 0, 0, 0})));
    ASSERT_NE(empty, nullptr);
    CCTMXLayer* none = empty->layerNamed("none");
    EXPECT_EQ(none->tileset(), nullptr);
    EXPECT_EQ(none->texture(), nullptr);
    EXPECT_EQ(none->textureAtlas()->totalQuads(), 0u);
    none->visit();
    // No tileset to cut it from: kept, not drawn.
    none->setTileGID(1, CGPointMake(0, 0));
    // The GID is stored even though no quad is made for it.
    EXPECT_EQ(none->tileGIDAt(CGPointMake(0, 0)), 1u);
    EXPECT_EQ(none->textureAtlas()->totalQuads(), 0u);
}

// Layers that hold markers or logic rather than pictures: one without any
// tileset, one whose GIDs lie below every tileset's first, and one whose
// tileset lacks some of its GIDs. Their cells read, change and empty like
// any other; only what the tileset has a tile for is drawn.
TEST_F(TMXMapTest, CellsWithoutATileKeepTheirGIDsAndAreNotDrawn) {
    // Captures the log lines written while the map loads, so the test can check which layers are
    // reported.
    LogCapture log;
    // There are two tilesets, starting at 5 and at 20. Ground stays within 5 to 8, markers is all
    // zeros, and low's 2 and 4 lie below both tilesets. Mixed draws only its 20 and 21, so it uses
    // the tileset starting at 20, and its 6 is undrawn.
    CCTMXTiledMap* map = mapFromDoc(
        mapXML(tilesetXML("tiles.png", 5) + tilesetXML("tiles.png", 20) + layerXML("ground", 3, 2, {5, 6, 7, 8, 0, 5}) +
                   layerXML("markers", 3, 2, {0, 0, 0, 0, 0, 0}) + layerXML("low", 3, 2, {0, 2, 0, 4, 0, 0}, "zlib") +
                   layerXML("mixed", 3, 2, {20, 6, 0, 0, 0, 21}),
               3, 2));
    ASSERT_NE(map, nullptr);
    CCTMXLayer* ground = map->layerNamed("ground");
    CCTMXLayer* markers = map->layerNamed("markers");
    CCTMXLayer* low = map->layerNamed("low");
    CCTMXLayer* mixed = map->layerNamed("mixed");
    ASSERT_TRUE(ground && markers && low && mixed);
    // Runs consistent on all four layers, labelling failures with the phase so a failure shows
    // which step broke.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (CCTMXLayer* l : {ground, markers, low, mixed}) EXPECT_TRUE(consistent(l)) << l->layerName();
    };

    // As read: every GID kept, and the range covers all of them.
    EXPECT_EQ(gids(low), (std::vector<uint32_t>{0, 2, 0, 4, 0, 0}));
    EXPECT_EQ(gids(mixed), (std::vector<uint32_t>{20, 6, 0, 0, 0, 21}));
    EXPECT_EQ(low->tileset(), nullptr);
    EXPECT_EQ(low->textureAtlas()->totalQuads(), 0u);
    EXPECT_EQ(mixed->textureAtlas()->totalQuads(), 2u);
    struct Range {
        CCTMXLayer* layer;
        uint32_t min, max;
    };
    // min and max cover every non-zero GID, whether drawn or not. For example, mixed spans 6 to
    // 21.
    for (const Range& r : {Range{ground, 5, 8}, Range{low, 2, 4}, Range{mixed, 6, 21}}) {
        EXPECT_EQ(r.layer->minGID(), r.min) << r.layer->layerName();
        EXPECT_EQ(r.layer->maxGID(), r.max) << r.layer->layerName();
    }
    // A line names each layer with cells that are not drawn.
    EXPECT_TRUE(log.contains("\"low\""));
    EXPECT_TRUE(log.contains("\"mixed\""));
    EXPECT_FALSE(log.contains("\"ground\"") || log.contains("\"markers\""));
    // Undrawn cells keep their GIDs but give no tile sprite.
    EXPECT_EQ(low->tileAt(CGPointMake(1, 0)), nullptr);
    EXPECT_EQ(mixed->tileAt(CGPointMake(1, 0)), nullptr);
    check("read");

    // Set: into empty cells and over undrawn ones; a drawable GID over an
    // undrawn cell gets a quad, an undrawable one over a tile sprite's cell
    // takes the sprite and its quad away.
    markers->setTileGID(3, CGPointMake(1, 0));
    // Low has no tileset, so GIDs 9 and 3 are stored without quads.
    low->setTileGID(9, CGPointMake(1, 0));
    low->setTileGID(3, CGPointMake(2, 0));
    // The sprite for cell 0, GID 20, which is drawn.
    CCSprite* sprite = mixed->tileAt(CGPointMake(0, 0));
    ASSERT_NE(sprite, nullptr);
    Ref<CCSprite> keep(sprite);
    // GID 7 is below 20, so it cannot be drawn with this layer's tileset. The sprite is detached
    // and its quad removed.
    mixed->setTileGID(7, CGPointMake(0, 0));
    // GID 22 over the undrawn cell 1 gets a quad. One quad lost at cell 0 and one gained at cell 1
    // keep mixed at 2.
    mixed->setTileGID(22, CGPointMake(1, 0));
    EXPECT_EQ(gids(markers), (std::vector<uint32_t>{0, 3, 0, 0, 0, 0}));
    EXPECT_EQ(gids(low), (std::vector<uint32_t>{0, 9, 3, 4, 0, 0}));
    EXPECT_EQ(gids(mixed), (std::vector<uint32_t>{7, 22, 0, 0, 0, 21}));
    EXPECT_EQ(sprite->parent(), nullptr);
    EXPECT_EQ(mixed->tileAt(CGPointMake(0, 0)), nullptr);
    EXPECT_NE(mixed->tileAt(CGPointMake(1, 0)), nullptr);
    EXPECT_EQ(markers->textureAtlas()->totalQuads(), 0u);
    EXPECT_EQ(mixed->textureAtlas()->totalQuads(), 2u);
    check("set");

    // Remove, then read again.
    markers->removeTileAt(CGPointMake(1, 0));
    // In a 3-wide layer, (0, 1) is cell 3, which holds GID 4.
    low->removeTileAt(CGPointMake(0, 1));
    low->setTileGID(0, CGPointMake(1, 0));
    // Cell 0 now holds the undrawn 7, so removing it leaves the quad count at 2.
    mixed->removeTileAt(CGPointMake(0, 0));
    EXPECT_EQ(gids(markers), (std::vector<uint32_t>(6, 0)));
    EXPECT_EQ(gids(low), (std::vector<uint32_t>{0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(gids(mixed), (std::vector<uint32_t>{0, 22, 0, 0, 0, 21}));
    EXPECT_EQ(mixed->textureAtlas()->totalQuads(), 2u);
    // Ground is never touched, so its five drawn cells are unchanged.
    EXPECT_EQ(gids(ground), (std::vector<uint32_t>{5, 6, 7, 8, 0, 5}));
    EXPECT_EQ(ground->textureAtlas()->totalQuads(), 5u);
    check("removed");
}

TEST_F(TMXMapTest, MapsWithUnreadableVisibleLayersAreRefused) {
    {
        LogCapture log;
        // Layer short gives three GIDs for four cells. Because it is visible, the whole map is
        // refused, and the log names both the layer and the refusal.
        CCTMXTiledMap* map =
            mapFromDoc(mapXML(tilesetXML() + layerXML("ok", 2, 2, {1, 1, 1, 1}) + layerXML("short", 2, 2, {1, 1, 1})));
        EXPECT_EQ(map, nullptr);
        EXPECT_TRUE(log.contains("\"short\""));
        EXPECT_TRUE(log.contains("map not made"));
    }
    {
        // Invisible, it is never drawn: the map is made without it.
        CCTMXTiledMap* map = mapFromDoc(mapXML(tilesetXML() + layerXML("ok", 2, 2, {1, 1, 1, 1}) +
                                               layerXML("short", 2, 2, {1, 1, 1}, "", " visible=\"0\"")));
        // Only the visible ok layer becomes a child.
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->children()->count(), 1u);
    }
    // A file that cannot be read: an empty map.
    CCTMXTiledMap* missing = CCTMXTiledMap::tiledMapWithTMXFile(dir.file("missing.tmx"));
    // An unreadable file still gives a map object, unlike a refused document. It has no children
    // and zero size.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->children(), nullptr);
    EXPECT_EQ(missing->contentSize(), CGSizeZero);
}

TEST_F(TMXMapTest, GIDsWithHighBitsAreKeptAsStored) {
    // GID 2 with the high bit set.
    const uint32_t flagged = 0x80000000u | 2u;
    CCTMXTiledMap* map = mapFromDoc(mapXML(tilesetXML() + layerXML("f", 2, 1, {flagged, 1}, "gzip")));
    ASSERT_NE(map, nullptr);
    CCTMXLayer* f = map->layerNamed("f");
    // The flagged value is stored as is, it becomes maxGID, and it still counts as drawn, so there
    // are 2 quads.
    EXPECT_EQ(f->tileGIDAt(CGPointMake(0, 0)), flagged);
    EXPECT_EQ(f->maxGID(), flagged);
    EXPECT_EQ(f->textureAtlas()->totalQuads(), 2u);
}

TEST_F(TMXMapTest, LayerAtlasStartsAtItsReserveAndOffsetsMoveTheLayer) {
    // An all-empty 10 x 10 layer with x 1 and y 2.
    CCTMXTiledMap* map = mapFromDoc(
        mapXML(tilesetXML() + layerXML("a", 10, 10, std::vector<uint32_t>(100, 0), "", " x=\"1\" y=\"2\""), 10, 10));
    ASSERT_NE(map, nullptr);
    CCTMXLayer* a = map->layerNamed("a");
    // With no quads, the atlas still starts with capacity 36, the same reserve the full background
    // layer grew from.
    EXPECT_EQ(a->textureAtlas()->capacity(), 36u);
    // An offset of (1, 2) in tiles becomes (1 * 32, -2 * 32) pixels, since y grows upward.
    EXPECT_EQ(a->positionInPixels(), CGPointMake(32, -64));
}

}  // namespace
