/*
 * Turns a TMX file into description objects through NSXMLParser delegate callbacks. parseXMLFile
 * feeds a file to a parser with this info as delegate. parserDidStartElement hands each known
 * element to a start handler, which appends a layer, tileset, object group or object, or fills the
 * last one appended. parentElement remembers which of them a following property belongs to. Base64
 * text inside a data element is gathered by parserFoundCharacters and decoded into the last
 * layer's cells when the element ends. An external tileset is read by a nested parseXMLFile with
 * the base directory switched to its own and restored afterwards.
 */
#include "engine/tilemaps/CCTMXXMLParser.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/support/CCFileUtils.h"
#include "engine/support/ZipUtils.h"
#include "engine/support/base64.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSError.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSString.h"
#include "host/uikit/lqResources.h"

namespace {

NSString* attribute(NSDictionary* attributes, const char* key) {
    // Null when there is no attribute dictionary or the key holds no string.
    return attributes ? attributes->objectForKeyOfClass<NSString>(key) : nullptr;
}

// An absent attribute reads as 0.
int intAttribute(NSDictionary* attributes, const char* key) {
    NSString* s = attribute(attributes, key);
    return s ? s->intValue() : 0;
}

std::string stringAttribute(NSDictionary* attributes, const char* key) {
    NSString* s = attribute(attributes, key);
    return s ? s->str() : std::string();
}

// Truncation towards zero that saturates instead of overflowing (file values
// can be anything).
int truncToInt(double v) {
    // NaN gives 0, 3e9 gives INT_MAX, and -2.7 gives -2.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Splits on '/' and drops empty and "." components but keeps "..": "a//./b/../c" gives {a, b, ..,
// c}. A leading slash is lost, so callers track absoluteness themselves.
std::vector<std::string> pathComponents(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    // The `<=` lets the text after the last slash be taken; for "a/" that last piece is empty and
    // dropped.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string c = path.substr(start, slash - start);
        if (!c.empty() && c != ".") out.push_back(c);
        start = slash + 1;
    }
    return out;
}

std::string joinComponents(bool absolute, const std::vector<std::string>& comps) {
    // An absolute path with no components comes out as "/".
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < comps.size(); ++i) {
        if (i) out += "/";
        out += comps[i];
    }
    return out;
}

}  // namespace

// --- CCTMXLayerInfo ---------------------------------------------------------------

CCTMXLayerInfo* CCTMXLayerInfo::alloc_init() {
    return lqAllocInit<CCTMXLayerInfo>([](CCTMXLayerInfo* l) { return l->init(); });
}

bool CCTMXLayerInfo::init() {
    // The info frees whatever cells it is given until a layer node takes them over.
    ownTiles_ = true;
    minGID_ = 100000;
    maxGID_ = 0;
    name_.clear();
    layerSize_ = CGSizeZero;
    offset_ = CGPointZero;
    properties_ = NSMutableDictionary::dictionaryWithCapacity(5);
    return true;
}

CCTMXLayerInfo::~CCTMXLayerInfo() {
    // Once ownTiles_ is cleared, the cells belong to the layer node and are not freed here.
    if (ownTiles_ && tiles_) std::free(tiles_);
}

std::string CCTMXLayerInfo::description() const {
    return lqFormat("<%s = %p | Name = %s | Size = %gx%g>", className().c_str(), static_cast<const void*>(this),
                    name_.c_str(), layerSize_.width, layerSize_.height);
}

// --- CCTMXTilesetInfo -------------------------------------------------------------

CCTMXTilesetInfo::~CCTMXTilesetInfo() = default;

std::string CCTMXTilesetInfo::description() const {
    return lqFormat("<%s = %p | Name = %s | FirstGid = %u | Image = %s>", className().c_str(),
                    static_cast<const void*>(this), name_.c_str(), firstGid_, sourceImage_.c_str());
}

