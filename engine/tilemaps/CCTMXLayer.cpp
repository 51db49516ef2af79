/*
 * Draws a TMX layer by giving each drawable cell one quad in a sprite batch node's atlas. Two
 * arrays are kept in step: tiles_ holds the GID of every cell in row-major order (index x + y *
 * width), and atlasIndexArray_ holds the cell index of each quad in atlas order, ascending.
 * setupTiles fills both after init by appending quads in cell order, using one spare sprite to
 * build them. Real sprites exist only for cells asked for through tileAt, and each is tagged with
 * its cell index. Later set and remove calls keep the cells, the entries, the quads and the
 * children's atlas indexes aligned.
 */
#include "engine/tilemaps/CCTMXLayer.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/sprites/CCSprite.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureAtlas.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSString.h"

namespace {

// Truncates toward zero, but NaN gives 0 and values beyond int's range saturate, so the casts that
// follow are never undefined.
int truncToInt(float v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Whole cells only, and 0 when either side is not positive; a 3.9 x 2 layer counts 3 * 2 = 6.
uint32_t cellCount(CGSize size) {
    int w = truncToInt(size.width), h = truncToInt(size.height);
    return w > 0 && h > 0 ? static_cast<uint32_t>(w) * static_cast<uint32_t>(h) : 0;
}

}  // namespace

// --- CCSpriteBatchNode: the tile-map extension ------------------------------------

bool CCSpriteBatchNode::addQuadFromSprite(CCSprite* sprite, uint32_t index) {
    // An index equal to totalQuads appends; anything beyond that would leave a gap in the atlas.
    if (!sprite || index > textureAtlas_->totalQuads()) return false;
    // Grows until the index fits and one slot is free. If a growth step adds nothing, the loop
    // would otherwise spin forever.
    while (index >= textureAtlas_->capacity() || textureAtlas_->totalQuads() == textureAtlas_->capacity()) {
        uint32_t before = textureAtlas_->capacity();
        increaseAtlasCapacity();
        // The atlas is at its largest (or out of memory): no room for this quad.
        if (textureAtlas_->capacity() <= before || index > textureAtlas_->totalQuads()) return false;
    }
    sprite->useBatchNode(this);
    sprite->setAtlasIndex(index);
    _ccV3F_C4B_T2F_Quad quad = sprite->quad();
    // The sprite's quad is copied into the atlas at the index, so the quads after it move up by
    // one.
    textureAtlas_->insertQuad(&quad, index);
    // The copy went in as it was; the sprite now writes its real corners there.
    sprite->setDirty(true);
    sprite->updateTransform();
    return true;
}

// Registers a sprite whose quad is already in the atlas. The parameter z is used as the atlas
// index and as the node z-order, and the tag is set apart from them.
CCSpriteBatchNode* CCSpriteBatchNode::addSpriteWithoutQuad(CCSprite* sprite, uint32_t z, int tag) {
    if (!sprite) return this;
    sprite->setAtlasIndex(z);
    // Descendants stay in atlas order.
    ccArray* arr = descendants_->data;
    // Linear scan to the first descendant whose atlas index is at least z, so the list stays
    // ordered by atlas index.
    uint32_t i = 0;
    while (i < arr->count && static_cast<CCSprite*>(arr->items[i])->atlasIndex() < z) ++i;
    descendants_->insertObject(sprite, i);
    // The plain node operation: the quad is already in the atlas.
    CCNode::addChild(sprite, static_cast<int>(z), tag);
    return this;
}

// --- CCTMXLayer -----------------------------------------------------------------------

bool CCTMXLayer::initWithTilesetInfo(CCTMXTilesetInfo* tileset, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    if (!layerInfo || !mapInfo) return false;
    CGSize size = layerInfo->layerSize();
    uint32_t cells = cellCount(size);
    // Room for about 35% of the cells plus one; a 20 x 10 layer (200 cells) starts with a capacity
    // of 71, and the atlas grows later as needed.
    float reserve = static_cast<float>(cells) * kCCTMXLayerReserveFactor + 1;
    // An atlas holds at most kCCTextureAtlasMaxQuads quads; larger layers start there.
    uint32_t capacity = reserve >= static_cast<float>(kCCTextureAtlasMaxQuads) ? kCCTextureAtlasMaxQuads
                                                                               : static_cast<uint32_t>(reserve);

    CCTexture2D* texture = nullptr;
    if (tileset) texture = CCTextureCache::sharedTextureCache()->addImage(tileset->sourceImage());
    if (!CCSpriteBatchNode::initWithTexture(texture, capacity)) return false;

    layerName_ = layerInfo->name();
    layerSize_ = size;
    tiles_ = layerInfo->tiles();
    // From here the layer frees the cells; the info must not as well.
    layerInfo->setOwnTiles(false);
    minGID_ = layerInfo->minGID();
    maxGID_ = layerInfo->maxGID();
    opacity_ = layerInfo->opacity();
    // The layer gets its own mutable copy, so changes do not reach the info's dictionary.
    properties_ = Ref<NSMutableDictionary>::adopt(layerInfo->properties()->mutableCopy());
    tileset_ = tileset;
    mapTileSize_ = mapInfo->tileSize();
    layerOrientation_ = static_cast<uint32_t>(mapInfo->orientation());

    // The TMX offset, given in tiles, is turned into pixels for the orientation (see
    // calculateLayerOffset).
    setPositionInPixels(calculateLayerOffset(layerInfo->offset()));
    // Never more entries than quads, however large the layer.
    atlasIndexArray_ = ccArrayNew(std::clamp(cells, 1u, kCCTextureAtlasMaxQuads));
    // The full layer in pixels, e.g. 10 x 8 tiles of 32 x 32 give 320 x 256.
    setContentSizeInPixels(CGSizeMake(layerSize_.width * mapTileSize_.width, layerSize_.height * mapTileSize_.height));

    useAutomaticVertexZ_ = false;
    vertexZvalue_ = 0;
    alphaFuncValue_ = 0;
    return true;
}

CCTMXLayer::~CCTMXLayer() {
    ccArrayFreeValues(atlasIndexArray_);
    std::free(tiles_);
}

std::string CCTMXLayer::description() const {
    return lqFormat("<%s = %p | Name = %s | Size = %gx%g | Quads = %u>", className().c_str(),
                    static_cast<const void*>(this), layerName_.c_str(), layerSize_.width, layerSize_.height,
                    textureAtlas_ ? textureAtlas_->totalQuads() : 0u);
}

void CCTMXLayer::setTiles(uint32_t* tiles) {
    // Giving back the pointer the layer already holds must not free it.
    if (tiles_ && tiles_ != tiles) std::free(tiles_);
    tiles_ = tiles;
}

// With tiles_ null, cellIndex refuses every position, so the cell operations below become no-ops.
void CCTMXLayer::releaseMap() {
    std::free(tiles_);
    tiles_ = nullptr;
    ccArrayFreeValues(atlasIndexArray_);
    atlasIndexArray_ = nullptr;
}

NSObject* CCTMXLayer::propertyNamed(const std::string& name) const {
    return properties_ ? properties_->objectForKey(name) : nullptr;
}

void CCTMXLayer::parseInternalProperties() {
    // "automatic" only sets the flag and leaves vertexZvalue_ as it was; any other string is read
    // as an integer.
    if (NSString* vertexz = dynamic_cast<NSString*>(propertyNamed("cc_vertexz"))) {
        if (vertexz->isEqualToString("automatic")) useAutomaticVertexZ_ = true;
        else vertexZvalue_ = vertexz->intValue();
    }
    NSString* alpha = dynamic_cast<NSString*>(propertyNamed("cc_alpha_func"));
    // Without the property the threshold is 0, so only fully transparent fragments are dropped
    // (see draw).
    alphaFuncValue_ = alpha ? static_cast<float>(alpha->doubleValue()) : 0.0f;
}

void CCTMXLayer::setupTiles() {
    CCTexture2D* texture = textureAtlas_->texture();
    // rectForGID works from the texture's pixel size, so this has to come before any quad is
    // built.
    if (tileset_ && texture) tileset_->setImageSize(texture->contentSizeInPixels());
    // Tiles sit edge to edge: filtering across their borders would bleed.
    if (texture) texture->setAliasTexParameters();
    parseInternalProperties();
    if (!tiles_) return;

    // Same truncation as cellCount, so the scan covers exactly the cells that exist.
    uint32_t width = static_cast<uint32_t>(truncToInt(layerSize_.width));
    uint32_t height = static_cast<uint32_t>(truncToInt(layerSize_.height));
    uint32_t undrawn = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Row-major order, so z rises through the scan and each appended quad lands at the end
            // of atlasIndexArray_, keeping it sorted.
            uint32_t gid = tiles_[x + y * width];
            if (gid == 0) continue;
            // Widens the range taken from the layer info with the GIDs actually found.
            minGID_ = std::min(gid, minGID_);
            maxGID_ = std::max(gid, maxGID_);
            // The GID stays even without a quad: layers of markers or logic have no picture.
            if (!appendTileForGID(gid, CGPointMake(static_cast<float>(x), static_cast<float>(y)))) ++undrawn;
        }
    }
    if (undrawn)
        NSLog("CCTMXLayer: layer \"%s\": %u tiles are kept but not drawn (no tile for them in its tileset, or no room)",
              layerName_.c_str(), undrawn);
}

