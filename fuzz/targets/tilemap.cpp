// TGA tile maps: the map file read into quads over a fixed tile image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/textures/CCTextureAtlas.h"
#include "engine/tilemaps/CCTileMapAtlas.h"
#include "fuzz/fuzz_support.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    lqfuzz::ensureGL();
    static const std::string tiles = lqfuzz::writeScratchPNG("tiles.png", 64, 32);
    std::string map = lqfuzz::writeScratch("map.tga", data, size);
    NSAutoreleasePool pool;
    try {
        CCTileMapAtlas* atlas = CCTileMapAtlas::tileMapAtlasWithTileFile(tiles, map, 16, 16);
        if (atlas && atlas->tgaInfo()) {
            // Read and change a few cells, inside and outside the map.
            int w = atlas->tgaInfo()->width, h = atlas->tgaInfo()->height;
            const _ccGridSize cells[] = {{0, 0}, {w - 1, h - 1}, {w, h}, {-1, 0}, {w / 2, h / 2}};
            for (const _ccGridSize& c : cells) {
                _ccColor3B t = atlas->tileAt(c);
                t.r = static_cast<uint8_t>(t.r + 1);
                atlas->setTile(t, c);
            }
        }
    } catch (const NSException& e) {
        // The documented answer to a map that cannot be read.
        if (e.name() != "TileMapAtlasLoadTGA") throw;
    }
    return 0;
}
