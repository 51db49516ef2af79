// Scoped settings for the resource and texture readers' tests, with the shared
// file builders, scratch directory and log capture those tests use.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/ccMacros.h"
#include "host/foundation/NSLog.h"
#include "host/uikit/lqResources.h"
#include "tests/support/file_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace lqtest {

// Sets the content scale factor for a scope.
class ContentScale {
public:
    explicit ContentScale(float f) : saved_(__ccContentScaleFactor) { __ccContentScaleFactor = f; }
    ~ContentScale() { __ccContentScaleFactor = saved_; }

private:
    float saved_;
};

// Points the bundle's resource directory somewhere for a scope.
class ResourceDir {
public:
    explicit ResourceDir(const std::string& dir) { lqSetResourceDirectory(dir); }
    ~ResourceDir() { lqSetResourceDirectory(""); }
};

}  // namespace lqtest
