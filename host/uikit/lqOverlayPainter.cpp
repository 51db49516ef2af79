/*
 * Draws overlays into an lqImageBuffer in straight-alpha RGBA: filled and rounded rectangles,
 * single-line text clipped with an ellipsis, and wrapped text, with glyphs from FreeType. One
 * FreeType library and a regular and bold face are opened on first use under gFontMutex and kept
 * for the process; every text entry point holds that lock while it touches them. lqOverlayCanvas
 * turns point coordinates into pixels by its scale. lqOverlayPaintLayer builds a buffer sized to a
 * view's bounds times its content scale, runs the paint callback on it and hands the result to the
 * view's layer. The screen helpers lay out a top bar with a centred title and a right-hand button.
 */
#include "host/uikit/lqOverlayPainter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "host/uikit/UIView.h"

namespace {

const char* const kRegularFaces[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
const char* const kBoldFaces[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

// FreeType faces are not safe to share between threads: every use holds this.
std::mutex gFontMutex;
FT_Library gLibrary = nullptr;
FT_Face gFaces[2] = {nullptr, nullptr};
// Setup is attempted once: if no face loads, later calls get null without trying again.
bool gTried = false;

FT_Face openFace(const char* const* paths, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        struct stat st;
        // stat skips missing paths before FreeType tries to open them; the first face that opens
        // is used.
        if (::stat(paths[i], &st) != 0) continue;
        FT_Face face = nullptr;
        if (FT_New_Face(gLibrary, paths[i], 0, &face) == 0) return face;
    }
    return nullptr;
}

// Call with the lock held.
FT_Face face(bool bold) {
    if (!gTried) {
        gTried = true;
        if (FT_Init_FreeType(&gLibrary) == 0) {
            gFaces[0] = openFace(kRegularFaces, std::size(kRegularFaces));
            gFaces[1] = openFace(kBoldFaces, std::size(kBoldFaces));
            // Without a bold face, bold text falls back to the regular one, so both entries are
            // null only when no regular face opened.
            if (!gFaces[1]) gFaces[1] = gFaces[0];
        }
    }
    return gFaces[bold ? 1 : 0];
}

// Next code point of UTF-8 text; malformed bytes come out as U+FFFD.
char32_t nextCodePoint(const std::string& s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // The lead byte gives the number of continuation bytes: 0xE2 gives 2 and keeps its low 4 bits
    // (0x3F >> 2 = 0x0F); a stray continuation byte (0x80 to 0xBF) gives U+FFFD.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A broken sequence returns U+FFFD without consuming the offending byte, so that byte is
        // read next as a new lead byte.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

void blendPixel(lqImageBuffer& buf, int x, int y, lqColor c, int coverage) {
    if (x < 0 || y < 0 || x >= buf.width || y >= buf.height) return;
    // Coverage scales the colour's alpha: alpha 200 at coverage 128 gives 100.
    int a = c.a * coverage / 255;
    if (a <= 0) return;
    uint8_t* p = buf.at(x, y);
    // Straight alpha, source over.
    int outA = a + p[3] * (255 - a) / 255;
    if (outA <= 0) return;
    // Each channel is the alpha-weighted sum of source and the destination's remaining share,
    // divided by outA so the result stays unpremultiplied.
    auto mix = [&](int src, int dst) { return (src * a + dst * p[3] * (255 - a) / 255) / outA; };
    p[0] = static_cast<uint8_t>(mix(c.r, p[0]));
    p[1] = static_cast<uint8_t>(mix(c.g, p[1]));
    p[2] = static_cast<uint8_t>(mix(c.b, p[2]));
    p[3] = static_cast<uint8_t>(outA);
}

// Walks the glyphs of one line; the callback gets each rendered glyph at its pen position.
template <class Fn>
int walkGlyphs(const std::string& text, int pixelSize, bool bold, Fn&& onGlyph) {
    FT_Face f = face(bold);
    if (!f || pixelSize <= 0) return 0;
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize));
    int pen = 0;
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = nextCodePoint(text, i);
        // A character FreeType cannot load is skipped without moving the pen.
        if (FT_Load_Char(f, cp, FT_LOAD_RENDER) != 0) continue;
        onGlyph(f->glyph, pen);
        // advance.x is 26.6 fixed point; adding 32 before shifting by 6 rounds to whole pixels,
        // e.g. 650 gives 10.
        pen += static_cast<int>((f->glyph->advance.x + 32) >> 6);
    }
    return pen;
}

}  // namespace

