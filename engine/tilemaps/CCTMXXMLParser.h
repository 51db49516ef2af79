// Reading TMX map files: the XML description of a tile map (orientation and
// sizes, tilesets, layers of global tile ids, object groups and properties)
// turned into plain description objects that the tiled-map node builds from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tilemaps/CCTMXObjectGroup.h"
#include "host/foundation/NSArray.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/NSXMLParser.h"
#include "host/quartz/CGGeometry.h"

// Orientation codes.
inline constexpr int kCCTMXOrthogonal = 0;
inline constexpr int kCCTMXHexagonal = 1;
inline constexpr int kCCTMXIsometric = 2;

// Which element a following "property" element belongs to.
inline constexpr int kTMXParentNone = 0;
inline constexpr int kTMXParentMap = 1;
inline constexpr int kTMXParentLayer = 2;
inline constexpr int kTMXParentObjectGroup = 3;
inline constexpr int kTMXParentObject = 4;
inline constexpr int kTMXParentTile = 5;

// How a "data" element's text is stored.
inline constexpr int kTMXDataPlain = 1;
inline constexpr int kTMXDataBase64 = 2;
inline constexpr int kTMXDataGzip = 4;
inline constexpr int kTMXDataZlib = 8;

// Layers with more cells than this are not read (their data would not fit
// any atlas, and the size alone could ask for gigabytes).
inline constexpr int64_t kCCTMXMaxLayerCells = int64_t{1} << 24;

// One layer: its cells hold global tile ids (0: empty), width x height of
// them, row by row from the top row; cell (x, y) is at x + y * width.
class CCTMXLayerInfo : public NSObject {
public:
    static CCTMXLayerInfo* alloc_init();
    virtual bool init();

    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    // Tiles.
    CGSize layerSize() const { return layerSize_; }
    void setLayerSize(CGSize size) { layerSize_ = size; }
    // The cell array (malloc'd), or null when the layer's data could not be read.
    uint32_t* tiles() const { return tiles_; }
    // Assigned, not copied.
    void setTiles(uint32_t* tiles) { tiles_ = tiles; }
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    uint8_t opacity() const { return opacity_; }
    void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    // The info frees the cell array when it goes; cleared when a layer node takes it over.
    bool ownTiles() const { return ownTiles_; }
    void setOwnTiles(bool own) { ownTiles_ = own; }
    uint32_t minGID() const { return minGID_; }
    void setMinGID(uint32_t gid) { minGID_ = gid; }
    uint32_t maxGID() const { return maxGID_; }
    void setMaxGID(uint32_t gid) { maxGID_ = gid; }
    NSMutableDictionary* properties() const { return properties_; }
    void setProperties(NSMutableDictionary* properties) { properties_ = properties; }
    // Tiles.
    CGPoint offset() const { return offset_; }
    void setOffset(CGPoint offset) { offset_ = offset; }

    std::string description() const override;

protected:
    ~CCTMXLayerInfo() override;

    std::string name_;
    CGSize layerSize_;
    uint32_t* tiles_ = nullptr;
    bool visible_ = false;
    uint8_t opacity_ = 0;
    bool ownTiles_ = false;
    uint32_t minGID_ = 0;
    uint32_t maxGID_ = 0;
    Ref<NSMutableDictionary> properties_;
    CGPoint offset_;
};

// One tileset: an image cut into equal tiles, the first of which has global
// id `firstGid`. Made with plain `new` (every field zero).
class CCTMXTilesetInfo : public NSObject {
public:
    // The tile's rectangle in the tileset image, in pixels.
    CGRect rectForGID(uint32_t gid) const;

    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    uint32_t firstGid() const { return firstGid_; }
    void setFirstGid(uint32_t gid) { firstGid_ = gid; }
    CGSize tileSize() const { return tileSize_; }
    void setTileSize(CGSize size) { tileSize_ = size; }
    uint32_t spacing() const { return spacing_; }
    void setSpacing(uint32_t spacing) { spacing_ = spacing; }
    uint32_t margin() const { return margin_; }
    void setMargin(uint32_t margin) { margin_ = margin; }
    // Empty when the file named none, or one that was refused.
    const std::string& sourceImage() const { return sourceImage_; }
    void setSourceImage(const std::string& path) { sourceImage_ = path; }
    // Pixels; set by the layer node from its texture.
    CGSize imageSize() const { return imageSize_; }
    void setImageSize(CGSize size) { imageSize_ = size; }

    std::string description() const override;

protected:
    ~CCTMXTilesetInfo() override;

