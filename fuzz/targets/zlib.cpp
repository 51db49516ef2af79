// The zlib helpers: zlib or gzip streams in memory (with a small starting
// buffer too, so the growing path runs), gzip files and CCZ files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/support/ZipUtils.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    unsigned char* out = nullptr;
    auto length = static_cast<unsigned>(size);
    int n = ccInflateMemory(data, length, &out);
    if ((n > 0) != (out != nullptr)) lqfuzz::fail("length and buffer disagree");
    std::free(out);
    out = nullptr;
    n = ccInflateMemoryWithHint(data, length, &out, 1 + length % 64);
    if ((n > 0) != (out != nullptr)) lqfuzz::fail("length and buffer disagree (small start)");
    std::free(out);

    const char* name = nullptr;
    bool ccz = size >= 4 && std::memcmp(data, "CCZ!", 4) == 0;
    if (ccz) name = "data.ccz";
    else if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) name = "data.gz";
    if (name) {
        std::string path = lqfuzz::writeScratch(name, data, size);
        out = nullptr;
        n = ccz ? ccInflateCCZFile(path.c_str(), &out) : ccInflateGZipFile(path.c_str(), &out);
        if (n < 0 && out) lqfuzz::fail("a failed file inflate handed out a buffer");
        std::free(out);
    }
    return 0;
}
