// TMX tile maps: the XML, properties, object groups and layer data (plain,
// base64, base64 with zlib or gzip), built into layers over fixed tile images
// beside the file ("tiles.png", "tiles2.png").
#include <cstddef>
#include <cstdint>

#include "engine/core/CCArray.h"
#include "engine/tilemaps/CCTMXLayer.h"
#include "engine/tilemaps/CCTMXTiledMap.h"
#include "fuzz/fuzz_support.h"
#include "host/foundation/NSAutoreleasePool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    lqfuzz::ensureGL();
    static const bool images = [] {
        lqfuzz::writeScratchPNG("tiles.png", 64, 64);
        lqfuzz::writeScratchPNG("tiles2.png", 32, 96);
        return true;
    }();
    (void)images;
    std::string path = lqfuzz::writeScratch("map.tmx", data, size);
    NSAutoreleasePool pool;
    CCTMXTiledMap* map = CCTMXTiledMap::tiledMapWithTMXFile(path);
    if (map && map->children()) {
        // Read, change and remove a few cells of each layer, inside and outside it.
        CCArray* children = map->children();
        for (uint32_t i = 0; i < children->count(); ++i) {
            auto* layer = dynamic_cast<CCTMXLayer*>(children->objectAtIndex(i));
            if (!layer) continue;
            const CGPoint cells[] = {CGPointMake(0, 0), CGPointMake(1, 1), CGPointMake(-1, 0), CGPointMake(100000, 3)};
            for (const CGPoint& c : cells) {
                layer->tileAt(c);
                layer->setTileGID(layer->tileGIDAt(c) + 1, c);
                layer->removeTileAt(c);
            }
        }
        map->layerNamed("background");
    }
    return 0;
}