void lqOverlayFillRect(lqImageBuffer& buf, int x, int y, int w, int h, lqColor c) {
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // Clipping once to the buffer keeps the loops to visible pixels; zero or negative w or h draws
    // nothing.
    int x1 = std::min(x + w, buf.width), y1 = std::min(y + h, buf.height);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) blendPixel(buf, xx, yy, c, 255);
}

void lqOverlayFillRoundedRect(lqImageBuffer& buf, int x, int y, int w, int h, int radius, lqColor c) {
    // Radius is held between 0 and half the shorter side: w 40, h 20, radius 15 becomes 10.
    radius = std::max(0, std::min(radius, std::min(w, h) / 2));
    for (int yy = 0; yy < h; ++yy) {
        for (int xx = 0; xx < w; ++xx) {
            // Distance into the nearest corner's circle decides the corner pixels.
            int cx = xx < radius ? radius - xx : (xx >= w - radius ? xx - (w - radius - 1) : 0);
            int cy = yy < radius ? radius - yy : (yy >= h - radius ? yy - (h - radius - 1) : 0);
            if (cx > 0 && cy > 0 && (cx - 0.5) * (cx - 0.5) + (cy - 0.5) * (cy - 0.5) > radius * radius) continue;
            blendPixel(buf, x + xx, y + yy, c, 255);
        }
    }
}

bool lqOverlayFontsAvailable() {
    std::lock_guard<std::mutex> lock(gFontMutex);
    // Also runs the lazy font setup, so the first caller pays for opening the faces.
    return face(false) != nullptr;
}

int lqOverlayTextWidth(const std::string& utf8, int pixelSize, bool bold) {
    std::lock_guard<std::mutex> lock(gFontMutex);
    return walkGlyphs(utf8, pixelSize, bold, [](FT_GlyphSlot, int) {});
}

void lqOverlayDrawText(lqImageBuffer& buf, const std::string& utf8, int x, int baseline, int pixelSize, bool bold,
                       lqColor c) {
    std::lock_guard<std::mutex> lock(gFontMutex);
    walkGlyphs(utf8, pixelSize, bold, [&](FT_GlyphSlot g, int pen) {
        const FT_Bitmap& bm = g->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
        int left = x + pen + g->bitmap_left;
        int top = baseline - g->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const unsigned char* src = bm.buffer + static_cast<long>(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; ++col)
                if (src[col]) blendPixel(buf, left + static_cast<int>(col), top + static_cast<int>(row), c, src[col]);
        }
    });
}

void lqOverlayDrawTextInRect(lqImageBuffer& buf, const std::string& utf8, int x, int y, int w, int h, int pixelSize,
                             bool bold, lqColor c, lqTextAlign align) {
    std::string line = utf8;
    int width = lqOverlayTextWidth(line, pixelSize, bold);
    if (width > w) {
        // Drop whole code points from the end until the text and the ellipsis fit.
        while (!line.empty()) {
            // Steps back over continuation bytes (10xxxxxx) so a whole code point is removed,
            // never part of one.
            size_t cut = line.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
            line.erase(cut);
            width = lqOverlayTextWidth(line + "...", pixelSize, bold);
            if (width <= w) break;
        }
        // If even the ellipsis alone is too wide, the loop ends with an empty line and the result
        // is just the ellipsis, still wider than w.
        line += "...";
    }
    // Uses the final width, so a clipped line is aligned together with its ellipsis; text wider
    // than w starts left of x when centred or right-aligned.
    int left = align == lqTextAlign::Left ? x : align == lqTextAlign::Center ? x + (w - width) / 2 : x + w - width;
    // Cap height is about 0.7 of the pixel size for these faces.
    int baseline = y + (h + pixelSize * 7 / 10) / 2;
    lqOverlayDrawText(buf, line, left, baseline, pixelSize, bold, c);
}

