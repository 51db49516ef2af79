/*
 * Tests how `CCTexture2D` is built from images, raw data and PVR files: power-of-two storage with
 * the content in its top-left corner, the device size limit, pixel formats and premultiplied
 * alpha, formats that raise, and GL texture lifetime. Most checks draw the texture over the 64 x
 * 64 framebuffer with the texture fixture's helpers and compare pixel strings. `DefaultFormat`
 * changes the class-wide default alpha format only for a scope, so a failing case still restores
 * it for later tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/CCConfiguration.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTexturePVR.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSException.h"
#include "host/uikit/UIImage.h"
#include "resource_fixture.h"
#include "texture_fixture.h"

using namespace lqtest;

namespace {

// An image of w x h filled with one straight-alpha colour.
UIImage* solidImage(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool hasAlpha) {
    // Builds the image at scale 1; `hasAlpha` sets whether the image carries alpha.
    lqImageBuffer buf(w, h);
    buf.fill(r, g, b, a);
    return UIImage::imageWithBuffer(std::move(buf), 1, hasAlpha);
}

CCTexture2D* textureFromImage(UIImage* image) {
    // Creates a texture through `initWithImage`; a failed init answers null, for example when the
    // image is null.
    return lqCreate<CCTexture2D>([&](CCTexture2D* t) { return t->initWithImage(image); });
}

// Restores the class-wide default format after a test changes it.
struct DefaultFormat {
    // Saves the current default before setting the new one; the destructor puts it back, even when
    // an `ASSERT` leaves the loop early.
    explicit DefaultFormat(CCPixelFormatCode f) : saved(CCTexture2D::defaultAlphaPixelFormat()) {
        CCTexture2D::setDefaultAlphaPixelFormat(f);
    }
    ~DefaultFormat() { CCTexture2D::setDefaultAlphaPixelFormat(saved); }
    CCPixelFormatCode saved;
};

class TextureImageTest : public GLTest {
protected:
    NSAutoreleasePool pool;
};

TEST_F(TextureImageTest, ContentSitsInTheTopLeftOfPowerOfTwoStorage) {
    CCTexture2D* t = textureFromImage(solidImage(100, 60, 255, 0, 0, 255, false));
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->name(), 0u);
    // Storage rounds each side up to a power of two: 100 becomes 128 and 60 becomes 64. The
    // texture coordinates follow: maxS = 100 / 128 = 0.78125 and maxT = 60 / 64 = 0.9375.
    EXPECT_EQ(t->pixelsWide(), 128u);
    EXPECT_EQ(t->pixelsHigh(), 64u);
    EXPECT_EQ(t->contentSizeInPixels(), CGSizeMake(100, 60));
    EXPECT_FLOAT_EQ(t->maxS(), 0.78125f);
    EXPECT_FLOAT_EQ(t->maxT(), 0.9375f);
    {
        // Content size in points is pixels divided by the scale: 100 x 60 becomes 50 x 30.
        ContentScale scale(2);
        EXPECT_EQ(t->contentSize(), CGSizeMake(50, 30));
    }
    // The coordinates are printed to two decimals.
    EXPECT_EQ(t->description(),
              lqFormat("<CCTexture2D = %p | Name = %u | Dimensions = 128x64 | Coordinates = (0.78, 0.94)>",
                       static_cast<void*>(t), t->name()));

    // The whole storage: the image in the top-left corner, cleared elsewhere.
    lqImageBuffer img = drawTextureFull(t->name(), 1, 1);
    // Drawing the whole 128 x 64 storage over 64 x 64 pixels maps each pixel to 2 texels across
    // and 1 down. Pixel x 60 is texel 120, past the 100 of the image, and row 62 is past its 60
    // rows, so both read as cleared.
    EXPECT_EQ(rgbaAt(img, 2, 2), "255,0,0,255");
    EXPECT_EQ(rgbaAt(img, 48, 28), "255,0,0,255");  // texel (96, 56)
    EXPECT_EQ(rgbaAt(img, 60, 2), "0,0,0,0");       // right of the image
    EXPECT_EQ(rgbaAt(img, 2, 62), "0,0,0,0");       // below it
}

TEST_F(TextureImageTest, ImagesOverTheDeviceLimitAreRefused) {
    int limit = CCConfiguration::sharedConfiguration()->maxTextureSize();
    ASSERT_GT(limit, 0);
    // The limit applies to each side: one past it is refused whether wide or tall, and exactly the
    // limit is accepted.
    EXPECT_EQ(textureFromImage(solidImage(limit + 1, 1, 0, 0, 0, 255, false)), nullptr);
    EXPECT_EQ(textureFromImage(solidImage(1, limit + 1, 0, 0, 0, 255, false)), nullptr);
    EXPECT_NE(textureFromImage(solidImage(limit, 1, 0, 0, 0, 255, false)), nullptr);
    EXPECT_EQ(textureFromImage(nullptr), nullptr);
}

TEST_F(TextureImageTest, FormatsAndPremultipliedAlpha) {
    // A half-transparent orange (200, 100, 50, 128) and an opaque one.
    struct Case {
        const char* what;
        CCPixelFormatCode defaultFormat;
        bool hasAlpha;
        CCPixelFormatCode format;
        bool premultiplied;
        uint32_t bits;
        const char* texel;  // as drawn, replacing the framebuffer
    } cases[] = {
        {"opaque RGBA8888", kCCPixelFormatRGBA8888, false, kCCPixelFormatRGBA8888, false, 32, "200,100,50,255"},
        {"alpha RGBA8888", kCCPixelFormatRGBA8888, true, kCCPixelFormatRGBA8888, true, 32, "100,50,25,128"},
        // Premultiplied first, then 4 bits a channel: 100>>4=6, 50>>4=3, 25>>4=1, 128>>4=8.
        {"alpha RGBA4444", kCCPixelFormatRGBA4444, true, kCCPixelFormatRGBA4444, true, 16, "102,51,17,136"},
        {"opaque RGBA4444", kCCPixelFormatRGBA4444, false, kCCPixelFormatRGBA4444, false, 16, "204,102,51,255"},
        // 100>>3=12 -> 99, 50>>3=6 -> 49, 25>>3=3 -> 24, alpha 128>>7=1.
        {"alpha RGB5A1", kCCPixelFormatRGB5A1, true, kCCPixelFormatRGB5A1, true, 16, "99,49,24,255"},
        // Over black without alpha: 100>>3, 50>>2, 25>>3.
        {"alpha RGB565", kCCPixelFormatRGB565, true, kCCPixelFormatRGB565, false, 16, "99,48,24,255"},
        {"alpha A8", kCCPixelFormatA8, true, kCCPixelFormatA8, false, 8, "255,255,255,128"},
        {"opaque A8", kCCPixelFormatA8, false, kCCPixelFormatA8, false, 8, "255,255,255,255"},
    };
    // The scoped default is set for each case only; the texel is read at the framebuffer's centre,
    // inside the 4 x 4 image.
    for (const Case& c : cases) {
        DefaultFormat format(c.defaultFormat);
        CCTexture2D* t = textureFromImage(solidImage(4, 4, 200, 100, 50, c.hasAlpha ? 128 : 255, c.hasAlpha));
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(t->pixelFormat(), c.format) << c.what;
        EXPECT_EQ(t->hasPremultipliedAlpha(), c.premultiplied) << c.what;
        EXPECT_EQ(t->bitsPerPixelForFormat(), c.bits) << c.what;
        // `drawTextureFull` keeps the current colour, so white is set to leave the texels
        // unmodulated.
        glColor4f(1, 1, 1, 1);
        lqImageBuffer img = drawTextureFull(t->name(), t->maxS(), t->maxT());
        EXPECT_EQ(rgbaAt(img, 32, 32), c.texel) << c.what;
    }
}

TEST_F(TextureImageTest, DefaultFormatsWithoutAnImageConversionRaise) {
    // These formats, set as the default, cannot be produced from an image, so creating a texture
    // from one raises.
    for (CCPixelFormatCode f : {kCCPixelFormatAI88, kCCPixelFormatI8, kCCPixelFormatPVRTC4}) {
        DefaultFormat format(f);
        try {
            textureFromImage(solidImage(4, 4, 1, 2, 3, 255, false));
            ADD_FAILURE() << "format " << f << " did not raise";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), NSInternalInconsistencyException);
            EXPECT_EQ(e.reason(), "Invalid pixel format");
        }
    }
}

TEST_F(TextureImageTest, RawDataTakesOnlyTheUploadableFormats) {
    // A 2 x 2 A8 image: the second byte is texel (1, 0) on the top row, and the third is texel (0,
    // 1).
    const uint8_t alpha[4] = {0, 85, 170, 255};
    CCTexture2D* t = lqCreate<CCTexture2D>(
        [&](CCTexture2D* x) { return x->initWithData(alpha, kCCPixelFormatA8, 2, 2, CGSizeMake(2, 2)); });
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelFormat(), kCCPixelFormatA8);
    EXPECT_FALSE(t->hasPremultipliedAlpha());
    GLint param = 0;
    glBindTexture(GL_TEXTURE_2D, t->name());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &param);
    // Textures from raw data start with linear minification.
    EXPECT_EQ(param, GL_LINEAR);
    glColor4f(1, 1, 1, 1);
    lqImageBuffer img = drawTextureFull(t->name(), 1, 1);
    EXPECT_EQ(texelAt(img, 2, 2, 1, 0), "255,255,255,85");
    EXPECT_EQ(texelAt(img, 2, 2, 0, 1), "255,255,255,170");

    // Switches to nearest filtering and clamp-to-edge wrapping; the queries read the texture still
    // bound from the draw.
    t->setAliasTexParameters();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &param);
    EXPECT_EQ(param, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &param);
    EXPECT_EQ(param, GL_CLAMP_TO_EDGE);

    // Each of these codes raises when passed as the format for raw data.
    for (CCPixelFormatCode f : {kCCPixelFormatI8, kCCPixelFormatPVRTC2, 0, 10}) {
        try {
            lqCreate<CCTexture2D>([&](CCTexture2D* x) { return x->initWithData(alpha, f, 2, 2, CGSizeMake(2, 2)); });
            ADD_FAILURE() << "format " << f << " did not raise";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), NSInternalInconsistencyException);
            EXPECT_EQ(e.reason(), "");
        }
    }
}

TEST_F(TextureImageTest, TheGLTextureGoesWithTheTexture) {
    // Created owned by the test, so the explicit release shows the GL name being deleted straight
    // away.
    CCTexture2D* t = lqAllocInit<CCTexture2D>(
        [](CCTexture2D* x) { return x->initWithImage(solidImage(2, 2, 1, 1, 1, 255, false)); });
    ASSERT_NE(t, nullptr);
    GLuint name = t->name();
    EXPECT_TRUE(glIsTexture(name));
    t->release();
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureImageTest, PVRFilesHandTheirTextureOver) {
    TempDir dir;
    PVRFields fields;
    fields.width = 2;
    fields.height = 2;
    fields.pixelType = 16;  // RGBA4444
    Bytes body = {0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0};
    std::string path = dir.write("p.pvr", pvrBytes(fields, body));
    // The premultiplied flag is a class-wide setting that is read when the file is loaded; each
    // texture reports the value set before it was made.
    for (bool premultiplied : {false, true}) {
        CCTexture2D::PVRImagesHavePremultipliedAlpha(premultiplied);
        CCTexture2D* t = lqAllocInit<CCTexture2D>([&](CCTexture2D* x) { return x->initWithPVRFile(path); });
        ASSERT_NE(t, nullptr);
        GLuint name = t->name();
        EXPECT_NE(name, 0u);
        EXPECT_TRUE(glIsTexture(name));
        EXPECT_EQ(t->pixelsWide(), 2u);
        EXPECT_EQ(t->contentSizeInPixels(), CGSizeMake(2, 2));
        EXPECT_EQ(t->maxS(), 1.0f);
        EXPECT_EQ(t->pixelFormat(), kCCPixelFormatRGBA4444);
        EXPECT_EQ(t->hasPremultipliedAlpha(), premultiplied);
        lqImageBuffer img = drawTextureFull(name, 1, 1);
        EXPECT_EQ(texelAt(img, 2, 2, 0, 0), "255,0,0,255");
        t->release();
        EXPECT_FALSE(glIsTexture(name));
    }
    // Reset, so later tests see PVR images as not premultiplied.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
    // A file that does not exist gives no texture.
    EXPECT_EQ(lqCreate<CCTexture2D>([&](CCTexture2D* x) { return x->initWithPVRFile(dir.file("none.pvr")); }), nullptr);
    // Without PVRTC support a raw PVRTC level is refused.
    if (!CCConfiguration::sharedConfiguration()->supportsPVRTC()) {
        Bytes level(32);
        EXPECT_EQ(lqCreate<CCTexture2D>([&](CCTexture2D* x) {
                      return x->initWithPVRTCData(level.data(), 0, 2, true, 4, kCCPixelFormatPVRTC2);
                  }),
                  nullptr);
    }
}

TEST_F(TextureImageTest, DrawAtPointAndInRect) {
    // Nearest filtering below keeps the edges of this 3 x 2 green image sharp, so the single-pixel
    // checks hold.
    lqImageBuffer buf(3, 2);
    buf.fill(0, 200, 0, 255);
    CCTexture2D* t = textureFromImage(UIImage::imageWithBuffer(buf, 1, false));
    ASSERT_NE(t, nullptr);
    t->setAliasTexParameters();

    resetGLState();
    pushPixelProjection();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor4f(1, 1, 1, 1);
    clearFramebuffer();
    // At (10, 20) the image covers GL x 10..12 and y 20..21; the rect covers x 40..51 and y
    // 40..47. Readback rows are 63 minus the GL y.
    t->drawAtPoint(CGPointMake(10, 20));       // 3 x 2 at (10, 20)
    t->drawInRect(CGRectMake(40, 40, 12, 8));  // stretched
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    popPixelProjection();

    lqImageBuffer img = readFramebuffer();  // top row first: GL y = 63 - row
    EXPECT_EQ(rgbaAt(img, 10, 63 - 20), "0,200,0,255");
    EXPECT_EQ(rgbaAt(img, 12, 63 - 21), "0,200,0,255");
    EXPECT_EQ(rgbaAt(img, 13, 63 - 20), "0,0,0,0");
    EXPECT_EQ(rgbaAt(img, 10, 63 - 22), "0,0,0,0");
    EXPECT_EQ(rgbaAt(img, 40, 63 - 40), "0,200,0,255");
    EXPECT_EQ(rgbaAt(img, 51, 63 - 47), "0,200,0,255");
    EXPECT_EQ(rgbaAt(img, 52, 63 - 47), "0,0,0,0");
}

}  // namespace
