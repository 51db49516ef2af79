// PNG and JPEG bytes through the host's image loader, as UIImage and the
// texture cache read them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/uikit/lqImageBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    lqImageBuffer image;
    bool alpha = false;
    std::string error;
    if (lqDecodeImage(data, size, image, &alpha, &error)) {
        // A decoded image is whole: every row it claims is there.
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
            lqfuzz::fail("a decoded image is not whole");
    } else if (error.empty()) {
        lqfuzz::fail("a refusal without a reason");
    }
    return 0;
}