std::vector<std::string> lqOverlayWrapText(const std::string& utf8, int width, int pixelSize, bool bold) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets a trailing newline produce a final empty line; a paragraph with no words also
    // yields one empty line.
    while (start <= utf8.size()) {
        size_t nl = utf8.find('\n', start);
        std::string para = utf8.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            size_t sp = para.find(' ', i);
            std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            i = sp == std::string::npos ? para.size() : sp + 1;
            // Runs of spaces give empty words, which are dropped, so spacing collapses to one
            // space between words.
            if (word.empty()) continue;
            std::string candidate = line.empty() ? word : line + " " + word;
            // A line breaks only once it already holds a word, so a single word wider than width
            // stays whole on its own line.
            if (!line.empty() && lqOverlayTextWidth(candidate, pixelSize, bold) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// Rounds to the nearest pixel: 10.5 points at scale 2 gives 21.
int lqOverlayCanvas::px(float points) const { return static_cast<int>(std::lround(points * scale_)); }

void lqOverlayCanvas::fill(CGRect r, lqColor c) {
    lqOverlayFillRect(buf_, px(r.origin.x), px(r.origin.y), px(r.size.width), px(r.size.height), c);
}

void lqOverlayCanvas::fillRounded(CGRect r, float radius, lqColor c) {
    lqOverlayFillRoundedRect(buf_, px(r.origin.x), px(r.origin.y), px(r.size.width), px(r.size.height), px(radius), c);
}

void lqOverlayCanvas::text(const std::string& t, CGRect r, float size, bool bold, lqColor c, lqTextAlign align) {
    lqOverlayDrawTextInRect(buf_, t, px(r.origin.x), px(r.origin.y), px(r.size.width), px(r.size.height), px(size),
                            bold, c, align);
}

void lqOverlayCanvas::button(CGRect r, const std::string& label, float labelSize, bool bold, lqColor c,
                             float labelInset) {
    fillRounded(r, 6, c);
    // The label is centred in the rect narrowed by labelInset on each side, over a fill with a
    // fixed corner radius of 6 points.
    CGRect inner = CGRectMake(r.origin.x + labelInset, r.origin.y, r.size.width - 2 * labelInset, r.size.height);
    text(label, inner, labelSize, bold, kOverlayText, lqTextAlign::Center);
}

void lqOverlayPaintLayer(UIView& view, const std::function<void(lqOverlayCanvas&)>& paint) {
    float s = view.contentScaleFactor();
    CGRect b = view.bounds();
    // Pixel sizes are rounded; a view whose bounds round to zero pixels gets its layer cleared
    // instead of painted.
    lqImageBuffer buf(static_cast<int>(std::lround(b.size.width * s)),
                      static_cast<int>(std::lround(b.size.height * s)));
    if (buf.empty()) {
        view.clearLayerContents();
        return;
    }
    lqOverlayCanvas canvas(buf, s);
    paint(canvas);
    view.setLayerContents(std::move(buf));
}

CGRect lqOverlayBarButtonFrame(float viewWidth, float buttonWidth) {
    // Right-aligned kOverlayMargin from the view's edge and centred vertically in the bar.
    return CGRectMake(viewWidth - kOverlayMargin - buttonWidth, (kOverlayBarHeight - kOverlayBarButtonHeight) / 2,
                      buttonWidth, kOverlayBarButtonHeight);
}

void lqOverlayPaintScreen(lqOverlayCanvas& canvas, CGSize size, const lqOverlayScreenLook& look,
                          const std::string& title) {
    canvas.fill(CGRectMake(0, 0, size.width, size.height), look.background);
    canvas.fill(CGRectMake(0, 0, size.width, kOverlayBarHeight), look.bar);
    // The title rect leaves room for a bar button and its margins on both sides, so the centred
    // title stays clear of the button.
    float titleInset = kOverlayMargin * 2 + look.barButtonWidth;
    canvas.text(title, CGRectMake(titleInset, 0, size.width - 2 * titleInset, kOverlayBarHeight), look.titleSize, true,
                kOverlayText, lqTextAlign::Center);
}