bool CCTMXLayer::canDraw(uint32_t gid) const {
    // A GID below the tileset's first belongs to another tileset, or to none.
    return gid != 0 && tileset_ && gid >= tileset_->firstGid();
}

// NaN coordinates fail the bounds test, since every comparison with NaN is false. Example: (3, 2)
// in a 10-wide layer gives 23.
bool CCTMXLayer::cellIndex(CGPoint pos, uint32_t* z) const {
    if (!tiles_) return false;
    uint32_t cells = cellCount(layerSize_);
    if (!(pos.x >= 0 && pos.y >= 0 && pos.x < layerSize_.width && pos.y < layerSize_.height)) return false;
    int index = truncToInt(pos.x + pos.y * layerSize_.width);
    // Needed for fractional sizes: in a 3.5 x 2 layer (6 cells), (3.2, 1.9) passes the bounds test
    // but gives 3.2 + 1.9 * 3.5 = 9.85, so index 9 is refused.
    if (index < 0 || static_cast<uint32_t>(index) >= cells) return false;
    *z = static_cast<uint32_t>(index);
    return true;
}

uint32_t CCTMXLayer::tileGIDAt(CGPoint pos) const {
    uint32_t z;
    return cellIndex(pos, &z) ? tiles_[z] : 0;
}

