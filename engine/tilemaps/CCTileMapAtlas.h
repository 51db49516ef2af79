// A grid map drawn from one tile image: the map is a 24-bit TGA image, one
// pixel per cell, whose red byte is the cell's tile number (0: empty). One
// quad per non-empty cell, made when the map is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/ccTypes.h"
#include "engine/support/TGAlib.h"
#include "engine/textures/CCAtlasNode.h"
#include "host/foundation/NSDictionary.h"

class CCTileMapAtlas : public CCAtlasNode {
public:
    // Autoreleased; raises "TileMapAtlasLoadTGA" when the map cannot be loaded.
    template <class T = CCTileMapAtlas>
    static T* tileMapAtlasWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                       int tileHeight) {
        return lqCreate<T>([&](T* m) { return m->initWithTileFile(tile, mapFile, tileWidth, tileHeight); });
    }

    // Tile sizes in points. Raises "TileMapAtlasLoadTGA" for a map that cannot
    // be read or is not 24 bits a pixel; false when the tile image cannot be
    // loaded or is narrower than one tile.
    virtual bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    // Frees the map and the index table now; the quads stay and are drawn,
    // but cells can no longer be read or changed.
    void releaseMap();
    void calculateItemsToRender();
    void loadTGAfile(const std::string& file);

    // A filled cell takes the new tile; red 0 empties it and takes its quad
    // away. An empty cell can be filled only while a quad is free (one that
    // emptying a cell gave back): the quads are counted at load. Cells
    // outside the map are left alone.
    void setTile(_ccColor3B tile, _ccGridSize position);
    // The cell's value; zero outside the map or after releaseMap.
    _ccColor3B tileAt(_ccGridSize position) const;

    void updateAtlasValueAt(_ccGridSize position, _ccColor3B value, uint32_t index);
    void updateAtlasValues() override;

    sImageTGA* tgaInfo() const { return tgaInfo_; }
    NSMutableDictionary* posToAtlasIndex() const { return posToAtlasIndex_; }
    int32_t itemsToRender() const { return itemsToRender_; }

protected:
    ~CCTileMapAtlas() override;

    // Null outside the map or without one.
    _ccColor3B* cellAt(_ccGridSize position) const;

    sImageTGA* tgaInfo_ = nullptr;  // owned (tgaDestroy)
    Ref<NSMutableDictionary> posToAtlasIndex_;
    int32_t itemsToRender_ = 0;
};
