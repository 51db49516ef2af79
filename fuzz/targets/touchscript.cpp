// Touch scripts for headless runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/backends/lqTouchScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    lqTouchScript script;
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (lqParseTouchScript(text, script, &error)) {
        // Frames never go down.
        for (size_t i = 1; i < script.events.size(); ++i)
            if (script.events[i].frame < script.events[i - 1].frame) lqfuzz::fail("frames go down");
    } else {
        // One short, printable line, whatever the bad token was.
        if (error.empty() || error.size() > 256) lqfuzz::fail("error of " + std::to_string(error.size()) + " bytes");
        for (unsigned char c : error)
            if (c < 0x20 || c == 0x7F) lqfuzz::fail("unprintable byte in the error: " + error);
    }
    return 0;
}
