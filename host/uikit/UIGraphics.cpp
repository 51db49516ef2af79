/*
 * Wraps caller-owned grey pixels with bounds-checked painting and keeps a per-thread stack of
 * context pointers. The stack never owns or frees them, so a context must outlive its time on the
 * stack.
 */
#include "host/uikit/UIGraphics.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

thread_local std::vector<lqGrayBitmapContext*> tStack;

// Clamps to 0..1 and scales to a byte: NaN and negatives give 0, and 0.5 gives 128.
int toByte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<int>(std::lround(v * 255.0f));
}

}  // namespace

lqGrayBitmapContext::lqGrayBitmapContext(uint8_t* data, int width, int height, size_t bytesPerRow) {
    // On bad arguments every field keeps its default, so data_ stays null and every later call
    // does nothing.
    if (!data || width <= 0 || height <= 0 || bytesPerRow < static_cast<size_t>(width)) return;
    data_ = data;
    width_ = width;
    height_ = height;
    bytesPerRow_ = bytesPerRow;
}

void lqGrayBitmapContext::setGrayFillColor(float gray, float alpha) {
    fillGray_ = toByte(gray);
    fillAlpha_ = toByte(alpha);
}

void lqGrayBitmapContext::clear() {
    if (data_) std::memset(data_, 0, bytesPerRow_ * static_cast<size_t>(height_));
}

void lqGrayBitmapContext::paint(int x, int y, uint8_t coverage) {
    if (!data_ || x < 0 || y < 0 || x >= width_ || y >= height_ || coverage == 0) return;
    uint8_t& d = data_[static_cast<size_t>(y) * bytesPerRow_ + static_cast<size_t>(x)];
    // Coverage is first scaled by the fill alpha and then blended. Coverage 128 of opaque white
    // over a pixel of 0 gives a = 128 and a result of 128.
    int a = (coverage * fillAlpha_ + 127) / 255;
    d = static_cast<uint8_t>((fillGray_ * a + d * (255 - a) + 127) / 255);
}

uint8_t lqGrayBitmapContext::pixel(int x, int y) const {
    if (!data_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return data_[static_cast<size_t>(y) * bytesPerRow_ + static_cast<size_t>(x)];
}

void UIGraphicsPushContext(lqGrayBitmapContext* context) { tStack.push_back(context); }

void UIGraphicsPopContext() {
    if (!tStack.empty()) tStack.pop_back();
}

lqGrayBitmapContext* UIGraphicsGetCurrentContext() { return tStack.empty() ? nullptr : tStack.back(); }
