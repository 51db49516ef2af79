// Property lists, XML and binary: read, and what was read written back in
// both formats and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSPropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    NSAutoreleasePool pool;
    std::string error;
    NSObject* root = lqPropertyListFromBytes(data, size, nullptr, &error);
    if (!root) return 0;
    for (NSPropertyListFormat format : {NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0}) {
        std::vector<uint8_t> bytes;
        // Whatever was read has a property-list form and reads back.
        if (!lqPropertyListToBytes(root, format, bytes, &error)) lqfuzz::fail("cannot write what was read: " + error);
        if (!lqPropertyListFromBytes(bytes.data(), bytes.size(), nullptr, &error))
            lqfuzz::fail("cannot read what was written (" + std::to_string(format) + "): " + error + "\n" +
                         std::string(bytes.begin(), bytes.end()));
    }
    return 0;
}
