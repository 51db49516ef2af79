/*
 * Checks CCTexture2D's text initializers. A one-line texture takes its content size from the
 * measured string and its storage size from the next power of two. An explicit box sets the size
 * and the alignment and wraps words. Unknown fonts, empty unboxed text, and negative or oversized
 * boxes give no texture. The results are A8 textures, so ink is judged with Coverage, which reads
 * the alpha channel after the whole texture is drawn over the test framebuffer.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/platform/CCConfiguration.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTexture2D.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIFont.h"
#include "host/uikit/UIStringDrawing.h"
#include "resource_fixture.h"
#include "texture_fixture.h"

using namespace lqtest;

namespace {

// Forwards to whichever initWithString overload the arguments select; a failed init comes back as
// nullptr, which several tests expect.
template <class... A>
CCTexture2D* textTexture(const std::string& text, A... args) {
    return lqCreate<CCTexture2D>([&](CCTexture2D* t) { return t->initWithString(text, args...); });
}

// Coverage in the alpha channel of an A8 texture drawn over the framebuffer.
struct Coverage {
    // img is the framebuffer after the draw. storageW and storageH are the texture's storage size
    // in texels, including the power-of-two padding.
    lqImageBuffer img;
    int storageW, storageH;
    // The texture is stretched over kGLTestSize pixels, so texel tx of a storage W wide lies at
    // pixel tx * kGLTestSize / W. The integer division rounds down to the pixel where that texel
    // starts.
    uint8_t at(int tx, int ty) const {  // texel coordinates
        return img.at(tx * kGLTestSize / storageW, ty * kGLTestSize / storageH)[3];
    }
    // Only alpha above 64 counts as ink, so faint antialiased fringes are not counted.
    bool anyIn(int x0, int y0, int x1, int y1) const {  // texel box, inclusive
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (at(x, y) > 64) return true;
        return false;
    }
};

Coverage coverageOf(CCTexture2D* t) {
    glColor4f(1, 1, 1, 1);
    // Passes the storage size, not the content size, because the whole storage is what gets
    // stretched over the framebuffer.
    return {drawTextureFull(t->name(), 1, 1), static_cast<int>(t->pixelsWide()), static_cast<int>(t->pixelsHigh())};
}

class TextureTextTest : public GLTest {
protected:
    NSAutoreleasePool pool;
};

TEST_F(TextureTextTest, OneLineTextureIsSizedToItsMeasure) {
    CCTexture2D* t = textTexture("Lantern", std::string("Arial"), 24.0f);
    ASSERT_NE(t, nullptr);
    CGSize measured = lqStringSizeWithFont("Lantern", UIFont::fontWithName("Arial", 24));
    // The content is the exact measure, while the storage rounds each side up with ccNextPOT; a
    // width of 85, for example, would become 128.
    EXPECT_EQ(t->contentSizeInPixels(), measured);
    EXPECT_EQ(t->pixelsWide(), ccNextPOT(static_cast<uint32_t>(measured.width)));
    EXPECT_EQ(t->pixelsHigh(), ccNextPOT(static_cast<uint32_t>(measured.height)));
    EXPECT_EQ(t->pixelFormat(), kCCPixelFormatA8);
    EXPECT_FALSE(t->hasPremultipliedAlpha());
    EXPECT_EQ(t->bitsPerPixelForFormat(), 8u);

    // Coverage inside the content, none in the storage beyond it.
    Coverage c = coverageOf(t);
    int w = static_cast<int>(measured.width), h = static_cast<int>(measured.height);
    EXPECT_TRUE(c.anyIn(0, 0, w - 1, h - 1));
    // Padding column w is skipped to allow for one column of edge ink, and the check runs only
    // when at least two padding columns lie beyond it.
    if (t->pixelsWide() > static_cast<uint32_t>(w) + 2) {
        EXPECT_FALSE(c.anyIn(w + 1, 0, static_cast<int>(t->pixelsWide()) - 1, static_cast<int>(t->pixelsHigh()) - 1));
    }
}

TEST_F(TextureTextTest, UnknownFontsGiveNoTextureAndFontFilesAreFound) {
    EXPECT_EQ(textTexture("x", std::string("No Such Face"), 12.0f), nullptr);
    EXPECT_EQ(textTexture("x", CGSizeMake(32, 16), CCTextAlignmentLeft, std::string("No Such Face"), 12.0f), nullptr);

    TempDir dir;
    // A font file named after the face, placed in a resource directory, is what lets
    // initWithString find Lantern Sans.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir.file("Lantern Sans.ttf"));
    ResourceDir resources(dir.path());
    CCTexture2D* t = textTexture("abc", std::string("Lantern Sans"), 16.0f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->contentSizeInPixels(), lqStringSizeWithFont("abc", UIFont::fontWithName("Helvetica", 16)));
}

TEST_F(TextureTextTest, EmptyTextAndImpossibleBoxes) {
    // Measured as nothing: no bitmap can be made.
    EXPECT_EQ(textTexture("", std::string("Arial"), 12.0f), nullptr);
    // A box of its own: an empty texture.
    CCTexture2D* blank = textTexture("", CGSizeMake(20, 10), CCTextAlignmentLeft, std::string("Arial"), 12.0f);
    ASSERT_NE(blank, nullptr);
    // The 20 x 10 box rounds up to 32 x 16 storage, and the empty string leaves all of it without
    // ink.
    EXPECT_EQ(blank->pixelsWide(), 32u);
    EXPECT_EQ(blank->pixelsHigh(), 16u);
    EXPECT_FALSE(coverageOf(blank).anyIn(0, 0, 31, 15));

    LogCapture log;
    int limit = CCConfiguration::sharedConfiguration()->maxTextureSize();
    // A negative width and a width one over maxTextureSize are both refused; the oversized one
    // logs a message containing "larger than".
    EXPECT_EQ(textTexture("x", CGSizeMake(-5, 10), CCTextAlignmentLeft, std::string("Arial"), 12.0f), nullptr);
    EXPECT_EQ(textTexture("x", CGSizeMake(static_cast<float>(limit) + 1, 10), CCTextAlignmentLeft, std::string("Arial"),
                          12.0f),
              nullptr);
    EXPECT_TRUE(log.contains("larger than"));
}

TEST_F(TextureTextTest, BoxesAlignAndWrap) {
    UIFont* font = UIFont::fontWithName("Arial", 14);
    // One line's height in texels, used to split the texture into rows when looking for ink.
    int line = font->lineHeight();
    // 64 x 64 box, alignment moves the ink.
    int firstLeft = -1, lastRight = -1;
    // The same word is drawn left- and right-aligned in a 64-wide box. Left alignment must put the
    // first inked column within 3 texels of the edge, and right alignment the last one at 60 or
    // beyond.
    for (CCTextAlignment a : {CCTextAlignmentLeft, CCTextAlignmentRight}) {
        CCTexture2D* t = textTexture("Hi", CGSizeMake(64, 64), a, std::string("Arial"), 14.0f);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pixelsWide(), 64u);
        Coverage c = coverageOf(t);
        for (int x = 0; x < 64; ++x) {
            if (c.anyIn(x, 0, x, line - 1)) {
                if (a == CCTextAlignmentLeft && firstLeft < 0) firstLeft = x;
                if (a == CCTextAlignmentRight) lastRight = x;
            }
        }
    }
    EXPECT_LE(firstLeft, 3);
    EXPECT_GE(lastRight, 60);

    // Two words that fit a line each but not one together go on two lines (word wrap is the default).
    float box = std::max(lqStringSizeWithFont("smoke", font).width, lqStringSizeWithFont("slowly", font).width) + 1;
    ASSERT_LT(box, lqStringSizeWithFont("smoke slowly", font).width);
    CCTexture2D* t = textTexture("smoke slowly", CGSizeMake(box, 64), CCTextAlignmentLeft, std::string("Arial"), 14.0f);
    ASSERT_NE(t, nullptr);
    Coverage c = coverageOf(t);
    int right = static_cast<int>(t->pixelsWide()) - 1;
    // There must be ink on the first and second lines, none from two texels below the second line
    // down, and none to the right of the box.
    EXPECT_TRUE(c.anyIn(0, 0, right, line - 1));
    EXPECT_TRUE(c.anyIn(0, line, right, 2 * line - 1));
    EXPECT_FALSE(c.anyIn(0, 2 * line + 2, right, 63));
    EXPECT_FALSE(c.anyIn(static_cast<int>(box) + 1, 0, right, 63));
}

}  // namespace