CGRect CCTMXTilesetInfo::rectForGID(uint32_t gid) const {
    CGRect rect;
    rect.size = tileSize_;
    // Tile index within this tileset.
    uint32_t n = gid - firstGid_;
    float across = tileSize_.width + static_cast<float>(spacing_);
    // Usable width is the image width minus both margins, plus one spacing for the last tile,
    // which has none after it. Example: 32-pixel tiles, spacing 2, margin 1, image 100 wide: (100
    // - 2 + 2) / 34 = 2.94, so 2 tiles a row.
    float perRow =
        across != 0 ? (imageSize_.width - static_cast<float>(margin_) * 2 + static_cast<float>(spacing_)) / across : 0;
    // An image narrower than one tile still has one tile a row (no division by zero).
    int maxX = truncToInt(perRow);
    uint32_t tilesPerRow = maxX > 0 ? static_cast<uint32_t>(maxX) : 1;
    // Continuing the example, n = 5 lies in column 1, row 2: x = 1 + 34 * 1 = 35 and y = 1 + 34 *
    // 2 = 69.
    rect.origin.x = static_cast<float>(margin_) + across * static_cast<float>(n % tilesPerRow);
    rect.origin.y = static_cast<float>(margin_) +
                    (tileSize_.height + static_cast<float>(spacing_)) * static_cast<float>(n / tilesPerRow);
    return rect;
}

// --- CCTMXMapInfo -----------------------------------------------------------------

CCTMXMapInfo* CCTMXMapInfo::formatWithTMXFile(const std::string& tmxFile) {
    return lqCreate<CCTMXMapInfo>([&](CCTMXMapInfo* m) { return m->initWithTMXFile(tmxFile); });
}

bool CCTMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    // Everything is set up before parsing, so an unreadable file leaves empty arrays and
    // dictionaries rather than nulls.
    tilesets_ = NSMutableArrayOf<CCTMXTilesetInfo>::arrayWithCapacity(4);
    layers_ = NSMutableArrayOf<CCTMXLayerInfo>::arrayWithCapacity(4);
    filename_ = tmxFile;
    objectGroups_ = NSMutableArrayOf<CCTMXObjectGroup>::arrayWithCapacity(4);
    properties_ = NSMutableDictionary::dictionaryWithCapacity(5);
    tileProperties_ = NSMutableDictionary::dictionaryWithCapacity(5);

    // Clears the text-gathering and property-target state the delegate callbacks rely on.
    currentString.clear();
    currentString.reserve(1024);
    storingCharacters = false;
    layerAttribs = kTMXDataPlain;
    parentElement = kTMXParentNone;

    // References may climb no higher than the resource directory for a
    // resource name, or than the map's own directory for a full path.
    absoluteBase_ = !tmxFile.empty() && tmxFile[0] == '/';
    std::vector<std::string> dir = pathComponents(tmxFile);
    if (!dir.empty()) dir.pop_back();
    baseDirectory_.clear();
    for (const std::string& c : dir) {
        // A ".." removes a real component but never an earlier ".."; at the root of an absolute
        // path it is dropped, and otherwise it is kept. "maps/../levels/a.tmx" gives {levels}, and
        // "../shared/a.tmx" gives {.., shared}.
        if (c == ".." && !baseDirectory_.empty() && baseDirectory_.back() != "..") baseDirectory_.pop_back();
        else if (!(c == ".." && absoluteBase_ && baseDirectory_.empty())) baseDirectory_.push_back(c);
    }
    floor_ = 0;
    // Absolute: no reference may leave the map's directory. Relative: only the leading ".."
    // components are fixed, so {.., shared} gets floor 1.
    if (absoluteBase_) {
        floor_ = baseDirectory_.size();
    } else {
        while (floor_ < baseDirectory_.size() && baseDirectory_[floor_] == "..") ++floor_;
    }

    // Parse failures are reported inside parseXMLFile; the info is made either way.
    parseXMLFile(filename_);
    return true;
}

CCTMXMapInfo::~CCTMXMapInfo() = default;

std::string CCTMXMapInfo::description() const {
    return lqFormat("<%s = %p | File = %s | Layers = %u | Tilesets = %u>", className().c_str(),
                    static_cast<const void*>(this), filename_.c_str(), layers_ ? layers_->count() : 0u,
                    tilesets_ ? tilesets_->count() : 0u);
}