CCSprite* CCTMXLayer::tileAt(CGPoint pos) {
    uint32_t z;
    if (!cellIndex(pos, &z)) return nullptr;
    uint32_t gid = tiles_[z];
    if (gid == 0) return nullptr;

    // Tile sprites are tagged with their cell index, so a second request returns the same sprite.
    if (CCSprite* existing = dynamic_cast<CCSprite*>(getChildByTag(static_cast<int>(z)))) return existing;

    // No quad means the cell's GID is not drawn, and then no sprite is made.
    uint32_t indexForZ = atlasIndexForExistantZ(z);
    if (!tileset_ || indexForZ == CC_INVALID_INDEX) return nullptr;
    CGRect rect = tileset_->rectForGID(gid);
    CCSprite* tile = lqAllocInit<CCSprite>([&](CCSprite* s) { return s->initWithBatchNodeRectInPixels(this, rect); });
    if (!tile) return nullptr;
    tile->setPositionInPixels(positionAt(pos));
    tile->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    tile->setAnchorPoint(CGPointZero);
    tile->setOpacity(opacity_);
    // It takes over the quad the cell already has.
    addSpriteWithoutQuad(tile, indexForZ, static_cast<int>(z));
    // Drops the allocation's own reference; the returned sprite is the one kept as a child.
    tile->release();
    return tile;
}

