/*
 * Measures and draws UTF-8 text with a UIFont into the current grey bitmap context. The text is
 * decoded to code points. The layout then splits it into paragraphs at line ends, and each
 * paragraph into lines that fit a width in 1/64 pixel, breaking at spaces or between characters.
 * In the truncation modes the last allowed line is shortened with an ellipsis. Measuring and
 * drawing use the same layout and advances.
 */
#include "host/uikit/UIStringDrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/uikit/UIFont.h"
#include "host/uikit/UIGraphics.h"

namespace {

constexpr uint32_t kEllipsis = 0x2026;
constexpr uint32_t kReplacement = 0xFFFD;

// Malformed or cut-off sequences yield U+FFFD and skip only their lead byte, so the following
// bytes are read afresh; 0xC3 0xA9 decodes to 0xE9.
std::vector<uint32_t> decodeUTF8(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        bool ok = i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (!ok) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

bool isSpace(uint32_t c) { return c == ' ' || c == '\t'; }

struct Line {
    std::vector<uint32_t> cps;
    long width = 0;      // 1/64 pixel
    size_t begin = 0;    // where the line starts in the text
    size_t paraEnd = 0;  // where its paragraph ends
};

struct Layout {
    std::vector<Line> lines;
};

class Measurer {
public:
    explicit Measurer(const UIFont* f) : font_(f) {}
    // Tabs are measured as spaces, and drawing skips both, so a tab shows as a space's width.
    long advance(uint32_t c) const { return font_->advance(c == '\t' ? ' ' : c); }

private:
    const UIFont* font_;
};

// A line holding as much of `text` as fits in `limit` with an ellipsis, for the truncation modes.
Line truncated(const std::vector<uint32_t>& text, long limit, UILineBreakMode mode, const Measurer& m) {
    long ell = m.advance(kEllipsis);
    Line line;
    // Tail mode keeps as much of the start as fits after reserving room for the ellipsis, then
    // drops trailing spaces so the ellipsis follows a word. If even the ellipsis overflows, the
    // line is the ellipsis alone and wider than the limit.
    if (mode == UILineBreakModeTailTruncation) {
        long w = ell;
        size_t n = 0;
        while (n < text.size() && w + m.advance(text[n]) <= limit) w += m.advance(text[n++]);
        while (n > 0 && isSpace(text[n - 1])) w -= m.advance(text[--n]);
        line.cps.assign(text.begin(), text.begin() + static_cast<long>(n));
        line.cps.push_back(kEllipsis);
        line.width = w;
    } else if (mode == UILineBreakModeHeadTruncation) {
        long w = ell;
        size_t n = 0;
        while (n < text.size()) {
            long adv = m.advance(text[text.size() - 1 - n]);
            if (w + adv > limit) break;
            w += adv;
            ++n;
        }
        line.cps.push_back(kEllipsis);
        line.cps.insert(line.cps.end(), text.end() - static_cast<long>(n), text.end());
        line.width = w;
    } else {
        long w = ell;
        size_t head = 0, tail = 0;
        bool takeHead = true;
        // Middle mode takes characters alternately from the front and the back, stopping at the
        // first one that does not fit. The head therefore ends with the same count as the tail or
        // one more.
        for (;;) {
            if (head + tail >= text.size()) break;
            uint32_t c = takeHead ? text[head] : text[text.size() - 1 - tail];
            if (w + m.advance(c) > limit) break;
            w += m.advance(c);
            (takeHead ? head : tail)++;
            takeHead = !takeHead;
        }
        line.cps.assign(text.begin(), text.begin() + static_cast<long>(head));
        line.cps.push_back(kEllipsis);
        line.cps.insert(line.cps.end(), text.end() - static_cast<long>(tail), text.end());
        line.width = w;
    }
    return line;
}

// limit < 0: no wrapping. maxLines 0: no limit.
Layout layout(const std::vector<uint32_t>& text, const Measurer& m, long limit, UILineBreakMode mode, size_t maxLines) {
    Layout out;
    // Character wrap treats spaces as ordinary characters, so it never looks for a word break.
    bool byWords = mode != UILineBreakModeCharacterWrap;
    size_t p0 = 0;
    while (p0 <= text.size()) {
        size_t p1 = p0;
        while (p1 < text.size() && text[p1] != '\n' && text[p1] != '\r') ++p1;
        size_t next = p1;
        if (next < text.size())
            next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;

        size_t i = p0;
        bool first = true;
        // `first` forces one line even for an empty paragraph, such as the one between two
        // newlines.
        while (i < p1 || first) {
            first = false;
            // Reached only while another line is still needed, so a text that fills exactly
            // maxLines lines is left whole.
            if (maxLines && out.lines.size() == maxLines) {
                // The last line that fits ends the text, shortened.
                if (mode >= UILineBreakModeHeadTruncation && mode <= UILineBreakModeMiddleTruncation && limit >= 0) {
                    Line& last = out.lines.back();
                    // Only the rest of this line's own paragraph is shortened; any later
                    // paragraphs are dropped.
                    std::vector<uint32_t> rest(text.begin() + static_cast<long>(last.begin),
                                               text.begin() + static_cast<long>(last.paraEnd));
                    last = truncated(rest, limit, mode, m);
                }
                return out;
            }
            size_t start = i, j = i;
            long w = 0;
            size_t breakEnd = SIZE_MAX, resume = 0;
            long breakWidth = 0;
            Line line;
            line.begin = start;
            line.paraEnd = p1;
            bool broke = false;
            while (j < p1) {
                long adv = m.advance(text[j]);
                bool space = byWords && isSpace(text[j]);
                // Spaces never cause a break, so they hang past the limit. The j > start test puts
                // at least one character on every line, even one that alone is too wide.
                if (limit >= 0 && w + adv > limit && !space && j > start) {
                    // Word wrap ends the line before the latest run of spaces and resumes after
                    // it. For "ab cd", when "d" overflows, the line is "ab" and the next one
                    // starts at "cd".
                    if (byWords && breakEnd != SIZE_MAX) {
                        line.cps.assign(text.begin() + static_cast<long>(start),
                                        text.begin() + static_cast<long>(breakEnd));
                        line.width = breakWidth;
                        i = resume;
                    } else {
                        line.cps.assign(text.begin() + static_cast<long>(start), text.begin() + static_cast<long>(j));
                        line.width = w;
                        i = j;
                    }
                    broke = true;
                    break;
                }
                // A break point is the start of a space run that follows a word, so spaces at the
                // start of a line are never a break.
                if (space && j > start && !isSpace(text[j - 1])) {
                    breakEnd = j;
                    breakWidth = w;
                }
                w += adv;
                ++j;
                if (space) resume = j;
            }
            if (!broke) {
                line.cps.assign(text.begin() + static_cast<long>(start), text.begin() + static_cast<long>(p1));
                line.width = w;
                // Spaces hanging past the box do not push the line out of it.
                size_t e = line.cps.size();
                // Only the width shrinks; the spaces stay in cps and are drawn as empty advances.
                while (limit >= 0 && line.width > limit && e > 0 && isSpace(line.cps[e - 1]))
                    line.width -= m.advance(line.cps[--e]);
                i = p1;
            }
            out.lines.push_back(std::move(line));
        }
        if (p1 >= text.size()) break;
        p0 = next;
        if (p0 == text.size()) {
            // A final newline starts one more (empty) line.
            if (maxLines && out.lines.size() == maxLines) break;
            Line empty;
            empty.begin = empty.paraEnd = p0;
            out.lines.push_back(empty);
            break;
        }
    }
    return out;
}

// Rounds toward negative infinity: -1 gives -1 and 127 gives 1. ceilPixels expects a non-negative
// width and turns 65 into 2.
long floorDiv64(long v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }
long ceilPixels(long v) { return (v + 63) / 64; }

CGSize sizeOf(const Layout& l, const UIFont* font) {
    long w = 0;
    // Width is the widest line in whole pixels and height is the line count times lineHeight;
    // widths of 640 and 650 give 11.
    for (const Line& line : l.lines) w = std::max(w, ceilPixels(line.width));
    return {static_cast<float>(w), static_cast<float>(l.lines.size()) * static_cast<float>(font->lineHeight())};
}

size_t linesIn(float height, const UIFont* font) {
    // A zero, negative or NaN height allows one line; a height of 50 with lineHeight 16 allows 3.
    if (!(height > 0)) return 1;
    auto n = static_cast<size_t>(std::floor(height / static_cast<float>(font->lineHeight())));
    return std::max<size_t>(n, 1);
}

// Never negative, so layout's no-wrap case is not reached from here; width 100.5 gives 6432, and
// width 0 puts one character on each line.
long limitOf(float width) { return width > 0 ? static_cast<long>(std::floor(width * 64.0f)) : 0; }

}  // namespace

CGSize lqStringSizeWithFont(const std::string& text, const UIFont* font) {
    if (!font || text.empty()) return CGSizeZero;
    Measurer m(font);
    std::vector<uint32_t> cps = decodeUTF8(text);
    long w = 0;
    // This single-line measure sums advances and skips line ends, so nothing wraps and the height
    // is always one line.
    for (uint32_t c : cps)
        if (c != '\n' && c != '\r') w += m.advance(c);
    return {static_cast<float>(ceilPixels(w)), static_cast<float>(font->lineHeight())};
}

CGSize lqStringSizeWithFont(const std::string& text, const UIFont* font, CGSize size, UILineBreakMode mode) {
    if (!font || text.empty()) return CGSizeZero;
    Measurer m(font);
    Layout l = layout(decodeUTF8(text), m, limitOf(size.width), mode, linesIn(size.height, font));
    return sizeOf(l, font);
}

CGSize lqStringDrawInRect(const std::string& text, CGRect rect, const UIFont* font, UILineBreakMode mode,
                          UITextAlignment alignment) {
    if (!font || text.empty()) return CGSizeZero;
    Measurer m(font);
    long limit = limitOf(rect.size.width);
    Layout l = layout(decodeUTF8(text), m, limit, mode, linesIn(rect.size.height, font));
    lqGrayBitmapContext* ctx = UIGraphicsGetCurrentContext();
    if (ctx) {
        long originX = std::lround(rect.origin.x * 64.0f);
        long top = std::lround(rect.origin.y);
        for (size_t k = 0; k < l.lines.size(); ++k) {
            const Line& line = l.lines[k];
            long offset = 0;
            // Alignment offsets use the box width, not the text width: a 640-wide line in a limit
            // of 1280 is centred at 320, which is 5 pixels in.
            if (alignment == UITextAlignmentCenter) offset = (limit - line.width) / 2;
            else if (alignment == UITextAlignmentRight) offset = limit - line.width;
            long baseline = top + static_cast<long>(k) * font->lineHeight() + font->ascender();
            long pen = originX + offset;
            for (uint32_t c : line.cps) {
                long adv = m.advance(c);
                // Each glyph starts at the pen rounded to the nearest pixel: pen 96, one and a
                // half pixels, rounds up to 2.
                long x = floorDiv64(pen + 32);
                if (!isSpace(c)) {
                    font->renderGlyph(c, [&](const UIFont::GlyphImage& g) {
                        for (int r = 0; r < g.height; ++r) {
                            const uint8_t* row = g.rows + static_cast<long>(r) * g.pitch;
                            for (int col = 0; col < g.width; ++col)
                                ctx->paint(static_cast<int>(x + g.left + col), static_cast<int>(baseline - g.top + r),
                                           row[col]);
                        }
                    });
                }
                pen += adv;
            }
        }
    }
    // The size is returned even when no context is current, in which case the text is laid out
    // without painting.
    return sizeOf(l, font);
}