bool CCTMXMapInfo::resolveReference(const std::string& source, std::string* path) const {
    // An empty name is refused too, so a missing image source is logged as lying outside.
    if (source.empty() || source[0] == '/') return false;
    std::vector<std::string> comps = baseDirectory_;
    for (const std::string& c : pathComponents(source)) {
        if (c == "..") {
            // Checked at each step: with base {levels} and floor 0, "x/../../a.png" passes
            // ({levels, x}, then {levels}, then {}), while "../../a.png" stops at the second "..".
            if (comps.size() <= floor_) return false;
            comps.pop_back();
        } else {
            comps.push_back(c);
        }
    }
    *path = joinComponents(absoluteBase_, comps);
    return true;
}

void CCTMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    std::string path = CCFileUtils::fullPathFromRelativePath(xmlFilename);
    NSData* data = NSData::dataWithContentsOfFile(path);
    if (!data) return;
    // The parser is created owned, and the Ref releases it at the end of this call.
    Ref<NSXMLParser> parser = Ref<NSXMLParser>::adopt(NSXMLParser::alloc_initWithData(data));
    if (!parser) return;
    parser->setDelegate(this);
    parser->setShouldProcessNamespaces(false);
    parser->setShouldReportNamespacePrefixes(false);
    // No external entities, so the file cannot pull in other files through the XML itself.
    parser->setShouldResolveExternalEntities(false);
    // What was read before the error stays; the file is named once.
    if (!parser->parse()) {
        NSError* error = parser->parserError();
        // The delegate's own error callback does nothing, so this is the one report per file.
        lqReportDamagedResource(path, "cannot be parsed as XML" + (error ? ": " + error->localizedDescription() : ""));
    }
}

void CCTMXMapInfo::parserDidStartElement(NSXMLParser*, const std::string& elementName, const std::string&,
                                         const std::string&, NSDictionary* attributes) {
    // Namespace arguments are unused and other element names are ignored.
    if (elementName == "map") {
        startMap(attributes);
    } else if (elementName == "tileset") {
        startTileset(attributes);
    } else if (elementName == "tile") {
        startTile(attributes);
    } else if (elementName == "layer") {
        startLayer(attributes);
    } else if (elementName == "objectgroup") {
        startObjectGroup(attributes);
    } else if (elementName == "image") {
        startImage(attributes);
    } else if (elementName == "data") {
        startData(attributes);
    } else if (elementName == "object") {
        startObject(attributes);
    } else if (elementName == "property") {
        startProperty(attributes);
    }
}

void CCTMXMapInfo::startMap(NSDictionary* attributes) {
    std::string orientation = stringAttribute(attributes, "orientation");
    // An unknown or missing orientation leaves the current value, initially 0 (orthogonal).
    if (orientation == "orthogonal") orientation_ = kCCTMXOrthogonal;
    else if (orientation == "isometric") orientation_ = kCCTMXIsometric;
    else if (orientation == "hexagonal") orientation_ = kCCTMXHexagonal;
    mapSize_ = CGSizeMake(static_cast<float>(intAttribute(attributes, "width")),
                          static_cast<float>(intAttribute(attributes, "height")));
    tileSize_ = CGSizeMake(static_cast<float>(intAttribute(attributes, "tilewidth")),
                           static_cast<float>(intAttribute(attributes, "tileheight")));
    parentElement = kTMXParentMap;
}