    std::string name_;
    uint32_t firstGid_ = 0;
    CGSize tileSize_;
    uint32_t spacing_ = 0;
    uint32_t margin_ = 0;
    std::string sourceImage_;
    CGSize imageSize_;
};

// A whole map file, parsed once when made.
class CCTMXMapInfo : public NSObject, public NSXMLParserDelegate {
public:
    // Autoreleased. A file that cannot be read gives an info with its defaults.
    static CCTMXMapInfo* formatWithTMXFile(const std::string& tmxFile);
    virtual bool initWithTMXFile(const std::string& tmxFile);

    // Reads one file into this info (the map, or an external tileset it names).
    void parseXMLFile(const std::string& xmlFilename);

    // NSXMLParserDelegate
    void parserDidStartElement(NSXMLParser* parser, const std::string& elementName, const std::string& namespaceURI,
                               const std::string& qualifiedName, NSDictionary* attributes) override;
    void parserDidEndElement(NSXMLParser* parser, const std::string& elementName, const std::string& namespaceURI,
                             const std::string& qualifiedName) override;
    void parserFoundCharacters(NSXMLParser* parser, const std::string& string) override;
    void parserParseErrorOccurred(NSXMLParser* parser, NSError* parseError) override;

    int orientation() const { return orientation_; }
    void setOrientation(int orientation) { orientation_ = orientation; }
    // Tiles.
    CGSize mapSize() const { return mapSize_; }
    void setMapSize(CGSize size) { mapSize_ = size; }
    // Pixels.
    CGSize tileSize() const { return tileSize_; }
    void setTileSize(CGSize size) { tileSize_ = size; }
    NSMutableArrayOf<CCTMXLayerInfo>* layers() const { return layers_; }
    void setLayers(NSMutableArrayOf<CCTMXLayerInfo>* layers) { layers_ = layers; }
    NSMutableArrayOf<CCTMXTilesetInfo>* tilesets() const { return tilesets_; }
    void setTilesets(NSMutableArrayOf<CCTMXTilesetInfo>* tilesets) { tilesets_ = tilesets; }
    const std::string& filename() const { return filename_; }
    void setFilename(const std::string& filename) { filename_ = filename; }
    NSMutableArrayOf<CCTMXObjectGroup>* objectGroups() const { return objectGroups_; }
    void setObjectGroups(NSMutableArrayOf<CCTMXObjectGroup>* groups) { objectGroups_ = groups; }
    NSMutableDictionary* properties() const { return properties_; }
    void setProperties(NSMutableDictionary* properties) { properties_ = properties; }
    // GID (as decimal text) -> that tile's property dictionary.
    NSMutableDictionary* tileProperties() const { return tileProperties_; }
    void setTileProperties(NSMutableDictionary* properties) { tileProperties_ = properties; }

    std::string description() const override;

protected:
    ~CCTMXMapInfo() override;

    // The path a file names, taken from the directory of the file naming it;
    // false for an absolute path or one whose ".." leaves the map's resource
    // directory.
    bool resolveReference(const std::string& source, std::string* path) const;
    // Base64, then inflation when compressed, into the last layer's cells.
    void decodeLayerData();

    std::string currentString;
    bool storingCharacters = false;
    int layerAttribs = kTMXDataPlain;
    int parentElement = kTMXParentNone;
    uint32_t parentGID_ = 0;
    std::string filename_;
    int orientation_ = 0;
    CGSize mapSize_;
    CGSize tileSize_;
    Ref<NSMutableArrayOf<CCTMXLayerInfo>> layers_;
    Ref<NSMutableArrayOf<CCTMXTilesetInfo>> tilesets_;
    Ref<NSMutableArrayOf<CCTMXObjectGroup>> objectGroups_;
    Ref<NSMutableDictionary> properties_;
    Ref<NSMutableDictionary> tileProperties_;

    // Where references are taken from: the directory of the file being read,
    // as path components, and how many leading ones bound every reference.
    bool absoluteBase_ = false;
    std::vector<std::string> baseDirectory_;
    size_t floor_ = 0;
    // Inside an external tileset file (they do not nest).
    bool inExternalTileset_ = false;
    // The first GID the map gave the external tileset being read.
    uint32_t externalFirstGid_ = 0;

private:
    // One per element the parser reads; others are ignored.
    void startMap(NSDictionary* attributes);
    void startTileset(NSDictionary* attributes);
    void startTile(NSDictionary* attributes);
    void startLayer(NSDictionary* attributes);
    void startObjectGroup(NSDictionary* attributes);
    void startImage(NSDictionary* attributes);
    void startData(NSDictionary* attributes);
    void startObject(NSDictionary* attributes);
    void startProperty(NSDictionary* attributes);
};
