// PVR texture files, plain or wrapped in gzip or CCZ (told apart by their
// first bytes, as the file name would), up to the GL upload.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/textures/CCTexturePVR.h"
#include "fuzz/fuzz_support.h"
#include "host/foundation/NSAutoreleasePool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    lqfuzz::ensureGL();
    const char* name = "texture.pvr";
    if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) name = "texture.pvr.gz";
    else if (size >= 4 && std::memcmp(data, "CCZ!", 4) == 0) name = "texture.pvr.ccz";
    std::string path = lqfuzz::writeScratch(name, data, size);
    NSAutoreleasePool pool;
    CCTexturePVR::pvrTextureWithContentsOfFile(path);
    return 0;
}
