// Drawing for the host's own overlay screens (alert views, the game
// network's and the services' screens): filled rectangles and single lines of
// text into an image buffer, in pixels, and a canvas over them in points with
// the pieces the screens share (their frame, top bar and buttons). Text uses the system's sans-serif faces through
// FreeType (Liberation Sans, else DejaVu Sans); where neither is installed,
// text is measured as empty and not drawn, and everything else still works.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/quartz/CGGeometry.h"
#include "host/uikit/lqImageBuffer.h"

class UIView;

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

const lqColor kOverlayText = {255, 255, 255, 255};
// Laid over every other row of a list.
const lqColor kOverlayRowShade = {255, 255, 255, 14};

// Drawing in points; every edge is rounded to whole pixels on its own.
class lqOverlayCanvas {
public:
    lqOverlayCanvas(lqImageBuffer& buf, float scale) : buf_(buf), scale_(scale) {}

    int px(float points) const;
    void fill(CGRect r, lqColor c);
    void fillRounded(CGRect r, float radius, lqColor c);
    void text(const std::string& t, CGRect r, float size, bool bold, lqColor c, lqTextAlign align);
    // A rounded button with its label centred, the label's rectangle inset on the left and right.
    void button(CGRect r, const std::string& label, float labelSize, bool bold, lqColor c, float labelInset = 0);

private:
    lqImageBuffer& buf_;
    float scale_;
};

// Paints the view's layer anew at its size and scale; a view with no pixels gets no contents.
void lqOverlayPaintLayer(UIView& view, const std::function<void(lqOverlayCanvas&)>& paint);

// The full-screen overlays: a background, a bar across the top with the title
// centred in it, and one button at the bar's right end.
struct lqOverlayScreenLook {
    lqColor background;
    lqColor bar;
    float titleSize;
    float barButtonWidth;  // the title keeps clear of the button on both sides
};
// Points.
constexpr float kOverlayBarHeight = 44;
constexpr float kOverlayMargin = 12;
constexpr float kOverlayBarButtonHeight = 30;

CGRect lqOverlayBarButtonFrame(float viewWidth, float buttonWidth);
// The background and the bar with its title; the bar's button is the screen's to draw.
void lqOverlayPaintScreen(lqOverlayCanvas& canvas, CGSize size, const lqOverlayScreenLook& look,
                          const std::string& title);
