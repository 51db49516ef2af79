// The node that shows a TMX map: it reads the file, makes one CCTMXLayer
// child per visible layer, and keeps the map's sizes, object groups and
// properties for lookups.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/CCNode.h"
#include "engine/tilemaps/CCTMXLayer.h"
#include "engine/tilemaps/CCTMXObjectGroup.h"
#include "engine/tilemaps/CCTMXXMLParser.h"
#include "host/foundation/NSArray.h"
#include "host/foundation/NSDictionary.h"

class CCTMXTiledMap : public CCNode {
public:
    // Autoreleased; null when a visible layer's cells could not be read.
    template <class T = CCTMXTiledMap>
    static T* tiledMapWithTMXFile(const std::string& tmxFile) {
        return lqCreate<T>([&](T* m) { return m->initWithTMXFile(tmxFile); });
    }

    // A file that cannot be read gives a map of size zero without layers. A
    // visible layer without cells (data not base64, or not decodable, or of the
    // wrong size) refuses the whole map, with a log line.
    virtual bool initWithTMXFile(const std::string& tmxFile);

    // Makes the layer node and fills it; null when it cannot be made.
    CCTMXLayer* parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    // The last tileset holding the layer's first tile; null for a layer of empty cells.
    CCTMXTilesetInfo* tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    // The first layer child with that name, or null.
    CCTMXLayer* layerNamed(const std::string& layerName) const;
    CCTMXObjectGroup* objectGroupNamed(const std::string& groupName) const;
    CCTMXObjectGroup* groupNamed(const std::string& groupName) const { return objectGroupNamed(groupName); }
    NSObject* propertyNamed(const std::string& propertyName) const;
    // The tile's property dictionary, or null.
    NSDictionary* propertiesForGID(uint32_t gid) const;

    // Tiles.
    CGSize mapSize() const { return mapSize_; }
    void setMapSize(CGSize size) { mapSize_ = size; }
    // Pixels.
    CGSize tileSize() const { return tileSize_; }
    void setTileSize(CGSize size) { tileSize_ = size; }
    int mapOrientation() const { return mapOrientation_; }
    NSMutableArrayOf<CCTMXObjectGroup>* objectGroups() const { return objectGroups_; }
    void setObjectGroups(NSMutableArrayOf<CCTMXObjectGroup>* groups) { objectGroups_ = groups; }
    NSMutableDictionary* properties() const { return properties_; }
    void setProperties(NSMutableDictionary* properties) { properties_ = properties; }

protected:
    ~CCTMXTiledMap() override;

    CGSize mapSize_;
    CGSize tileSize_;
    int mapOrientation_ = 0;
    Ref<NSMutableArrayOf<CCTMXObjectGroup>> objectGroups_;
    Ref<NSMutableDictionary> properties_;
    Ref<NSMutableDictionary> tileProperties_;
};
