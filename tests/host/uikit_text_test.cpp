/*
 * Exercises the host text stack: font lookup by platform name, string measurement with and without
 * a bounding box, wrapping and truncation, drawing into an 8-bit grey bitmap, and the graphics
 * context stack. Drawing tests build a Canvas, which makes its bitmap context the current one for
 * its lifetime, and then check which pixels received ink. Expected sizes are derived from the
 * font's own advances and line height rather than fixed numbers. That way they hold for whichever
 * face file each name resolves to.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIFont.h"
#include "host/uikit/UIGraphics.h"
#include "host/uikit/UIStringDrawing.h"
#include "host/uikit/lqResources.h"
#include "support/temp_dir.h"

namespace {

// Copied into a temporary resource directory under a new name to test loading fonts from
// resources.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An 8-bit grey canvas that is the current context while it lives.
struct Canvas {
    // The context gets pixels.data(), so pixels must be constructed first. It is, because it is
    // declared before context; swapping the two member declarations would hand the context an
    // unbuilt buffer. The width also serves as the row stride.
    Canvas(int w, int h) : pixels(static_cast<size_t>(w) * h), context(pixels.data(), w, h, static_cast<size_t>(w)) {
        UIGraphicsPushContext(&context);
    }
    // Pops whatever context is current. A test that pops the canvas early must push it back before
    // the canvas goes out of scope.
    ~Canvas() { UIGraphicsPopContext(); }
    // Columns and rows holding any ink, as [first, last]; -1 when empty.
    std::pair<int, int> inkColumns(int rowFrom = 0, int rowTo = -1) const {
        // Columns are the outer loop, so first is the leftmost inked column and last the
        // rightmost. A pixel counts as ink when it is brighter than 64, and a negative rowTo means
        // the last row.
        int first = -1, last = -1;
        if (rowTo < 0) rowTo = context.height() - 1;
        for (int x = 0; x < context.width(); ++x)
            for (int y = rowFrom; y <= rowTo; ++y)
                if (context.pixel(x, y) > 64) {
                    if (first < 0) first = x;
                    last = x;
                }
        return {first, last};
    }
    // Rows from and to are both inclusive, and the scan stops at the first inked pixel.
    bool inkInRows(int from, int to) const {
        for (int y = from; y <= to; ++y)
            for (int x = 0; x < context.width(); ++x)
                if (context.pixel(x, y) > 64) return true;
        return false;
    }
    std::vector<uint8_t> pixels;
    lqGrayBitmapContext context;
};

class UIKitTextTest : public ::testing::Test {
protected:
    // Returns null when the name or size is rejected, so callers assert before using the font.
    UIFont* arial(float size = 16) { return UIFont::fontWithName("Arial", size); }
    NSAutoreleasePool pool;
};

TEST_F(UIKitTextTest, PlatformNamesMapToInstalledFaces) {
    // Pairs each platform name with the face file it must resolve to; both Helvetica and Marker
    // Felt share the same DejaVu face.
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"Arial", "liberation/LiberationSans-Regular.ttf"},
        {"Arial-BoldMT", "liberation/LiberationSans-Bold.ttf"},
        {"Courier New", "liberation/LiberationMono-Regular.ttf"},
        {"Helvetica", "dejavu/DejaVuSans.ttf"},
        {"Marker Felt", "dejavu/DejaVuSans.ttf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIFont::faceFileForName(c.name), std::string("/usr/share/fonts/truetype/") + c.file) << c.name;
        UIFont* f = UIFont::fontWithName(c.name, 12);
        ASSERT_NE(f, nullptr) << c.name;
        // The font reports the requested name rather than the file's. Its line height exceeds the
        // point size and covers at least ascender minus descender.
        EXPECT_EQ(f->fontName(), c.name);
        EXPECT_EQ(f->pointSize(), 12.0f);
        EXPECT_GT(f->lineHeight(), 12);
        EXPECT_GE(f->lineHeight(), f->ascender() - f->descender());
    }
    // Unknown names and non-positive sizes both yield null rather than a fallback face.
    EXPECT_EQ(UIFont::fontWithName("No Such Font", 12), nullptr);
    EXPECT_EQ(UIFont::fontWithName("Arial", 0), nullptr);
    EXPECT_EQ(UIFont::fontWithName("Arial", -3), nullptr);
}

TEST_F(UIKitTextTest, OneLineMeasuresItsAdvancesRoundedUp) {
    UIFont* f = arial();
    ASSERT_NE(f, nullptr);
    // The expected width is the per-character advances summed, divided by 64 and rounded up. For
    // example, a sum of 2050 gives (2050 + 63) / 64 = 33. A single line is exactly one line height
    // tall.
    long sum = 0;
    for (char c : std::string("Hello")) sum += f->advance(static_cast<uint32_t>(c));
    CGSize s = lqStringSizeWithFont("Hello", f);
    EXPECT_EQ(s.width, static_cast<float>((sum + 63) / 64));
    EXPECT_EQ(s.height, static_cast<float>(f->lineHeight()));
    // Empty text and a null font both measure as zero.
    EXPECT_EQ(lqStringSizeWithFont("", f), CGSizeZero);
    EXPECT_EQ(lqStringSizeWithFont("x", nullptr), CGSizeZero);
    // Wider text measures wider; a bigger size taller.
    EXPECT_GT(lqStringSizeWithFont("Hello, world", f).width, s.width);
    EXPECT_GT(lqStringSizeWithFont("Hello", arial(32)).height, s.height);
}

TEST_F(UIKitTextTest, TextMeasuredForABoxStaysOnOneLineInIt) {
    // The texts mix digits, punctuation, repeated wide and narrow letters, trailing spaces and
    // multibyte UTF-8.
    const char* texts[] = {"0:07.3",
                           "Roll it tight",
                           "W W W W",
                           "iiiiiiiiii jjj",
                           "Smoke!  ",
                           "The quick brown fox",
                           "\xc3\xa9t\xc3\xa9 na\xc3\xafve"};
    for (const char* name : {"Arial", "Arial-BoldMT", "Courier New", "Helvetica"}) {
        for (float size : {9.0f, 12.5f, 17.0f, 24.0f, 31.3f}) {
            UIFont* f = UIFont::fontWithName(name, size);
            ASSERT_NE(f, nullptr);
            // A box exactly the size of the unboxed measurement must never force a wrap, for any
            // font, size or text. This catches rounding that treats a line filling the width
            // exactly as overflowing it.
            for (const char* t : texts) {
                CGSize one = lqStringSizeWithFont(t, f);
                for (UILineBreakMode mode : {UILineBreakModeWordWrap, UILineBreakModeCharacterWrap}) {
                    CGSize boxed = lqStringSizeWithFont(t, f, one, mode);
                    EXPECT_EQ(boxed.height, one.height) << name << " " << size << " \"" << t << "\"";
                    EXPECT_LE(boxed.width, one.width);
                }
            }
        }
    }
}

TEST_F(UIKitTextTest, WrapsAtSpacesThenBetweenCharacters) {
    UIFont* f = arial();
    // A box two units wider than "roll" fits one word but not "roll roll", so three words make
    // three lines.
    float line = static_cast<float>(f->lineHeight());
    float word = lqStringSizeWithFont("roll", f).width;
    CGSize big = CGSizeMake(word + 2, 1000);
    EXPECT_EQ(lqStringSizeWithFont("roll roll roll", f, big, UILineBreakModeWordWrap).height, 3 * line);
    // Newlines always break; an empty paragraph is a line of its own.
    EXPECT_EQ(lqStringSizeWithFont("a\n\nb", f, CGSizeMake(500, 1000), UILineBreakModeWordWrap).height, 3 * line);
    // A word wider than the box is broken between characters.
    CGSize narrow = CGSizeMake(lqStringSizeWithFont("rol", f).width, 1000);
    // "rollroll" has no space, and a box as wide as "rol" forces breaks inside the word, giving
    // three lines.
    EXPECT_EQ(lqStringSizeWithFont("rollroll", f, narrow, UILineBreakModeWordWrap).height, 3 * line);
    // Character wrap fills lines without looking for spaces.
    CGSize cw = lqStringSizeWithFont("roll ro", f, CGSizeMake(lqStringSizeWithFont("roll ro", f).width - 1, 1000),
                                     UILineBreakModeCharacterWrap);
    EXPECT_EQ(cw.height, 2 * line);
    // Only as many lines as the height holds.
    EXPECT_EQ(
        lqStringSizeWithFont("roll roll roll", f, CGSizeMake(word + 2, 2 * line + 3), UILineBreakModeWordWrap).height,
        2 * line);
}

TEST_F(UIKitTextTest, TruncationKeepsTheLastLineInsideTheBox) {
    UIFont* f = arial();
    // The box is one line high and only as wide as "roll it", far too small for the long sentence,
    // so every mode must cut it.
    float width = lqStringSizeWithFont("roll it", f).width;
    CGSize box = CGSizeMake(width, static_cast<float>(f->lineHeight()));
    for (UILineBreakMode mode : {UILineBreakModeHeadTruncation, UILineBreakModeTailTruncation,
                                 UILineBreakModeMiddleTruncation, UILineBreakModeClip}) {
        CGSize s = lqStringSizeWithFont("roll it tight, then smoke it slowly", f, box, mode);
        EXPECT_EQ(s.height, box.height) << mode;
        EXPECT_LE(s.width, box.width) << mode;
        Canvas canvas(128, 32);
        lqStringDrawInRect("roll it tight, then smoke it slowly", CGRectMake(0, 0, box.width, box.height), f, mode,
                           UITextAlignmentLeft);
        // Ink must appear, and no further right than one column past the box width.
        auto [first, last] = canvas.inkColumns();
        EXPECT_GE(first, 0) << mode;
        EXPECT_LE(last, static_cast<int>(box.width) + 1) << mode;
    }
}

TEST_F(UIKitTextTest, DrawsInsideTheRectangleWithItsAlignment) {
    UIFont* f = arial(20);
    // Drawing returns the measured size of the text, not the size of the rectangle.
    float w = lqStringSizeWithFont("II", f).width;
    int left = -1, right = -1, centre = -1;
    for (UITextAlignment a : {UITextAlignmentLeft, UITextAlignmentCenter, UITextAlignmentRight}) {
        Canvas canvas(100, 40);
        CGSize drawn = lqStringDrawInRect("II", CGRectMake(0, 0, 100, 40), f, UILineBreakModeWordWrap, a);
        EXPECT_EQ(drawn.width, w);
        auto [first, last] = canvas.inkColumns();
        ASSERT_GE(first, 0);
        // Each alignment is checked on its own edge of the 100-wide canvas. Left ink starts within
        // 3 of column 0, centred ink has its midpoint within 2 of column 50, and right ink ends at
        // column 96 or later.
        int mid = (first + last) / 2;
        if (a == UITextAlignmentLeft) left = first;
        if (a == UITextAlignmentCenter) centre = mid;
        if (a == UITextAlignmentRight) right = last;
        // Ink only in the first line's band.
        EXPECT_FALSE(canvas.inkInRows(f->lineHeight() + 1, 39));
    }
    EXPECT_LE(left, 3);
    EXPECT_NEAR(centre, 50, 2);
    EXPECT_GE(right, 96);

    // A second line starts one line height down.
    Canvas canvas(100, 60);
    lqStringDrawInRect("I\nI", CGRectMake(0, 0, 100, 60), f, UILineBreakModeWordWrap, UITextAlignmentLeft);
    EXPECT_TRUE(canvas.inkInRows(f->lineHeight(), 2 * f->lineHeight() - 1));
    // Drawing without a context only measures.
    UIGraphicsPopContext();
    EXPECT_EQ(
        lqStringDrawInRect("I", CGRectMake(0, 0, 100, 60), f, UILineBreakModeWordWrap, UITextAlignmentLeft).height,
        static_cast<float>(f->lineHeight()));
    UIGraphicsPushContext(&canvas.context);
}

TEST_F(UIKitTextTest, FontFilesComeFromTheResources) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The copy is named after the font name. The resource directory is cleared right after both
    // lookups and before any assertion can end the test, so later tests see no resource directory.
    std::filesystem::copy_file(kDejaVuSans, dir.file("Lantern Serif.ttf"));
    lqSetResourceDirectory(dir.path());
    lqTrueTypeFont* f = lqTrueTypeFont::fontWithName("Lantern Serif", 14);
    lqTrueTypeFont* missing = lqTrueTypeFont::fontWithName("Nothing Here", 14);
    lqSetResourceDirectory("");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(missing, nullptr);
    // The system has no such font; the package's is measured like any other.
    EXPECT_EQ(UIFont::fontWithName("Lantern Serif", 14), nullptr);
    // Helvetica maps to the same DejaVu face, so both measurements at 14 points must match
    // exactly.
    EXPECT_EQ(lqStringSizeWithFont("abc", f), lqStringSizeWithFont("abc", UIFont::fontWithName("Helvetica", 14)));
}

TEST(UIKitGraphicsTest, PaintsSourceOverAndClips) {
    // A 4 by 2 bitmap with stride 4, starting all black.
    std::vector<uint8_t> px(4 * 2, 0);
    lqGrayBitmapContext c(px.data(), 4, 2, 4);
    ASSERT_TRUE(c.valid());
    // Full coverage writes 255 and half coverage 128 with the initial fill, and coordinates
    // outside the bitmap are ignored. A 0.5 grey fill at full coverage then writes 128 at index 6,
    // which is row 1, column 2.
    c.paint(0, 0, 255);
    c.paint(1, 0, 128);
    c.paint(-1, 0, 255);
    c.paint(4, 1, 255);
    c.setGrayFillColor(0.5f, 1);
    c.paint(2, 1, 255);
    EXPECT_EQ(px, (std::vector<uint8_t>{255, 128, 0, 0, 0, 0, 128, 0}));
    // A zero width or a null buffer makes the context invalid.
    EXPECT_FALSE(lqGrayBitmapContext(px.data(), 0, 2, 4).valid());
    EXPECT_FALSE(lqGrayBitmapContext(nullptr, 4, 2, 4).valid());
    // The context stack starts empty in this test.
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    UIGraphicsPushContext(&c);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), &c);
    UIGraphicsPopContext();
    UIGraphicsPopContext();  // nothing pushed: nothing happens
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

}  // namespace
