/*
 * Loads a 24-bit TGA map whose red bytes name tiles, counts its non-empty cells, and sizes the
 * atlas node to hold exactly that many quads. updateAtlasValues then builds one quad per non-empty
 * cell, walking columns and then rows, and records each quad's index in posToAtlasIndex_ under an
 * "x,y" key. setTile edits the pixel in place and keeps the quads and that table in step. After
 * releaseMap, cellAt returns null, so reads give zero and edits are ignored.
 */
#include "engine/tilemaps/CCTileMapAtlas.h"

#include "engine/support/CCFileUtils.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureAtlas.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNumber.h"

namespace {

const char* const kLoadException = "TileMapAtlasLoadTGA";

// Key into posToAtlasIndex_; cell (3,7) becomes "3,7".
std::string cellKey(int32_t x, int32_t y) { return lqFormat("%d,%d", x, y); }

}  // namespace

bool CCTileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                      int tileHeight) {
    // The map is read before the base init because its non-empty count sets the atlas capacity; a
    // load failure raises here, so nothing below runs.
    loadTGAfile(mapFile);
    calculateItemsToRender();

    // Checked before the unsigned casts, since a negative size would wrap to a huge value.
    if (tileWidth < 0 || tileHeight < 0) return false;
    if (!CCAtlasNode::initWithTileFile(tile, static_cast<uint32_t>(tileWidth), static_cast<uint32_t>(tileHeight),
                                       static_cast<uint32_t>(itemsToRender_)))
        return false;
    // Tile numbers are cut from rows of the image: it must hold one tile at least.
    if (itemsPerRow_ == 0) {
        NSLog("CCTileMapAtlas: tile image %s is narrower than one tile", tile.c_str());
        return false;
    }

    posToAtlasIndex_ = NSMutableDictionary::dictionaryWithCapacity(static_cast<NSUInteger>(itemsToRender_));
    // Relies on itemsPerRow_ and the texture set by the base init above.
    updateAtlasValues();
    // The item sizes are pixels: the content size in points follows at any scale.
    setContentSizeInPixels(CGSizeMake(static_cast<float>(tgaInfo_->width) * static_cast<float>(itemWidth_),
                                      static_cast<float>(tgaInfo_->height) * static_cast<float>(itemHeight_)));
    return true;
}

CCTileMapAtlas::~CCTileMapAtlas() { tgaDestroy(tgaInfo_); }

void CCTileMapAtlas::releaseMap() {
    tgaDestroy(tgaInfo_);
    tgaInfo_ = nullptr;
    posToAtlasIndex_ = nullptr;
}

void CCTileMapAtlas::loadTGAfile(const std::string& file) {
    std::string path = CCFileUtils::fullPathFromRelativePath(file);
    // Frees any earlier map, so loading again replaces it.
    tgaDestroy(tgaInfo_);
    tgaInfo_ = tgaLoad(path.c_str());
    if (!tgaInfo_ || tgaInfo_->status != kTGAStatusOK)
        NSException::raise(kLoadException, "TileMapAtas cannot load TGA file");
    // Cells are read three bytes at a time: any other depth would read past the pixels.
    if (tgaInfo_->bitsPerPixel != 24 || !tgaInfo_->pixels || tgaInfo_->width <= 0 || tgaInfo_->height <= 0)
        NSException::raise(kLoadException,
                           lqFormat("TileMapAtlas needs a 24-bit TGA map, %s is %d bits and %d x %d", file.c_str(),
                                    tgaInfo_->bitsPerPixel, tgaInfo_->width, tgaInfo_->height));
}

void CCTileMapAtlas::calculateItemsToRender() {
    itemsToRender_ = 0;
    if (!tgaInfo_ || !tgaInfo_->pixels) return;
    // Same column-then-row order as updateAtlasValues, so this count matches the indices handed
    // out there.
    for (int32_t x = 0; x < tgaInfo_->width; ++x)
        for (int32_t y = 0; y < tgaInfo_->height; ++y)
            if (cellAt(ccg(x, y))->r != 0) ++itemsToRender_;
}

_ccColor3B* CCTileMapAtlas::cellAt(_ccGridSize position) const {
    if (!tgaInfo_ || !tgaInfo_->pixels) return nullptr;
    if (position.x < 0 || position.y < 0 || position.x >= tgaInfo_->width || position.y >= tgaInfo_->height)
        return nullptr;
    // Pixels are row-major at 3 bytes each. Cell (2,1) in a 10-wide map starts at byte 3 * (2 + 1
    // * 10) = 36.
    size_t offset = 3 * (static_cast<size_t>(position.x) + static_cast<size_t>(position.y) * tgaInfo_->width);
    return reinterpret_cast<_ccColor3B*>(tgaInfo_->pixels + offset);
}

_ccColor3B CCTileMapAtlas::tileAt(_ccGridSize position) const {
    _ccColor3B* cell = cellAt(position);
    return cell ? *cell : _ccColor3B{0, 0, 0};
}