// Every caller gets the same spare sprite, re-initialised here, so the pointer returned is only
// valid until the next call.
CCSprite* CCTMXLayer::prepareReusedTile(uint32_t gid, CGPoint pos) {
    if (!canDraw(gid)) return nullptr;
    CGRect rect = tileset_->rectForGID(gid);
    if (!reusedTile_) {
        reusedTile_ = Ref<CCSprite>::adopt(
            lqAllocInit<CCSprite>([&](CCSprite* s) { return s->initWithBatchNodeRectInPixels(this, rect); }));
        if (!reusedTile_) return nullptr;
    } else {
        reusedTile_->initWithBatchNodeRectInPixels(this, rect);
    }
    reusedTile_->setPositionInPixels(positionAt(pos));
    reusedTile_->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    reusedTile_->setAnchorPoint(CGPointZero);
    reusedTile_->setOpacity(opacity_);
    return reusedTile_;
}

CCSprite* CCTMXLayer::appendTileForGID(uint32_t gid, CGPoint pos) {
    uint32_t z;
    if (!cellIndex(pos, &z) || !atlasIndexArray_) return nullptr;
    CCSprite* tile = prepareReusedTile(gid, pos);
    if (!tile) return nullptr;
    // Appends after the last quad. This keeps atlasIndexArray_ sorted only when z is above every
    // cell already recorded, which setupTiles ensures.
    uint32_t indexForZ = atlasIndexArray_->count;
    if (!addQuadFromSprite(tile, indexForZ)) return nullptr;
    // Recorded only once the quad is in, so the entries and the quads keep the same count.
    ccArrayInsertValueAtIndex(atlasIndexArray_, z, indexForZ);
    return tile;
}

CCSprite* CCTMXLayer::insertTileForGID(uint32_t gid, CGPoint pos) {
    uint32_t z;
    if (!cellIndex(pos, &z) || !atlasIndexArray_) return nullptr;
    // The cell holds the GID whether or not it can be drawn.
    tiles_[z] = gid;
    CCSprite* tile = prepareReusedTile(gid, pos);
    if (!tile) return nullptr;
    // First entry with a larger cell index. With entries [2, 5, 9], z = 6 goes to atlas index 2,
    // giving [2, 5, 6, 9].
    uint32_t indexForZ = atlasIndexForNewZ(z);
    if (!addQuadFromSprite(tile, indexForZ)) return nullptr;
    ccArrayInsertValueAtIndex(atlasIndexArray_, z, indexForZ);

    // Tile sprites after the new quad moved up with their quads.
    if (children_) {
        // Uses >=: the sprite that held the new index (cell 9 above, at index 2) now sits at 3.
        for (CCSprite* sprite : children_->as<CCSprite>()) {
            uint32_t ai = sprite->atlasIndex();
            if (ai >= indexForZ) sprite->setAtlasIndex(ai + 1);
        }
    }
    return tile;
}

CCSprite* CCTMXLayer::updateTileForGID(uint32_t gid, CGPoint pos) {
    uint32_t z;
    if (!cellIndex(pos, &z) || !atlasIndexArray_) return nullptr;
    uint32_t atlasIndex = atlasIndexForExistantZ(z);
    if (atlasIndex == CC_INVALID_INDEX) return nullptr;
    tiles_[z] = gid;
    CCSprite* tile = prepareReusedTile(gid, pos);
    if (!tile) {
        // Nothing to show for the new GID: the old picture goes, the cell keeps the GID.
        removeQuadOfCell(z, atlasIndex);
        return nullptr;
    }
    // The spare sprite writes its new corners over the cell's existing quad; no quad is added or
    // moved.
    tile->setAtlasIndex(atlasIndex);
    tile->setDirty(true);
    tile->updateTransform();
    return tile;
}

// With entries [2, 5, 9], z = 5 gives 1 and z = 6 gives CC_INVALID_INDEX.
uint32_t CCTMXLayer::atlasIndexForExistantZ(uint32_t z) const {
    if (!atlasIndexArray_) return CC_INVALID_INDEX;
    // Ascending cell indexes: binary search.
    uint32_t lo = 0, hi = atlasIndexArray_->count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        uintptr_t v = ccArrayValueAtIndex(atlasIndexArray_, mid);
        if (v == z) return mid;
        if (v < z) lo = mid + 1;
        else hi = mid;
    }
    return CC_INVALID_INDEX;
}

