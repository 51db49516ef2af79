/*
 * Builds the map node from a parsed CCTMXMapInfo. initWithTMXFile copies the map's sizes,
 * orientation, object groups and properties. It then walks the layers in file order, picks a
 * tileset for each visible one by its largest GID, and makes a CCTMXLayer child for it. The node's
 * content size grows to cover the largest child. The layer node takes over the cell array from its
 * info, so parseLayer clears the info's ownership once the node exists. The name, property and GID
 * lookups only read the state copied here.
 */
#include "engine/tilemaps/CCTMXTiledMap.h"

#include <algorithm>

#include "host/foundation/NSLog.h"

bool CCTMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    if (!CCNode::init()) return false;
    // Starts at zero so the max taken per child leaves the largest child's size; a map with no
    // visible layers keeps size zero.
    setContentSize(CGSizeZero);

    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithTMXFile(tmxFile);
    if (!mapInfo) return false;
    mapSize_ = mapInfo->mapSize();
    tileSize_ = mapInfo->tileSize();
    mapOrientation_ = mapInfo->orientation();
    objectGroups_ = mapInfo->objectGroups();
    properties_ = mapInfo->properties();
    tileProperties_ = mapInfo->tileProperties();

    // Counts only layers that became children: with layers A (hidden) and B, B is added with 0.
    int idx = 0;
    for (CCTMXLayerInfo* layerInfo : *mapInfo->layers()) {
        if (!layerInfo->visible()) continue;
        // Drawing it empty would show a different map than the file holds.
        if (!layerInfo->tiles()) {
            NSLog("CCTMXTiledMap: layer \"%s\" of %s has no readable tile data; map not made",
                  layerInfo->name().c_str(), tmxFile.c_str());
            return false;
        }
        CCTMXLayer* child = parseLayer(layerInfo, mapInfo);
        if (!child) {
            NSLog("CCTMXTiledMap: layer \"%s\" of %s cannot be made; map not made", layerInfo->name().c_str(),
                  tmxFile.c_str());
            return false;
        }
        // Each child gets its index among the made layers, 0, 1, 2…, as both its extra addChild
        // arguments.
        addChild(child, idx, idx);

        // Width and height grow on their own: children of 320x240 and 480x160 leave the map
        // 480x240.
        CGSize childSize = child->contentSize();
        CGSize currentSize = contentSize();
        currentSize.width = std::max(currentSize.width, childSize.width);
        currentSize.height = std::max(currentSize.height, childSize.height);
        setContentSize(currentSize);
        ++idx;
    }
    return true;
}

CCTMXTiledMap::~CCTMXTiledMap() = default;

CCTMXLayer* CCTMXTiledMap::parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    // No null check here: a layer of empty cells reaches layerWithTilesetInfo with a null tileset.
    CCTMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    CCTMXLayer* layer = CCTMXLayer::layerWithTilesetInfo(tileset, layerInfo, mapInfo);
    // Ownership is cleared only past this check, so when the node cannot be made the info still
    // frees its cells.
    if (!layer) return nullptr;
    // The layer owns the cell array now.
    layerInfo->setOwnTiles(false);
    // Runs after ownership moves, once the node has its tileset and cells.
    layer->setupTiles();
    return layer;
}

CCTMXTilesetInfo* CCTMXTiledMap::tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    const uint32_t* tiles = layerInfo->tiles();
    if (!tiles) return nullptr;
    CGSize size = layerInfo->layerSize();
    int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    // Tried last first, a tileset is chosen when any cell holds a GID at or
    // above its first: the largest GID decides it in one pass.
    uint32_t largest = 0;
    // Reads width x height ids; the parser only sets cells whose byte count matches that size
    // exactly.
    for (int i = 0; i < width * height; ++i) largest = std::max(largest, tiles[i]);
    // Every cell empty (GID 0): no tileset is needed.
    if (largest == 0) return nullptr;
    NSMutableArrayOf<CCTMXTilesetInfo>* tilesets = mapInfo->tilesets();
    // The `i-- > 0` form counts an unsigned index down and runs zero times for no tilesets. With
    // first GIDs 1 and 65, a largest GID of 70 picks the second and 40 picks the first.
    for (uint32_t i = tilesets->count(); i-- > 0;) {
        CCTMXTilesetInfo* tileset = tilesets->objectAtIndex(i);
        if (largest >= tileset->firstGid()) return tileset;
    }
    return nullptr;
}

CCTMXLayer* CCTMXTiledMap::layerNamed(const std::string& layerName) const {
    if (!children_) return nullptr;
    // Skips children that are not CCTMXLayer nodes; the first match in child order wins.
    for (CCNode* child : children_->as<CCNode>()) {
        CCTMXLayer* layer = dynamic_cast<CCTMXLayer*>(child);
        if (layer && layer->layerName() == layerName) return layer;
    }
    return nullptr;
}

CCTMXObjectGroup* CCTMXTiledMap::objectGroupNamed(const std::string& groupName) const {
    if (!objectGroups_) return nullptr;
    for (CCTMXObjectGroup* group : *objectGroups_)
        if (group->groupName() == groupName) return group;
    return nullptr;
}

NSObject* CCTMXTiledMap::propertyNamed(const std::string& propertyName) const {
    return properties_ ? properties_->objectForKey(propertyName) : nullptr;
}

NSDictionary* CCTMXTiledMap::propertiesForGID(uint32_t gid) const {
    // Keys are the GID as decimal text, the same form startTile writes.
    return tileProperties_ ? tileProperties_->objectForKeyOfClass<NSDictionary>(std::to_string(gid)) : nullptr;
}
