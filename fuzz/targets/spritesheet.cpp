// Sprite-sheet property lists (every format the frame cache reads) over a
// fixed sheet image beside the file ("sheet.png"), and sprites from their frames.
#include <cstddef>
#include <cstdint>

#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/textures/CCTextureCache.h"
#include "fuzz/fuzz_support.h"
#include "host/foundation/NSAutoreleasePool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    lqfuzz::ensureGL();
    static const std::string image = lqfuzz::writeScratchPNG("sheet.png", 64, 32);
    (void)image;
    std::string path = lqfuzz::writeScratch("sheet.plist", data, size);
    {
        NSAutoreleasePool pool;
        CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
        cache->addSpriteFramesWithFile(path);
        for (const char* name : {"a.png", "b.png", "c.png", "alias"}) {
            if (CCSpriteFrame* frame = cache->spriteFrameByName(name)) CCSprite::spriteWithSpriteFrame(frame);
        }
        cache->removeSpriteFramesFromFile(path);
        cache->removeSpriteFrames();
    }
    CCTextureCache::purgeSharedTextureCache();
    return 0;
}
