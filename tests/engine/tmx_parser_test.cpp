/*
 * Checks CCTMXMapInfo, the parsed description of a TMX file, without building any nodes. It covers
 * map and tileset attributes, tile properties keyed by GID, layer cells decoded from base64 with
 * optional gzip or zlib, object groups, and tile rects from CCTMXTilesetInfo::rectForGID.
 * Documents come from the test data directory or are built with the fixture builders and written
 * to a scratch path by parseDoc, which can place the map in a subdirectory. Many tests pair a
 * LogCapture with the parse to check what is reported, and that a bad layer, image path or tileset
 * reference leaves the rest of the map read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tilemaps/CCTMXObjectGroup.h"
#include "engine/tilemaps/CCTMXXMLParser.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSString.h"
#include "tmx_fixture.h"

using namespace lqtest;

namespace {

std::string str(NSObject* o) {
    NSString* s = dynamic_cast<NSString*>(o);
    return s ? s->str() : "<none>";
}

// Gives -999999 for null or a non-number, a value no expected coordinate equals.
int num(NSObject* o) {
    NSNumber* n = dynamic_cast<NSNumber*>(o);
    return n ? n->intValue() : -999999;
}

// Gives an empty vector for a layer without cells, so failed layers compare cleanly; otherwise it
// gives the width times height GIDs.
std::vector<uint32_t> cells(CCTMXLayerInfo* layer) {
    int n = static_cast<int>(layer->layerSize().width * layer->layerSize().height);
    return layer->tiles() ? std::vector<uint32_t>(layer->tiles(), layer->tiles() + n) : std::vector<uint32_t>{};
}

class TMXParserTest : public ::testing::Test {
protected:
    // name may include directories, such as maps/m.tmx. Paths inside the map resolve against that
    // directory.
    CCTMXMapInfo* parseDoc(const std::string& xml, const std::string& name = "map.tmx") {
        return CCTMXMapInfo::formatWithTMXFile(dir.write(name, bytesOf(xml)));
    }

    NSAutoreleasePool pool;
    TempDir dir;
};

TEST_F(TMXParserTest, ReadsTheOrthogonalMapWhole) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(tmxDataPath("orthogonal.tmx"));
    EXPECT_EQ(info->orientation(), kCCTMXOrthogonal);
    EXPECT_EQ(info->mapSize(), CGSizeMake(10, 10));
    EXPECT_EQ(info->tileSize(), CGSizeMake(32, 32));
    EXPECT_EQ(str(info->properties()->objectForKey("author")), "lanternquest");
    // Property values stay strings, even numeric ones.
    EXPECT_EQ(str(info->properties()->objectForKey("level")), "1");

    ASSERT_EQ(info->tilesets()->count(), 1u);
    CCTMXTilesetInfo* ts = info->tilesets()->objectAtIndex(0);
    EXPECT_EQ(ts->name(), "ortho");
    EXPECT_EQ(ts->firstGid(), 1u);
    EXPECT_EQ(ts->tileSize(), CGSizeMake(32, 32));
    // The image path is resolved to a full path beside the map file.
    EXPECT_EQ(ts->sourceImage(), tmxDataPath("tiles_ortho.png"));

    // Tile ids count from the tileset's first GID.
    NSMutableDictionary* lava = info->tileProperties()->objectForKeyOfClass<NSMutableDictionary>("1");
    // With firstGid 1, the keys are the GIDs as decimal strings, and the values are dictionaries
    // of string properties.
    NSMutableDictionary* water = info->tileProperties()->objectForKeyOfClass<NSMutableDictionary>("4");
    ASSERT_TRUE(lava && water);
    EXPECT_EQ(str(lava->objectForKey("kind")), "lava");
    EXPECT_EQ(str(lava->objectForKey("damage")), "5");
    EXPECT_EQ(str(water->objectForKey("kind")), "water");

    ASSERT_EQ(info->layers()->count(), 4u);
    CCTMXLayerInfo* background = info->layers()->objectAtIndex(0);
    CCTMXLayerInfo* details = info->layers()->objectAtIndex(1);
    CCTMXLayerInfo* hidden = info->layers()->objectAtIndex(2);
    CCTMXLayerInfo* overlay = info->layers()->objectAtIndex(3);
    EXPECT_EQ(background->name(), "background");
    EXPECT_EQ(background->layerSize(), CGSizeMake(10, 10));
    EXPECT_TRUE(background->visible());
    EXPECT_EQ(background->opacity(), 255);
    EXPECT_TRUE(background->ownTiles());
    EXPECT_EQ(str(background->properties()->objectForKey("depth")), "0");
    EXPECT_EQ(str(details->properties()->objectForKey("cc_vertexz")), "-5");
    EXPECT_FALSE(hidden->visible());
    EXPECT_EQ(overlay->opacity(), 127);

    // Plain base64: cell (x, y) at x + y * width, rows from the top.
    std::vector<uint32_t> bg = cells(background);
    ASSERT_EQ(bg.size(), 100u);
    // The background GIDs cycle through 1 to 4 along diagonals. For example, cell (3, 2) is 1 + 5
    // % 4 = 2.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(bg[x + y * 10], 1u + (x + y) % 4) << x << "," << y;
    // gzip and zlib.
    std::vector<uint32_t> dt = cells(details);
    ASSERT_EQ(dt.size(), 100u);
    EXPECT_EQ(dt[0], 8u);
    EXPECT_EQ(dt[2 + 3 * 10], 5u);
    EXPECT_EQ(dt[7 + 1 * 10], 6u);
    EXPECT_EQ(dt[99], 8u);
    EXPECT_EQ(dt[1], 0u);
    // An invisible layer is still decoded in full.
    EXPECT_EQ(cells(hidden), std::vector<uint32_t>(100, 2u));
    EXPECT_EQ(cells(overlay)[55], 7u);
}

// Checks how object groups are read from orthogonal.tmx: object names, coordinates, properties and
// group offsets.
TEST_F(TMXParserTest, ObjectGroupsMeasureYUpFromTheMapBottom) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(tmxDataPath("orthogonal.tmx"));
    ASSERT_EQ(info->objectGroups()->count(), 2u);
    CCTMXObjectGroup* spawns = info->objectGroups()->objectAtIndex(0);
    EXPECT_EQ(spawns->groupName(), "spawns");
    EXPECT_EQ(spawns->positionOffset(), CGPointZero);
    EXPECT_EQ(str(spawns->propertyNamed("team")), "blue");
    EXPECT_EQ(spawns->propertyNamed("missing"), nullptr);
    ASSERT_EQ(spawns->objects()->count(), 2u);

    NSMutableDictionary* player = spawns->objectNamed("player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(str(player->objectForKey("type")), "spawn");
    EXPECT_EQ(num(player->objectForKey("x")), 64);
    // The map height is 10 * 32 = 320. y becomes 320 minus the object's y minus its height, while
    // x stays as written. x and y become numbers, but width and other attributes stay strings.
    EXPECT_EQ(num(player->objectForKey("y")), 320 - 0 - 32);
    EXPECT_EQ(str(player->objectForKey("width")), "32");
    EXPECT_EQ(str(player->objectForKey("facing")), "left");
    NSMutableDictionary* chest = spawns->objectNamed("chest");
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(num(chest->objectForKey("y")), 320 - 200 - 16);
    EXPECT_EQ(str(chest->objectForKey("height")), "16");
    EXPECT_EQ(spawns->objectNamed("nobody"), nullptr);

    // The group offset is in tiles: (2, 1) moves its objects by (64, 32) pixels.
    CCTMXObjectGroup* triggers = info->objectGroups()->objectAtIndex(1);
    // The offset is given in tiles and stored in pixels: (2 * 32, 1 * 32).
    EXPECT_EQ(triggers->positionOffset(), CGPointMake(64, 32));
    NSMutableDictionary* door = triggers->objectNamed("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(num(door->objectForKey("x")), 64);
    EXPECT_EQ(num(door->objectForKey("y")), 256);
    // An object without a type attribute has no type key.
    EXPECT_EQ(door->objectForKey("type"), nullptr);
}

TEST_F(TMXParserTest, EachOrientationAndCompressionIsRead) {
    struct Case {
        const char* file;
        int orientation;
        CGSize mapSize, tileSize;
        std::vector<uint32_t> firstRow;
    };
    // Each case gives the file, orientation, map size, tile size, and the GIDs of the first row.
    const Case cases[] = {
        {"isometric.tmx", kCCTMXIsometric, CGSizeMake(4, 4), CGSizeMake(64, 32), {1, 2, 3, 4}},
        {"hexagonal.tmx", kCCTMXHexagonal, CGSizeMake(5, 4), CGSizeMake(32, 32), {1, 2, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(tmxDataPath(c.file));
        EXPECT_EQ(info->orientation(), c.orientation);
        EXPECT_EQ(info->mapSize(), c.mapSize);
        EXPECT_EQ(info->tileSize(), c.tileSize);
        ASSERT_EQ(info->layers()->count(), 1u);
        std::vector<uint32_t> all = cells(info->layers()->objectAtIndex(0));
        // Guards the slice below against a short cell list.
        ASSERT_GE(all.size(), c.firstRow.size());
        EXPECT_EQ(std::vector<uint32_t>(all.begin(), all.begin() + c.firstRow.size()), c.firstRow);
    }
}

// Checks how a tileset held in its own file is merged into the map.
TEST_F(TMXParserTest, ExternalTilesetTakesTheMapsFirstGidAndNamesItsImageFromItsOwnDirectory) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(tmxDataPath("external.tmx"));
    ASSERT_EQ(info->tilesets()->count(), 2u);
    CCTMXTilesetInfo* shared = info->tilesets()->objectAtIndex(1);
    EXPECT_EQ(shared->name(), "shared");
    // The map's tileset element supplies firstGid 9, and the image resolves relative to the
    // tileset file's own directory.
    EXPECT_EQ(shared->firstGid(), 9u);
    EXPECT_EQ(shared->sourceImage(), tmxDataPath("tiles_ortho.png"));
    // Tile id 1 of the external tileset plus firstGid 9 gives key "10".
    NSMutableDictionary* tile = info->tileProperties()->objectForKeyOfClass<NSMutableDictionary>("10");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(str(tile->objectForKey("from")), "tsx");
    EXPECT_EQ(cells(info->layers()->objectAtIndex(0)), (std::vector<uint32_t>{9, 10, 11, 12, 13, 0}));
}

TEST_F(TMXParserTest, AttributesReadAsThePartsOfAMapSay) {
    // The tileset starts at 5, with 16 x 8 tiles, spacing 2 and margin 1. There are two empty
    // layers with unusual opacities, and an object group whose property follows its object. The
    // orientation word is not a known one.
    CCTMXMapInfo* info = parseDoc(
        mapXML(" <tileset name=\"a\" firstgid=\"5\" tilewidth=\"16\" tileheight=\"8\" spacing=\"2\" margin=\"1\">\n"
               "  <tile id=\"3\"><properties><property name=\"p\" value=\"v\"/><property name=\"novalue\"/>"
               "<property value=\"noname\"/></properties></tile>\n"
               " </tileset>\n" +
                   layerXML("a", 2, 2, {0, 0, 0, 0}, "", " visible=\"1\" opacity=\"7.5\" x=\"3\" y=\"-2\"") +
                   layerXML("b", 2, 2, {0, 0, 0, 0}, "", " opacity=\"-1\"") +
                   " <objectgroup name=\"g\">\n"
                   "  <object name=\"o\" x=\"1.9\" y=\"2.7\" height=\"3.5\"/>\n"
                   "  <property name=\"after\" value=\"object\"/>\n"
                   " </objectgroup>\n",
               2, 2, 32, "staggered"));
    // An unknown orientation word keeps the code at 0.
    EXPECT_EQ(info->orientation(), 0);

    CCTMXTilesetInfo* ts = info->tilesets()->objectAtIndex(0);
    EXPECT_EQ(ts->tileSize(), CGSizeMake(16, 8));
    EXPECT_EQ(ts->spacing(), 2u);
    EXPECT_EQ(ts->margin(), 1u);
    // Tile id 3 plus firstgid 5 gives key "8". Only the property with both a name and a value is
    // kept, so there is one.
    NSMutableDictionary* tile = info->tileProperties()->objectForKeyOfClass<NSMutableDictionary>("8");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->count(), 1u);
    EXPECT_EQ(str(tile->objectForKey("p")), "v");

    CCTMXLayerInfo* a = info->layers()->objectAtIndex(0);
    CCTMXLayerInfo* b = info->layers()->objectAtIndex(1);
    EXPECT_TRUE(a->visible());
    EXPECT_EQ(a->opacity(), 255);  // clamped, not wrapped
    // A negative opacity clamps the other way, to 0.
    EXPECT_EQ(b->opacity(), 0);
    // The offset stays in tiles, as written.
    EXPECT_EQ(a->offset(), CGPointMake(3, -2));
    // An all-empty layer keeps a min of 100000 and a max of 0, since no GID lowered or raised
    // them.
    EXPECT_EQ(a->minGID(), 100000u);
    EXPECT_EQ(a->maxGID(), 0u);

    CCTMXObjectGroup* g = info->objectGroups()->objectAtIndex(0);
    NSMutableDictionary* o = g->objectNamed("o");
    ASSERT_NE(o, nullptr);
    // Whole numbers of the attributes: x 1, y 64 - 2 - 3.
    EXPECT_EQ(num(o->objectForKey("x")), 1);
    // The map height is 2 * 32 = 64, and both y 2.7 and height 3.5 are cut to whole numbers before
    // the subtraction. The height attribute itself keeps its text, and width is absent because it
    // was never given.
    EXPECT_EQ(num(o->objectForKey("y")), 59);
    EXPECT_EQ(o->objectForKey("width"), nullptr);
    EXPECT_EQ(str(o->objectForKey("height")), "3.5");
    // After the object's end the parent is none: the property goes nowhere.
    EXPECT_EQ(o->objectForKey("after"), nullptr);
    EXPECT_EQ(g->properties()->count(), 0u);
}

TEST_F(TMXParserTest, LayerDataThatCannotBeReadLeavesTheLayerWithoutCellsAndSaysWhy) {
    // 2 x 2 cells need 16 bytes.
    struct Case {
        const char* what;
        std::string layer;
        const char* logged;
    };
    // The layer is short or long before or after inflating, uses an unsupported encoding, has bad
    // base64 or data that does not inflate, or is too empty or too large to allocate. Each case
    // also gives a word that must appear in the log.
    const Case cases[] = {
        {"short", layerXML("x", 2, 2, {1, 2, 3}), "16"},
        {"long", layerXML("x", 2, 2, {1, 2, 3, 4, 5}), "16"},
        {"short after inflating", layerXML("x", 2, 2, {1, 2, 3}, "zlib"), "16"},
        {"long after inflating", layerXML("x", 2, 2, {1, 2, 3, 4, 5}, "gzip"), "16"},
        {"csv", " <layer name=\"x\" width=\"2\" height=\"2\"><data encoding=\"csv\">1,2,3,4</data></layer>\n", "csv"},
        {"xml", " <layer name=\"x\" width=\"2\" height=\"2\"><data><tile gid=\"1\"/></data></layer>\n", "base64"},
        {"bad base64", " <layer name=\"x\" width=\"2\" height=\"2\"><data encoding=\"base64\">A=</data></layer>\n",
         "base64"},
        {"not compressed",
         " <layer name=\"x\" width=\"2\" height=\"2\"><data encoding=\"base64\" compression=\"zlib\">" +
             base64Encode(gidBytes({1, 2, 3, 4})) + "</data></layer>\n",
         "inflate"},
        {"empty layer", layerXML("x", 0, 2, {}), "not read"},
        {"huge layer", layerXML("x", 100000, 100000, {1}), "not read"},
    };
    // Each bad layer x is followed by a good layer next. x must end without cells and be named in
    // the log, while next still gets its four GIDs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CCTMXMapInfo* info = parseDoc(mapXML(tilesetXML() + c.layer + layerXML("next", 2, 2, {4, 3, 2, 1})));
        ASSERT_EQ(info->layers()->count(), 2u);
        EXPECT_EQ(info->layers()->objectAtIndex(0)->tiles(), nullptr);
        EXPECT_TRUE(log.contains("\"x\"")) << "no log line naming the layer";
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(cells(info->layers()->objectAtIndex(1)), (std::vector<uint32_t>{4, 3, 2, 1}));
    }
}

TEST_F(TMXParserTest, EachDataElementKeepsItsOwnCompression) {
    // gzip, then plain, then zlib, then plain again.
    CCTMXMapInfo* info =
        parseDoc(mapXML(tilesetXML() + layerXML("a", 2, 2, {1, 2, 3, 4}, "gzip") + layerXML("b", 2, 2, {5, 6, 7, 8}) +
                        layerXML("c", 2, 2, {9, 10, 11, 12}, "zlib") + layerXML("d", 2, 2, {0, 0, 0, 1})));
    // Compression is read from each data element, so a plain layer that follows a compressed one
    // is not inflated.
    ASSERT_EQ(info->layers()->count(), 4u);
    EXPECT_EQ(cells(info->layers()->objectAtIndex(0)), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(cells(info->layers()->objectAtIndex(1)), (std::vector<uint32_t>{5, 6, 7, 8}));
    EXPECT_EQ(cells(info->layers()->objectAtIndex(2)), (std::vector<uint32_t>{9, 10, 11, 12}));
    EXPECT_EQ(cells(info->layers()->objectAtIndex(3)), (std::vector<uint32_t>{0, 0, 0, 1}));
}

TEST_F(TMXParserTest, GIDsAreKeptAsStored) {
    const uint32_t flipped = 0x80000000u | 3u;
    // A high-bit GID and 0xFFFFFFFF come back through zlib unchanged.
    CCTMXMapInfo* info = parseDoc(mapXML(tilesetXML() + layerXML("a", 2, 1, {flipped, 0xFFFFFFFFu}, "zlib")));
    EXPECT_EQ(cells(info->layers()->objectAtIndex(0)), (std::vector<uint32_t>{flipped, 0xFFFFFFFFu}));
}

TEST_F(TMXParserTest, ReferencedFilesStayInsideTheMapsResources) {
    // Makes maps/sub exist before any case resolves a path through it.
    dir.write("maps/sub/.keep", {});
    struct Case {
        const char* source;
        std::string want;  // empty: refused
    };
    // Paths resolve against the map's directory maps/, with . and .. inside it folded. A name that
    // climbs above maps/, an absolute path, or an empty name gives an empty sourceImage.
    const Case cases[] = {
        {"tiles.png", dir.file("maps/tiles.png")},
        {"./sub/../tiles.png", dir.file("maps/tiles.png")},
        {"sub/t.png", dir.file("maps/sub/t.png")},
        {"../tiles.png", ""},
        {"sub/../../tiles.png", ""},
        {"/etc/passwd", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        LogCapture log;
        CCTMXMapInfo* info = parseDoc(mapXML(tilesetXML(c.source)), "maps/m.tmx");
        ASSERT_EQ(info->tilesets()->count(), 1u);
        EXPECT_EQ(info->tilesets()->objectAtIndex(0)->sourceImage(), c.want);
        // A log line appears exactly when the path is refused.
        EXPECT_EQ(log.count() > 0, c.want.empty());
    }

    // A resource name may climb to the resource directory, no higher.
    ResourceDir resources(dir.path());
    dir.write("maps/r.tmx", bytesOf(mapXML(tilesetXML("../shared/t.png") + tilesetXML("../../t.png"))));
    LogCapture log;
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile("maps/r.tmx");
    ASSERT_EQ(info->tilesets()->count(), 2u);
    EXPECT_EQ(info->tilesets()->objectAtIndex(0)->sourceImage(), "shared/t.png");
    EXPECT_EQ(info->tilesets()->objectAtIndex(1)->sourceImage(), "");
}

TEST_F(TMXParserTest, ExternalTilesetsAreReadOnceAndOnlyFromInside) {
    dir.write("outside.tsx", bytesOf("<tileset name=\"out\"><image source=\"x.png\"/></tileset>"));
    std::string map = mapXML(
        " <tileset firstgid=\"1\" source=\"../outside.tsx\"/>\n"
        " <tileset firstgid=\"1\" source=\"/etc/hostname\"/>\n"
        // The map naming itself as a tileset file must not recurse.
        " <tileset firstgid=\"1\" source=\"self.tmx\"/>\n");
    LogCapture log;
    // The map sits at m/self.tmx, so its third tileset names its own file.
    CCTMXMapInfo* info = parseDoc(map, "m/self.tmx");
    // Only the map's own body, read a second time as a tileset file, adds
    // nothing: it holds no inline tileset, and its references are not followed.
    EXPECT_EQ(info->tilesets()->count(), 0u);
    // Both refused tileset files are named in the log.
    EXPECT_TRUE(log.contains("outside.tsx"));
    EXPECT_TRUE(log.contains("/etc/hostname"));
}

TEST_F(TMXParserTest, UnreadableOrBrokenFilesKeepWhatWasRead) {
    // A missing file still gives an info object, with no layers or tilesets and zero size, and it
    // records the name it was asked for.
    CCTMXMapInfo* missing = CCTMXMapInfo::formatWithTMXFile(dir.file("nothing-here.tmx"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->layers()->count(), 0u);
    EXPECT_EQ(missing->tilesets()->count(), 0u);
    EXPECT_EQ(missing->mapSize(), CGSizeZero);
    EXPECT_EQ(missing->filename(), dir.file("nothing-here.tmx"));

    // Broken after the first layer: the first layer and the map stay.
    std::string doc = mapXML(tilesetXML() + layerXML("a", 2, 2, {1, 1, 1, 1}) + " <layer name=\"b\"></oops>\n");
    LogCapture log;
    CCTMXMapInfo* broken = parseDoc(doc);
    EXPECT_EQ(log.count(), 1u);
    // Exactly one log line, carrying the file name and the XML parser's line, column and message.
    EXPECT_TRUE(log.contains("map.tmx: cannot be parsed as XML: line 11, column 19: mismatched tag"));
    EXPECT_EQ(broken->mapSize(), CGSizeMake(2, 2));
    // Layer b was opened before the error, so it is present but without cells. The map size read
    // from the map element is kept.
    ASSERT_EQ(broken->layers()->count(), 2u);
    EXPECT_EQ(cells(broken->layers()->objectAtIndex(0)), (std::vector<uint32_t>{1, 1, 1, 1}));
    EXPECT_EQ(broken->layers()->objectAtIndex(1)->tiles(), nullptr);
}

TEST(TMXTilesetInfo, RectForGIDCutsTheImageIntoTiles) {
    struct Case {
        CGSize image, tile;
        uint32_t margin, spacing, firstGid, gid;
        CGRect want;
    };
    // The rect comes from index = gid - firstGid. Tiles per row are (imageWidth - 2 * margin +
    // spacing) / (tileWidth + spacing), at least 1. x = margin + (index % perRow) * (tileWidth +
    // spacing) and y = margin + (index / perRow) * (tileHeight + spacing). For example, GID 10 in
    // a 256-wide image of 32-pixel tiles is 8 a row with index 9, giving (32, 32). A zero tile
    // size gives a zero rect.
    const Case cases[] = {
        {{256, 256}, {32, 32}, 0, 0, 1, 10, {{32, 32}, {32, 32}}},
        {{256, 256}, {32, 32}, 0, 0, 1, 1, {{0, 0}, {32, 32}}},
        {{256, 256}, {32, 32}, 0, 0, 1, 8, {{224, 0}, {32, 32}}},
        // Margin 2, spacing 1: (140 - 4 + 1) / 33 = 4 tiles a row.
        {{140, 100}, {32, 32}, 2, 1, 1, 6, {{2 + 33, 2 + 33}, {32, 32}}},
        // Narrower than one tile: one a row, no division by zero.
        {{16, 64}, {32, 32}, 0, 0, 1, 3, {{0, 64}, {32, 32}}},
        // Tiles 64 x 32, margin 2, spacing 3: (202 - 4 + 3) / 67 = 3 a row;
        // a row steps down by the height plus the spacing, not the width.
        {{202, 106}, {64, 32}, 2, 3, 1, 3, {{2 + 2 * 67, 2}, {64, 32}}},
        {{202, 106}, {64, 32}, 2, 3, 1, 5, {{2 + 67, 2 + 35}, {64, 32}}},
        {{202, 106}, {64, 32}, 2, 3, 1, 9, {{2 + 2 * 67, 2 + 2 * 35}, {64, 32}}},
        {{202, 106}, {64, 32}, 2, 3, 10, 16, {{2, 2 + 2 * 35}, {64, 32}}},
        // Taller than wide: a column steps across by the width.
        {{100, 200}, {16, 48}, 1, 2, 1, 7, {{1 + 18, 1 + 50}, {16, 48}}},
        {{16, 64}, {0, 0}, 0, 0, 1, 3, {{0, 0}, {0, 0}}},
    };
    // Builds a fresh tileset for each case, so no setting carries over between cases.
    for (const Case& c : cases) {
        Ref<CCTMXTilesetInfo> ts = Ref<CCTMXTilesetInfo>::adopt(new CCTMXTilesetInfo());
        ts->setImageSize(c.image);
        ts->setTileSize(c.tile);
        ts->setMargin(c.margin);
        ts->setSpacing(c.spacing);
        ts->setFirstGid(c.firstGid);
        CGRect r = ts->rectForGID(c.gid);
        EXPECT_TRUE(CGRectEqualToRect(r, c.want)) << "gid " << c.gid << ": " << r.origin.x << "," << r.origin.y << " "
                                                  << r.size.width << "x" << r.size.height;
    }
}

}  // namespace
