// The settings store opened on a file of outside bytes: read, looked up,
// changed and written back. A damaged file is never fatal: it is kept aside
// as "defaults.plist.corrupt" with one log line, and the store starts empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSPropertyList.h"
#include "host/foundation/NSUserDefaults.h"

namespace {

// Lines the log sink has counted; reset just before the store opens, so that only the lines
// written while the store opens are counted.
int gLogLines = 0;

// Counts every line and prints it to stderr only when LQ_FUZZ_LOG is set and its first character
// is not '0'. The variable is read once.
void countLine(const std::string& line) {
    ++gLogLines;
    static const bool show = std::getenv("LQ_FUZZ_LOG") && *std::getenv("LQ_FUZZ_LOG") != '0';
    if (show) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqSetLogSink(&countLine);
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = lqfuzz::scratchPath("config");
    // Removes whatever the previous input left, above all an old "defaults.plist.corrupt", which
    // would otherwise pass or fail the checks below. Errors land in ec and are ignored.
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    std::string path = (dir / "defaults.plist").string();
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!f) lqfuzz::fail("cannot write the settings file");
    }
    NSAutoreleasePool pool;
    // The test's own reading decides the expected outcome. Bytes that parse to a dictionary must
    // be taken as they are; anything else counts as damaged, whether it fails to parse or parses
    // to another root such as an array.
    bool readable = dynamic_cast<NSDictionary*>(lqPropertyListFromBytes(data, size)) != nullptr;

    gLogLines = 0;
    NSUserDefaults* store = NSUserDefaults::alloc_initWithFile(path);
    if (!store) lqfuzz::fail("no store");
    fs::path aside = dir / "defaults.plist.corrupt";
    if (readable) {
        if (fs::exists(aside) || gLogLines != 0) lqfuzz::fail("a readable settings file was set aside or logged");
    } else {
        std::ifstream f(aside, std::ios::binary);
        std::vector<uint8_t> kept((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Reading to the end sets eof, which is fine. A stream that is neither good nor at eof
        // never opened or failed while reading.
        if (!f.good() && !f.eof()) lqfuzz::fail("a damaged settings file was not kept aside");
        if (kept != std::vector<uint8_t>(data, data + size)) lqfuzz::fail("the file kept aside differs");
        if (gLogLines != 1) lqfuzz::fail("a damaged settings file made " + std::to_string(gLogLines) + " log lines");
    }

    // Each typed getter is called on each key, including the empty key, whatever type the file
    // stored there. The results are dropped.
    for (const char* key : {"highScore", "sound", "music", "name", "levels", "", "times"}) {
        store->objectForKey(key);
        store->stringForKey(key);
        store->arrayForKey(key);
        store->dictionaryForKey(key);
        store->dataForKey(key);
        store->boolForKey(key);
        store->integerForKey(key);
        store->floatForKey(key);
        store->doubleForKey(key);
    }
    // Writing must succeed whether the store began from the file or began empty after setting it
    // aside.
    store->setInteger(7, "highScore");
    if (!store->synchronize()) lqfuzz::fail("the store could not write");
    store->release();
    // What was written reads back.
    NSUserDefaults* again = NSUserDefaults::alloc_initWithFile(path);
    // A second store on the same path must see the value the first one synchronized.
    if (again->integerForKey("highScore") != 7) lqfuzz::fail("the written settings do not read back");
    again->release();
    return 0;
}
