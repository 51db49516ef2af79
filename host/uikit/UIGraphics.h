// The graphics context string drawing paints into: an 8-bit grey bitmap (no
// alpha) over memory the caller owns, rows top first, origin at the top left
// with y growing down, in pixels. Each thread has its own stack of current
// contexts, as the platform's UIGraphicsPushContext keeps.
#pragma once

#include <cstddef>
#include <cstdint>

class lqGrayBitmapContext {
public:
    // Invalid (valid() false) for null data, a size that is not positive, or
    // rows shorter than the width.
    lqGrayBitmapContext(uint8_t* data, int width, int height, size_t bytesPerRow);

    bool valid() const { return data_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Grey level and alpha of what is painted, each 0..1 (white opaque at start).
    void setGrayFillColor(float gray, float alpha);
    // Sets every pixel to 0.
    void clear();
    // Paints the fill at (x, y) with the coverage (0..255), source over;
    // pixels outside the bitmap are dropped.
    void paint(int x, int y, uint8_t coverage);
    uint8_t pixel(int x, int y) const;

private:
    uint8_t* data_ = nullptr;
    int width_ = 0, height_ = 0;
    size_t bytesPerRow_ = 0;
    int fillGray_ = 255;   // 0..255
    int fillAlpha_ = 255;  // 0..255
};

void UIGraphicsPushContext(lqGrayBitmapContext* context);
// Popping with nothing pushed does nothing.
void UIGraphicsPopContext();
// The innermost pushed context of this thread, or null.
lqGrayBitmapContext* UIGraphicsGetCurrentContext();