void CCTMXMapInfo::startTileset(NSDictionary* attributes) {
    NSString* source = attribute(attributes, "source");
    if (source) {
        // External tilesets hold no further references to files.
        if (inExternalTileset_) {
            NSLog("CCTMXMapInfo: a tileset file names another one (\"%s\"); not read", source->UTF8String());
            return;
        }
        std::string path;
        if (!resolveReference(source->str(), &path)) {
            NSLog("CCTMXMapInfo: tileset file \"%s\" lies outside the map's resources; not read", source->UTF8String());
            return;
        }
        // Images in the tileset file are named from the tileset file's directory.
        std::vector<std::string> savedBase = baseDirectory_;
        std::vector<std::string> dir = pathComponents(path);
        if (!dir.empty()) dir.pop_back();
        baseDirectory_ = dir;
        inExternalTileset_ = true;
        // Stored before the nested parse so the tileset file's own tileset element, which reaches
        // the branch below, can take it.
        externalFirstGid_ = static_cast<uint32_t>(intAttribute(attributes, "firstgid"));
        parseXMLFile(path);
        // Restored in this order after the nested parse, whether or not it succeeded.
        inExternalTileset_ = false;
        baseDirectory_ = savedBase;
    } else {
        Ref<CCTMXTilesetInfo> tileset = Ref<CCTMXTilesetInfo>::adopt(new CCTMXTilesetInfo());
        tileset->setName(stringAttribute(attributes, "name"));
        // The map's "tileset" element carries the first GID; a tileset file rarely does.
        if (inExternalTileset_ && !attribute(attributes, "firstgid")) tileset->setFirstGid(externalFirstGid_);
        else tileset->setFirstGid(static_cast<uint32_t>(intAttribute(attributes, "firstgid")));
        tileset->setSpacing(static_cast<uint32_t>(intAttribute(attributes, "spacing")));
        tileset->setMargin(static_cast<uint32_t>(intAttribute(attributes, "margin")));
        tileset->setTileSize(CGSizeMake(static_cast<float>(intAttribute(attributes, "tilewidth")),
                                        static_cast<float>(intAttribute(attributes, "tileheight"))));
        tilesets_->addObject(tileset);
    }
}

void CCTMXMapInfo::startTile(NSDictionary* attributes) {
    // Tile ids count from the last tileset's first GID: first GID 65 and id 3 give GID 68, stored
    // under "68". Without a tileset the base is 0.
    CCTMXTilesetInfo* tileset = tilesets_->lastObject();
    uint32_t first = tileset ? tileset->firstGid() : 0;
    parentGID_ = first + static_cast<uint32_t>(intAttribute(attributes, "id"));
    // A later tile with the same GID replaces this dictionary and the properties already in it.
    tileProperties_->setObject(NSMutableDictionary::dictionaryWithCapacity(3), std::to_string(parentGID_));
    parentElement = kTMXParentTile;
}

void CCTMXMapInfo::startLayer(NSDictionary* attributes) {
    Ref<CCTMXLayerInfo> layer = Ref<CCTMXLayerInfo>::adopt(CCTMXLayerInfo::alloc_init());
    layer->setName(stringAttribute(attributes, "name"));
    layer->setLayerSize(CGSizeMake(static_cast<float>(intAttribute(attributes, "width")),
                                   static_cast<float>(intAttribute(attributes, "height"))));
    NSString* visible = attribute(attributes, "visible");
    // Only the exact text "0" hides a layer; a missing attribute or any other text leaves it
    // visible.
    layer->setVisible(!(visible && visible->isEqualToString("0")));
    NSString* opacity = attribute(attributes, "opacity");
    if (opacity) {
        // Clamped: a value outside 0..1 must not wrap around.
        int o = truncToInt(255.0 * static_cast<double>(static_cast<float>(opacity->doubleValue())));
        layer->setOpacity(static_cast<uint8_t>(o < 0 ? 0 : (o > 255 ? 255 : o)));
    } else {
        layer->setOpacity(255);
    }
    layer->setOffset(CGPointMake(static_cast<float>(intAttribute(attributes, "x")),
                                 static_cast<float>(intAttribute(attributes, "y"))));
    layers_->addObject(layer);
    parentElement = kTMXParentLayer;
}

void CCTMXMapInfo::startObjectGroup(NSDictionary* attributes) {
    Ref<CCTMXObjectGroup> group = Ref<CCTMXObjectGroup>::adopt(CCTMXObjectGroup::alloc_init());
    group->setGroupName(stringAttribute(attributes, "name"));
    // The group's x and y are scaled by the tile size, so a group met before the map element gets
    // a zero offset.
    group->setPositionOffset(CGPointMake(static_cast<float>(intAttribute(attributes, "x")) * tileSize_.width,
                                         static_cast<float>(intAttribute(attributes, "y")) * tileSize_.height));
    objectGroups_->addObject(group);
    parentElement = kTMXParentObjectGroup;
}

