// TGA image files through the loader the tile maps use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/support/TGAlib.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    std::string path = lqfuzz::writeScratch("image.tga", data, size);
    sImageTGA* info = tgaLoad(path.c_str());
    if (info && info->status == kTGAStatusOK && info->pixels) {
        // Touch the last byte the record promises, so a short buffer shows.
        size_t bytes = static_cast<size_t>(info->width) * info->height * (info->bitsPerPixel / 8);
        if (bytes) {
            volatile unsigned char last = info->pixels[bytes - 1];
            (void)last;
        }
    }
    tgaDestroy(info);
    return 0;
}
