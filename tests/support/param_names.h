// Printable names for value-parameterised tests, so the test names (and the
// ctest names discovered from them) are the same on every build and say
// which case ran.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace lqtest {

// The device-orientation codes, as words.
inline std::string orientationName(int orientation) {
    switch (orientation) {
        case 1: return "Portrait";
        case 2: return "UpsideDown";
        case 3: return "LandscapeLeft";
        case 4: return "LandscapeRight";
    }
    return "Orientation" + std::to_string(orientation);
}

}  // namespace lqtest
