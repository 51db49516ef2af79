// The settings store opened on a file of outside bytes: read, looked up,
// changed and written back. A damaged file is set aside, never fatal.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "fuzz/fuzz_support.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSUserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    std::error_code ec;
    std::filesystem::path dir = lqfuzz::scratchPath("config");
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    std::string path = (dir / "defaults.plist").string();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    NSAutoreleasePool pool;
    NSUserDefaults* store = NSUserDefaults::alloc_initWithFile(path);
    if (!store) std::abort();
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
    store->setInteger(7, "highScore");
    store->synchronize();
    store->release();
    // Read what was written: the store always leaves a readable file.
    NSUserDefaults* again = NSUserDefaults::alloc_initWithFile(path);
    if (again->integerForKey("highScore") != 7) std::abort();
    again->release();
    return 0;
}
