// base64 text, as tile-map layers and particle files embed their data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/support/base64.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    unsigned char* out = nullptr;
    int n = base64Decode(data, static_cast<unsigned>(size), &out);
    if (n < 0 || static_cast<size_t>(n) > size * 3 / 4 + 1 || (n > 0 && !out))
        lqfuzz::fail("decoded length " + std::to_string(n));
    std::free(out);
    return 0;
}
