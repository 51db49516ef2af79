// Particle definition files (property lists), with the texture by name or
// inline (base64 of gzip or zlib image data), run for a few steps.
#include <cstddef>
#include <cstdint>

#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/textures/CCTextureCache.h"
#include "fuzz/fuzz_support.h"
#include "host/foundation/NSAutoreleasePool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    lqfuzz::ensureGL();
    std::string path = lqfuzz::writeScratch("particles.plist", data, size);
    {
        NSAutoreleasePool pool;
        auto* emitter = CCParticleSystemQuad::particleWithFile<CCParticleSystemQuad>(path);
        if (emitter) {
            for (int i = 0; i < 4; ++i) emitter->update(0.25f);
            emitter->cleanup();  // the scheduler lets go of it
        }
    }
    CCTextureCache::purgeSharedTextureCache();
    return 0;
}
