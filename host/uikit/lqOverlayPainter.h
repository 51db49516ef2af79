// Drawing for the host's own overlay screens (alert views, the game
// network's screens): filled rectangles and single lines of text into an
// image buffer, in pixels. Text uses the system's sans-serif faces through
// FreeType (Liberation Sans, else DejaVu Sans); where neither is installed,
// text is measured as empty and not drawn, and everything else still works.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/uikit/lqImageBuffer.h"

struct lqColor {
    uint8_t r, g, b, a;
};

enum class lqTextAlign { Left, Center, Right };

// Blends the colour source-over into the clipped rectangle.
void lqOverlayFillRect(lqImageBuffer& buf, int x, int y, int w, int h, lqColor c);
// The same with corners rounded to the radius.
void lqOverlayFillRoundedRect(lqImageBuffer& buf, int x, int y, int w, int h, int radius, lqColor c);

bool lqOverlayFontsAvailable();
// Advance width in pixels of one line at the pixel size.
int lqOverlayTextWidth(const std::string& utf8, int pixelSize, bool bold);
// One line, its baseline at y; pixels outside the buffer are dropped.
void lqOverlayDrawText(lqImageBuffer& buf, const std::string& utf8, int x, int baseline, int pixelSize, bool bold,
                       lqColor c);
// One line placed in the rectangle (vertically centred), cut with "..." when too wide.
void lqOverlayDrawTextInRect(lqImageBuffer& buf, const std::string& utf8, int x, int y, int w, int h, int pixelSize,
                             bool bold, lqColor c, lqTextAlign align);
// Breaks the text at spaces (and at newlines) into lines no wider than the width;
// a word wider than the width stands on a line of its own.
std::vector<std::string> lqOverlayWrapText(const std::string& utf8, int width, int pixelSize, bool bold);
