// Textures with known pictures for sprite, batch and animation tests, and a
// way to look at rendered frames (set LQ_TEST_SHOTS to a directory).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "engine/textures/CCTexture2D.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/lqImageBuffer.h"

namespace lqtest {

using RGBA = std::array<uint8_t, 4>;

inline constexpr RGBA kRed{255, 0, 0, 255};
inline constexpr RGBA kGreen{0, 255, 0, 255};
inline constexpr RGBA kBlue{0, 0, 255, 255};
inline constexpr RGBA kWhite{255, 255, 255, 255};
inline constexpr RGBA kYellow{255, 255, 0, 255};
inline constexpr RGBA kMagenta{255, 0, 255, 255};
inline constexpr RGBA kClear{0, 0, 0, 0};

// A w x h picture, (x, y) from the top-left corner.
inline lqImageBuffer patternBuffer(int w, int h, const std::function<RGBA(int x, int y)>& colourAt) {
    lqImageBuffer buf(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            RGBA c = colourAt(x, y);
            uint8_t* p = buf.at(x, y);
            for (int i = 0; i < 4; ++i) p[i] = c[i];
        }
    return buf;
}

// Pixels whose colour differs between two frames of one size by more than rounding.
inline int differingPixels(const lqImageBuffer& a, const lqImageBuffer& b) {
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int i = 0; i < 3; ++i)
                if (std::abs(a.at(x, y)[i] - b.at(x, y)[i]) > 2) {
                    ++differing;
                    break;
                }
    return differing;
}

// Autoreleased. An image with alpha gives a premultiplied texture, one
// without a texture that is not.
inline CCTexture2D* textureFromBuffer(lqImageBuffer buf, bool hasAlpha = true) {
    UIImage* image = UIImage::imageWithBuffer(std::move(buf), 1, hasAlpha);
    return lqCreate<CCTexture2D>([&](CCTexture2D* t) { return t->initWithImage(image); });
}

inline CCTexture2D* solidTexture(int w, int h, RGBA c, bool hasAlpha = true) {
    return textureFromBuffer(patternBuffer(w, h, [&](int, int) { return c; }), hasAlpha);
}

// Top-left red, top-right green, bottom-left blue, bottom-right white.
inline RGBA quadrantColour(int x, int y, int w, int h) {
    bool right = x >= w / 2, bottom = y >= h / 2;
    if (!bottom) return right ? kGreen : kRed;
    return right ? kWhite : kBlue;
}

inline CCTexture2D* quadrantTexture(int w, int h, bool hasAlpha = false) {
    return textureFromBuffer(patternBuffer(w, h, [&](int x, int y) { return quadrantColour(x, y, w, h); }), hasAlpha);
}

// Each channel within `tolerance` of the expected colour.
inline ::testing::AssertionResult colourNear(const uint8_t* p, RGBA want, int tolerance = 2) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(static_cast<int>(p[i]) - static_cast<int>(want[i])) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got " << +p[0] << "," << +p[1] << "," << +p[2] << "," << +p[3] << " want " << +want[0] << ","
                   << +want[1] << "," << +want[2] << "," << +want[3];
        }
    }
    return ::testing::AssertionSuccess();
}

// Saves a frame for a person to look at, only when LQ_TEST_SHOTS names a directory.
inline void saveShot(const lqImageBuffer& image, const std::string& name) {
    const char* dir = std::getenv("LQ_TEST_SHOTS");
    if (!dir || !*dir) return;
    lqWritePNGFile(image, std::string(dir) + "/" + name + ".png");
}

}  // namespace lqtest