void CCTMXMapInfo::startImage(NSDictionary* attributes) {
    // Applies to the last tileset read; inside a tileset file, the name is taken from that file's
    // directory.
    CCTMXTilesetInfo* tileset = tilesets_->lastObject();
    if (!tileset) return;
    std::string source = stringAttribute(attributes, "source");
    std::string path;
    if (resolveReference(source, &path)) {
        tileset->setSourceImage(path);
    } else {
        NSLog("CCTMXMapInfo: tileset image \"%s\" lies outside the map's resources; not used", source.c_str());
    }
}

void CCTMXMapInfo::startData(NSDictionary* attributes) {
    // The encoding belongs to this element alone: one compressed layer says
    // nothing about the next.
    layerAttribs = kTMXDataPlain;
    std::string encoding = stringAttribute(attributes, "encoding");
    std::string compression = stringAttribute(attributes, "compression");
    if (encoding == "base64") {
        layerAttribs |= kTMXDataBase64;
        storingCharacters = true;
        // Any other compression value is treated as uncompressed.
        if (compression == "gzip") layerAttribs |= kTMXDataGzip;
        else if (compression == "zlib") layerAttribs |= kTMXDataZlib;
    } else {
        // Text is not gathered and nothing decodes, so this layer's cells stay null.
        CCTMXLayerInfo* layer = layers_->lastObject();
        NSLog("CCTMXMapInfo: layer \"%s\": tile data encoded as \"%s\" is not read (base64 only)",
              layer ? layer->name().c_str() : "", encoding.empty() ? "xml" : encoding.c_str());
    }
}

void CCTMXMapInfo::startObject(NSDictionary* attributes) {
    CCTMXObjectGroup* group = objectGroups_->lastObject();
    if (!group) return;
    NSMutableDictionary* object = NSMutableDictionary::dictionaryWithCapacity(5);
    if (NSString* name = attribute(attributes, "name")) object->setObject(name, "name");
    if (NSString* type = attribute(attributes, "type")) object->setObject(type, "type");
    CGPoint offset = group->positionOffset();
    // The group's pixel offset is added first; sums past the int range saturate.
    int x = truncToInt(static_cast<double>(intAttribute(attributes, "x")) + offset.x);
    int y = truncToInt(static_cast<double>(intAttribute(attributes, "y")) + offset.y);
    // TMX measures y down from the top; stored y runs up from the map's bottom to the object's bottom edge.
    double mapHeight = static_cast<double>(tileSize_.height) * static_cast<double>(mapSize_.height);
    y = truncToInt(mapHeight - y - intAttribute(attributes, "height"));
    object->setObject(NSNumber::numberWithInt(x), "x");
    object->setObject(NSNumber::numberWithInt(y), "y");
    // Width and height are kept as the strings read, not converted.
    if (NSString* width = attribute(attributes, "width")) object->setObject(width, "width");
    if (NSString* height = attribute(attributes, "height")) object->setObject(height, "height");
    group->objects()->addObject(object);
    // Properties that follow go into this object's dictionary.
    parentElement = kTMXParentObject;
}

void CCTMXMapInfo::startProperty(NSDictionary* attributes) {
    NSString* name = attribute(attributes, "name");
    NSString* value = attribute(attributes, "value");
    // A property without a name is ignored.
    if (!name) return;
    NSMutableDictionary* target = nullptr;
    switch (parentElement) {
        case kTMXParentMap: target = properties_; break;
        case kTMXParentLayer: {
            CCTMXLayerInfo* layer = layers_->lastObject();
            target = layer ? layer->properties() : nullptr;
            break;
        }
        case kTMXParentObjectGroup: {
            CCTMXObjectGroup* group = objectGroups_->lastObject();
            target = group ? group->properties() : nullptr;
            break;
        }
        case kTMXParentObject: {
            CCTMXObjectGroup* group = objectGroups_->lastObject();
            target = group ? group->objects()->lastObject() : nullptr;
            break;
        }
        case kTMXParentTile:
            // A missing tile dictionary leaves target null, and nothing is stored.
            target = tileProperties_->objectForKeyOfClass<NSMutableDictionary>(std::to_string(parentGID_));
            // A tile property without a value has nothing to store.
            if (!value) return;
            break;
        default: break;
    }
    if (!target) return;
    // Elsewhere a missing value clears the name, as setting nothing under it would.
    if (value) target->setObject(NSString::stringWithString(value->str()), name->str());
    else target->removeObjectForKey(name->str());
}