void CCTileMapAtlas::setTile(_ccColor3B tile, _ccGridSize position) {
    _ccColor3B* cell = cellAt(position);
    if (!cell || !posToAtlasIndex_) return;
    std::string key = cellKey(position.x, position.y);
    if (cell->r == 0) {
        // An empty cell takes a quad only where emptying another freed one:
        // the quads are counted when the map is loaded.
        if (tile.r == 0 || textureAtlas_->totalQuads() >= textureAtlas_->capacity()) return;
        // The new quad takes the slot just past the quads in use.
        uint32_t index = textureAtlas_->totalQuads();
        *cell = tile;
        updateAtlasValueAt(position, tile, index);
        posToAtlasIndex_->setObject(NSNumber::numberWithInt(static_cast<int>(index)), key);
        quadsToDraw_ = textureAtlas_->totalQuads();
        return;
    }
    NSNumber* found = posToAtlasIndex_->objectForKeyOfClass<NSNumber>(key);
    // A filled cell with no recorded index is left unchanged.
    if (!found) return;
    auto index = static_cast<uint32_t>(found->intValue());
    *cell = tile;
    if (tile.r != 0) {
        updateAtlasValueAt(position, tile, index);
        return;
    }
    // Emptied: its quad goes, and the quads after it move down one.
    posToAtlasIndex_->removeObjectForKey(key);
    // The bounds check keeps removeQuadAtIndex from being called with an index past the quads in
    // use.
    if (index < textureAtlas_->totalQuads()) textureAtlas_->removeQuadAtIndex(index);
    // Keeps every stored index equal to its quad's position after the removal. Removing index 4
    // turns stored 5 and 6 into 4 and 5.
    for (const std::string& other : posToAtlasIndex_->allKeys()) {
        NSNumber* n = posToAtlasIndex_->objectForKeyOfClass<NSNumber>(other);
        if (n && n->intValue() > static_cast<int>(index))
            posToAtlasIndex_->setObject(NSNumber::numberWithInt(n->intValue() - 1), other);
    }
    quadsToDraw_ = textureAtlas_->totalQuads();
}

void CCTileMapAtlas::updateAtlasValueAt(_ccGridSize position, _ccColor3B value, uint32_t index) {
    if (itemsPerRow_ == 0 || index >= textureAtlas_->capacity()) return;
    CCTexture2D* texture = textureAtlas_->texture();
    float textureWide = static_cast<float>(texture->pixelsWide());
    float textureHigh = static_cast<float>(texture->pixelsHigh());
    float w = static_cast<float>(itemWidth_), h = static_cast<float>(itemHeight_);

    uint32_t n = value.r;
    float column = static_cast<float>(n % itemsPerRow_);
    // The tile number picks a cell in the tile image. With 8 tiles per row, tile 13 is column 5,
    // row 1.
    float row = static_cast<float>(n / itemsPerRow_);
    // Texture coordinates are fractions of the texture. For 32-pixel tiles in a 256-wide texture,
    // column 5 spans 0.625 to 0.75.
    float left = column * w / textureWide;
    float right = left + w / textureWide;
    float top = row * h / textureHigh;
    float bottom = top + h / textureHigh;

    // The quad sits at the cell's grid position scaled by the item size in pixels.
    float x = static_cast<float>(position.x) * w;
    float y = static_cast<float>(position.y) * h;

    // Colours stay zero: the atlas node draws every vertex in its own colour.
    _ccV3F_C4B_T2F_Quad quad{};
    quad.tl.texCoords = {left, top};
    quad.tr.texCoords = {right, top};
    quad.bl.texCoords = {left, bottom};
    quad.br.texCoords = {right, bottom};
    quad.bl.vertices = {x, y, 0};
    quad.br.vertices = {x + w, y, 0};
    quad.tl.vertices = {x, y + h, 0};
    quad.tr.vertices = {x + w, y + h, 0};
    textureAtlas_->updateQuad(&quad, index);
}

void CCTileMapAtlas::updateAtlasValues() {
    if (!tgaInfo_ || !tgaInfo_->pixels) return;
    int32_t total = 0;
    for (int32_t x = 0; x < tgaInfo_->width; ++x) {
        for (int32_t y = 0; y < tgaInfo_->height; ++y) {
            // Stops at the count from calculateItemsToRender, so no index reaches past the atlas
            // capacity.
            if (total >= itemsToRender_) return;
            // The loop bounds keep the cell inside the map, so cellAt does not return null here.
            _ccColor3B value = *cellAt(ccg(x, y));
            if (value.r == 0) continue;
            updateAtlasValueAt(ccg(x, y), value, static_cast<uint32_t>(total));
            if (posToAtlasIndex_) posToAtlasIndex_->setObject(NSNumber::numberWithInt(total), cellKey(x, y));
            ++total;
        }
    }
}