// Upper bound: with [2, 5, 9], z = 6 gives 2, z = 10 gives 3, and an empty list gives 0.
uint32_t CCTMXLayer::atlasIndexForNewZ(uint32_t z) const {
    if (!atlasIndexArray_) return 0;
    uint32_t lo = 0, hi = atlasIndexArray_->count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (ccArrayValueAtIndex(atlasIndexArray_, mid) > z) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

void CCTMXLayer::setTileGID(uint32_t gid, CGPoint pos) {
    uint32_t z;
    if (!cellIndex(pos, &z)) return;
    uint32_t current = tiles_[z];
    if (current == gid) return;
    // current differs from gid here, so the cell is not empty and removeTileAt has a tile to
    // clear.
    if (gid == 0) {
        removeTileAt(pos);
    } else if (atlasIndexForExistantZ(z) == CC_INVALID_INDEX) {
        // An empty cell, or one holding a GID that is not drawn.
        insertTileForGID(gid, pos);
    } else if (CCSprite* sprite = dynamic_cast<CCSprite*>(getChildByTag(static_cast<int>(z))); sprite && canDraw(gid)) {
        // A cell with a tile sprite keeps it, and only its picture changes. canDraw has already
        // made sure tileset_ exists.
        CGRect rect = tileset_->rectForGID(gid);
        sprite->setTextureRectInPixels(rect, false, rect.size);
        tiles_[z] = gid;
    } else {
        // Reached with a quad but no sprite, or with a GID that cannot be drawn; in the latter
        // case update removes the quad and any sprite.
        updateTileForGID(gid, pos);
    }
}

void CCTMXLayer::removeTileAt(CGPoint pos) {
    uint32_t z;
    if (!cellIndex(pos, &z) || tiles_[z] == 0) return;
    tiles_[z] = 0;
    // A cell that is not drawn has no quad to take away.
    uint32_t atlasIndex = atlasIndexForExistantZ(z);
    if (atlasIndex != CC_INVALID_INDEX) removeQuadOfCell(z, atlasIndex);
}

void CCTMXLayer::removeQuadOfCell(uint32_t z, uint32_t atlasIndex) {
    ccArrayRemoveValueAtIndex(atlasIndexArray_, atlasIndex);

    // The base removal is called instead of this class's override, because the entry is already
    // gone and the override would remove a second, neighbouring entry.
    if (CCSprite* sprite = dynamic_cast<CCSprite*>(getChildByTag(static_cast<int>(z)))) {
        // The batch node's removal: the bookkeeping above is done.
        CCSpriteBatchNode::removeChild(sprite, true);
        return;
    }
    // Without a tile sprite, the quad goes directly, and the children behind it step down one
    // place to match.
    if (atlasIndex < textureAtlas_->totalQuads()) textureAtlas_->removeQuadAtIndex(atlasIndex);
    if (children_) {
        for (CCSprite* sprite : children_->as<CCSprite>()) {
            uint32_t ai = sprite->atlasIndex();
            // Sprites with no atlas slot are not shifted.
            if (ai != kCCSpriteNotInAtlas && ai >= atlasIndex) sprite->setAtlasIndex(ai - 1);
        }
    }
}

// Tile sprites join through addSpriteWithoutQuad; anything else would have no quad.
void CCTMXLayer::addChild(CCNode* child, int z, int tag) { (void)child, (void)z, (void)tag; }

// Clears the sprite's cell through the entry at its atlas index. After releaseMap there is no
// array, and only the base removal runs.
void CCTMXLayer::removeChild(CCNode* child, bool cleanup) {
    if (!child) return;
    // Only our tile sprites reach the cell bookkeeping.
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    if (!sprite || !children_ || !children_->containsObject(child)) return;
    uint32_t atlasIndex = sprite->atlasIndex();
    if (atlasIndexArray_ && atlasIndex < atlasIndexArray_->count) {
        uintptr_t z = ccArrayValueAtIndex(atlasIndexArray_, atlasIndex);
        if (tiles_ && z < cellCount(layerSize_)) tiles_[z] = 0;
        ccArrayRemoveValueAtIndex(atlasIndexArray_, atlasIndex);
    }
    CCSpriteBatchNode::removeChild(sprite, cleanup);
}

// --- Positions and depth ------------------------------------------------------------------

CGPoint CCTMXLayer::calculateLayerOffset(CGPoint pos) const {
    // Orthogonal: an offset of (2, 1) with 32 x 32 tiles gives (64, -32), since TMX y grows
    // downward. Hexagonal layers get no offset.
    switch (layerOrientation_) {
        case kCCTMXOrthogonal: return CGPointMake(pos.x * mapTileSize_.width, -pos.y * mapTileSize_.height);
        case kCCTMXIsometric:
            return CGPointMake(mapTileSize_.width / 2 * (pos.x - pos.y), mapTileSize_.height / 2 * (-pos.x - pos.y));
        default: return CGPointZero;
    }
}

CGPoint CCTMXLayer::positionAt(CGPoint pos) const {
    switch (layerOrientation_) {
        case kCCTMXOrthogonal: return positionForOrthoAt(pos);
        case kCCTMXIsometric: return positionForIsoAt(pos);
        case kCCTMXHexagonal: return positionForHexAt(pos);
        default: return CGPointZero;
    }
}

// Row 0 is at the top: in a layer 10 tiles high with 32-pixel tiles, cell (3, 0) is at (96, 288).
CGPoint CCTMXLayer::positionForOrthoAt(CGPoint pos) const {
    return CGPointMake(pos.x * mapTileSize_.width, (layerSize_.height - pos.y - 1) * mapTileSize_.height);
}

// Layer 10 x 10 with 64 x 32 tiles: cell (0, 0) gives (288, 288) at the top of the diamond, and
// cell (9, 9) gives (288, 0) at its bottom.
CGPoint CCTMXLayer::positionForIsoAt(CGPoint pos) const {
    return CGPointMake(mapTileSize_.width / 2 * (layerSize_.width + pos.x - pos.y - 1),
                       mapTileSize_.height / 2 * ((layerSize_.height * 2 - pos.x - pos.y) - 2));
}

CGPoint CCTMXLayer::positionForHexAt(CGPoint pos) const {
    // Columns are 3/4 of a tile apart, and odd columns drop half a tile: with 64 x 32 tiles,
    // column 1 is at x 48, 16 pixels lower.
    float diffY = truncToInt(pos.x) % 2 == 1 ? -mapTileSize_.height / 2 : 0;
    return CGPointMake(pos.x * mapTileSize_.width * 3 / 4,
                       (layerSize_.height - pos.y - 1) * mapTileSize_.height + diffY);
}

// Automatic depth is lower for cells farther back. Isometric 10 x 10: (0, 0) gives -20 and (9, 9)
// gives -2. Orthogonal, 10 rows: row 0 gives -10 and row 9 gives -1.
int CCTMXLayer::vertexZForPos(CGPoint pos) const {
    if (!useAutomaticVertexZ_) return vertexZvalue_;
    switch (layerOrientation_) {
        case kCCTMXIsometric: {
            auto maxVal = static_cast<unsigned>(truncToInt(layerSize_.width + layerSize_.height));
            return truncToInt(pos.x + pos.y - static_cast<float>(maxVal));
        }
        case kCCTMXOrthogonal: return truncToInt(pos.y - layerSize_.height);
        default: return 0;
    }
}

void CCTMXLayer::draw() {
    if (useAutomaticVertexZ_) {
        // Fragments whose alpha is not above alphaFuncValue_ are discarded. The test is switched
        // off again afterwards, so other nodes draw without it.
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, alphaFuncValue_);
    }
    CCSpriteBatchNode::draw();
    if (useAutomaticVertexZ_) glDisable(GL_ALPHA_TEST);
}