void CCTMXMapInfo::decodeLayerData() {
    CCTMXLayerInfo* layer = layers_->lastObject();
    if (!layer) return;
    // Stays valid: the layer and its name are not changed during the decode.
    const char* layerName = layer->name().c_str();

    int64_t width = truncToInt(layer->layerSize().width);
    int64_t height = truncToInt(layer->layerSize().height);
    // At most 2^24 cells. A 100 x 50 layer passes and needs 20000 bytes below.
    if (width <= 0 || height <= 0 || width * height > kCCTMXMaxLayerCells) {
        NSLog("CCTMXMapInfo: layer \"%s\" of %lld x %lld tiles is not read", layerName, static_cast<long long>(width),
              static_cast<long long>(height));
        return;
    }
    const int64_t expected = width * height * 4;
    // base64Decode takes an unsigned int length, so longer text is refused rather than cut short.
    if (currentString.size() > std::numeric_limits<unsigned int>::max()) {
        NSLog("CCTMXMapInfo: layer \"%s\": tile data too long", layerName);
        return;
    }

    unsigned char* buffer = nullptr;
    int length = base64Decode(reinterpret_cast<const unsigned char*>(currentString.data()),
                              static_cast<unsigned int>(currentString.size()), &buffer);
    if (!buffer) {
        NSLog("CCTMXMapInfo: layer \"%s\": tile data is not valid base64", layerName);
        return;
    }
    if (layerAttribs & (kTMXDataGzip | kTMXDataZlib)) {
        unsigned char* inflated = nullptr;
        // The expected byte count is passed as a size hint for the inflation.
        length = ccInflateMemoryWithHint(buffer, static_cast<unsigned int>(length), &inflated,
                                         static_cast<unsigned int>(expected));
        std::free(buffer);
        buffer = inflated;
        if (!buffer) {
            NSLog("CCTMXMapInfo: layer \"%s\": compressed tile data does not inflate", layerName);
            return;
        }
    }
    // Exactly one 32-bit id per cell: anything else would be read past its end or misplaced.
    if (length != expected) {
        NSLog("CCTMXMapInfo: layer \"%s\" holds %d bytes of tile data, %lld x %lld tiles need %lld", layerName, length,
              static_cast<long long>(width), static_cast<long long>(height), static_cast<long long>(expected));
        std::free(buffer);
        return;
    }

    auto* tiles = reinterpret_cast<uint32_t*>(buffer);
    // The ids are read as little-endian, so each is byte-swapped on a big-endian host.
    if constexpr (std::endian::native == std::endian::big) {
        for (int64_t i = 0; i < width * height; ++i) tiles[i] = __builtin_bswap32(tiles[i]);
    }
    // A second data element for the same layer frees the first array if the info still owns it.
    if (layer->ownTiles() && layer->tiles()) std::free(layer->tiles());
    layer->setTiles(tiles);
    layer->setOwnTiles(true);
}

void CCTMXMapInfo::parserDidEndElement(NSXMLParser*, const std::string& elementName, const std::string&,
                                       const std::string&) {
    // A data element that was not base64 ends here without decoding. currentString is cleared
    // afterwards so the next layer starts empty.
    if (elementName == "data" && (layerAttribs & kTMXDataBase64)) {
        storingCharacters = false;
        decodeLayerData();
        currentString.clear();
    } else if (elementName == "map" || elementName == "layer" || elementName == "objectgroup" ||
               elementName == "object") {
        // Closing one of these sets no property target rather than restoring the enclosing one, so
        // properties that follow are dropped until another element sets one.
        parentElement = kTMXParentNone;
    }
}

void CCTMXMapInfo::parserFoundCharacters(NSXMLParser*, const std::string& string) {
    // The parser may deliver text in pieces, so they are appended; text outside a base64 data
    // element is ignored.
    if (storingCharacters) currentString += string;
}

// Does nothing here; parseXMLFile reports the error once parse() returns false.
void CCTMXMapInfo::parserParseErrorOccurred(NSXMLParser*, NSError*) {}
