// One layer of a TMX map: a sprite batch node over the layer's tileset
// texture that draws every non-empty cell as one quad of its atlas. Cells are
// not sprites; one spare sprite produces every quad, and a real sprite is made
// for a cell only when asked for (tileAt), after which that tile can be moved,
// tinted or animated like any sprite. Cells can be read, changed, cleared and
// filled at run time. A cell keeps any GID it is given; one the layer's
// tileset has no tile for (a layer without a tileset, or a GID below its first)
// simply has no quad and is not drawn.
#pragma once

#include <cstdint>
#include <string>

#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/support/ccCArray.h"
#include "engine/tilemaps/CCTMXXMLParser.h"
#include "host/foundation/NSDictionary.h"
#include "host/quartz/CGGeometry.h"

// The share of a layer's cells for which atlas room is made at start.
inline constexpr float kCCTMXLayerReserveFactor = 0.35f;

class CCTMXLayer : public CCSpriteBatchNode {
public:
    // Autoreleased; null when the batch node cannot be made.
    template <class T = CCTMXLayer>
    static T* layerWithTilesetInfo(CCTMXTilesetInfo* tileset, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
        return lqCreate<T>([&](T* l) { return l->initWithTilesetInfo(tileset, layerInfo, mapInfo); });
    }

    // The layer shares the info's cell array; the caller then clears the
    // info's ownTiles (the layer frees the array) and runs setupTiles.
    virtual bool initWithTilesetInfo(CCTMXTilesetInfo* tileset, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    // Frees the cell array and the atlas index list (memory saving): drawing
    // and existing tile sprites go on working, cell lookups and changes stop.
    void releaseMap();
    // Puts a quad in the atlas for every non-empty cell it can draw; run once, right after init.
    void setupTiles();
    NSObject* propertyNamed(const std::string& name) const;
    // "cc_vertexz" ("automatic" or a whole number) and "cc_alpha_func".
    void parseInternalProperties();

    // --- Cells (x, y in tiles, y counting rows from the top) ------------------
    // The cell's sprite, made on first request and kept as a child (the caller
    // does not own it); null for an empty cell, one that is not drawn, or one
    // outside the layer.
    CCSprite* tileAt(CGPoint pos);
    // 0 for an empty cell or one outside the layer.
    uint32_t tileGIDAt(CGPoint pos) const;
    // 0 empties the cell. Nothing for a cell outside the layer.
    void setTileGID(uint32_t gid, CGPoint pos);
    void removeTileAt(CGPoint pos);

    // The quad producers: each sets up the spare sprite for the cell and
    // answers it (null when the cell cannot be given a quad). Insert and update
    // write the GID into the cell even then; update then drops the old quad.
    CCSprite* insertTileForGID(uint32_t gid, CGPoint pos);
    CCSprite* updateTileForGID(uint32_t gid, CGPoint pos);
    CCSprite* appendTileForGID(uint32_t gid, CGPoint pos);

    // Atlas position of a cell that has a quad (binary search); CC_INVALID_INDEX when none.
    uint32_t atlasIndexForExistantZ(uint32_t z) const;
    // Where a quad for the cell would go: the first entry above it, or the count.
    uint32_t atlasIndexForNewZ(uint32_t z) const;

    // Cells change only through the tile operations: adding children does nothing.
    using CCNode::addChild;
    void addChild(CCNode* child, int z, int tag) override;
    // A tile sprite from tileAt: empties its cell and removes it with its quad.
    void removeChild(CCNode* child, bool cleanup) override;

    // --- Positions (pixels) and depth -----------------------------------------
    CGPoint calculateLayerOffset(CGPoint offset) const;
    CGPoint positionAt(CGPoint pos) const;
    CGPoint positionForOrthoAt(CGPoint pos) const;
    CGPoint positionForIsoAt(CGPoint pos) const;
    CGPoint positionForHexAt(CGPoint pos) const;
    int vertexZForPos(CGPoint pos) const;

    // With automatic vertex z, draws with the alpha test on.
    void draw() override;

    // --- Accessors -------------------------------------------------------------
    const std::string& layerName() const { return layerName_; }
    void setLayerName(const std::string& name) { layerName_ = name; }
    CGSize layerSize() const { return layerSize_; }
    void setLayerSize(CGSize size) { layerSize_ = size; }
    CGSize mapTileSize() const { return mapTileSize_; }
    void setMapTileSize(CGSize size) { mapTileSize_ = size; }
    uint32_t* tiles() const { return tiles_; }
    // Taken over: the layer frees it.
    void setTiles(uint32_t* tiles);
    CCTMXTilesetInfo* tileset() const { return tileset_; }
    void setTileset(CCTMXTilesetInfo* tileset) { tileset_ = tileset; }
    uint32_t layerOrientation() const { return layerOrientation_; }
    void setLayerOrientation(uint32_t orientation) { layerOrientation_ = orientation; }
    NSMutableDictionary* properties() const { return properties_; }
    void setProperties(NSMutableDictionary* properties) { properties_ = properties; }
    uint8_t opacity() const { return opacity_; }
    uint32_t minGID() const { return minGID_; }
    uint32_t maxGID() const { return maxGID_; }
    int vertexZvalue() const { return vertexZvalue_; }
    bool useAutomaticVertexZ() const { return useAutomaticVertexZ_; }
    float alphaFuncValue() const { return alphaFuncValue_; }
    // The cell index of each quad, in atlas order (null after releaseMap).
    const ccArray* atlasIndexArray() const { return atlasIndexArray_; }

    std::string description() const override;

protected:
    ~CCTMXLayer() override;

    // The cell index of a position inside the layer, false outside (or after releaseMap).
    bool cellIndex(CGPoint pos, uint32_t* z) const;
    // Whether the tileset has a tile for the GID.
    bool canDraw(uint32_t gid) const;
    // Sets the spare sprite up for the GID at the cell; null when it cannot be drawn.
    CCSprite* prepareReusedTile(uint32_t gid, CGPoint pos);
    // Takes the cell's quad (and its tile sprite) away; the cell itself is left as it is.
    void removeQuadOfCell(uint32_t z, uint32_t atlasIndex);

    Ref<CCTMXTilesetInfo> tileset_;
    std::string layerName_;
    CGSize layerSize_;
    CGSize mapTileSize_;
    uint32_t* tiles_ = nullptr;
    uint32_t layerOrientation_ = 0;
    Ref<NSMutableDictionary> properties_;
    uint8_t opacity_ = 0;
    uint32_t minGID_ = 0;
    uint32_t maxGID_ = 0;
    int vertexZvalue_ = 0;
    bool useAutomaticVertexZ_ = false;
    float alphaFuncValue_ = 0;
    Ref<CCSprite> reusedTile_;
    ccArray* atlasIndexArray_ = nullptr;
};
