/*
 * Builds GL textures from raw pixels, decoded images, text drawn with a font, and PVR data, and
 * records each texture's pixel size, content size, format and whether its colours are
 * premultiplied. The image and text paths lay their pixels into a zeroed power-of-two buffer with
 * the content at the top left, repack it to 16 bits if the format needs that, and pass it to
 * initWithData. initWithData uploads level 0 and sets maxS_/maxT_ to the content's share of the
 * storage. Two file-wide settings, the image pixel format and the PVR premultiplied flag, are read
 * when a texture is made, so they must be set beforehand. Drawing uses maxS_/maxT_, so only the
 * content area is sampled.
 */
#include "engine/textures/CCTexture2D.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/ccMacros.h"
#include "engine/platform/CCConfiguration.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTexturePVR.h"
#include "host/eagl/glext.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSLog.h"
#include "host/uikit/UIFont.h"
#include "host/uikit/UIGraphics.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/UIStringDrawing.h"

namespace {

// initWithImage gives every image this format, whether or not the image has alpha.
CCPixelFormatCode gDefaultAlphaPixelFormat = kCCPixelFormatRGBA8888;
// Copied into each PVR texture when it is made; a later change leaves existing textures as they
// are.
bool gPVRHaveAlphaPremultiplied = false;

// Straight to premultiplied, rounded as the platform's bitmap contexts store it.
inline uint8_t premultiply(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 127) / 255); }

// Whole pixels of a text box's side; what is not a positive number is 0.
uint32_t wholePixels(float v) {
    // NaN and negatives fail this comparison, so both give 0.
    if (!(v > 0)) return 0;
    // Values at or past the uint32 range saturate, because casting them would be undefined.
    if (v >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

// The image's R, G, B, A bytes at the top left of a bitmap `width` pixels a
// row: premultiplied with alpha, else the fourth byte skipped (opaque). Null
// when out of memory.
uint8_t* rgbaBitmap(const lqImageBuffer& src, uint32_t width, size_t count, bool hasAlpha, bool premultiplied) {
    auto imageW = static_cast<uint32_t>(src.width);
    auto imageH = static_cast<uint32_t>(src.height);
    // calloc zeroes the whole power-of-two storage, so the padding right of and below the image
    // stays transparent black.
    auto* bitmap = static_cast<uint8_t*>(std::calloc(count, 4));
    if (!bitmap) return nullptr;
    for (uint32_t y = 0; y < imageH; ++y) {
        const uint8_t* s = src.row(static_cast<int>(y));
        // Rows are spaced by the storage width: a 100-pixel-wide image in 128-pixel storage starts
        // each row 512 bytes after the last.
        uint8_t* d = bitmap + static_cast<size_t>(y) * width * 4;
        for (uint32_t x = 0; x < imageW; ++x, s += 4, d += 4) {
            // Source rows hold 4 bytes per pixel in R, G, B, A order.
            uint8_t a = hasAlpha ? s[3] : 255;
            // Drawn into a bitmap without alpha, the image lands over the cleared black.
            bool scale = hasAlpha;
            // Rounded premultiplication: a component of 200 at alpha 128 gives (25600 + 127) / 255
            // = 100.
            d[0] = scale ? premultiply(s[0], a) : s[0];
            d[1] = scale ? premultiply(s[1], a) : s[1];
            d[2] = scale ? premultiply(s[2], a) : s[2];
            // Unless the bitmap is premultiplied (an opaque image, or RGB565), alpha is forced to
            // 255.
            d[3] = premultiplied ? a : 255;
        }
    }
    return bitmap;
}

// The image's alpha alone, laid out as rgbaBitmap does. Null when out of memory.
uint8_t* alphaBitmap(const lqImageBuffer& src, uint32_t width, size_t count, bool hasAlpha) {
    auto imageW = static_cast<uint32_t>(src.width);
    auto imageH = static_cast<uint32_t>(src.height);
    auto* bitmap = static_cast<uint8_t*>(std::calloc(count, 1));
    if (!bitmap) return nullptr;
    for (uint32_t y = 0; y < imageH; ++y) {
        const uint8_t* s = src.row(static_cast<int>(y));
        uint8_t* d = bitmap + static_cast<size_t>(y) * width;
        // An opaque image gives 255 inside its own area; the padding stays 0.
        for (uint32_t x = 0; x < imageW; ++x) d[x] = hasAlpha ? s[x * 4 + 3] : 255;
    }
    return bitmap;
}

// One pass from the 32-bit bitmap into 16-bit pixels of a 16-bit format. Null
// when out of memory.
uint16_t* packedPixels(const uint8_t* bitmap, size_t count, CCPixelFormatCode pixelFormat) {
    // One 16-bit value per pixel of the storage, padding included.
    auto* packed = static_cast<uint16_t*>(std::malloc(count * 2));
    if (!packed) return nullptr;
    const uint8_t* p = bitmap;
    for (size_t i = 0; i < count; ++i, p += 4) {
        unsigned r = p[0], g = p[1], b = p[2], a = p[3];
        // Each channel keeps only its top bits. RGB565 drops alpha, and white packs to 0xFFFF.
        // RGB5A1 keeps the top bit of alpha, so alpha below 128 becomes fully transparent: (255,
        // 255, 255, 127) packs to 0xFFFE.
        if (pixelFormat == kCCPixelFormatRGB565)
            packed[i] = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        else if (pixelFormat == kCCPixelFormatRGBA4444)
            packed[i] = static_cast<uint16_t>((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a >> 4));
        else packed[i] = static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (a >> 7));
    }
    return packed;
}

}  // namespace

// --- Class-wide settings -------------------------------------------------------

void CCTexture2D::setDefaultAlphaPixelFormat(CCPixelFormatCode format) { gDefaultAlphaPixelFormat = format; }
CCPixelFormatCode CCTexture2D::defaultAlphaPixelFormat() { return gDefaultAlphaPixelFormat; }
void CCTexture2D::PVRImagesHavePremultipliedAlpha(bool premultiplied) { gPVRHaveAlphaPremultiplied = premultiplied; }
bool CCTexture2D::PVRImagesHavePremultipliedAlphaSetting() { return gPVRHaveAlphaPremultiplied; }

// --- Raw data --------------------------------------------------------------------

bool CCTexture2D::initWithData(const void* data, CCPixelFormatCode pixelFormat, uint32_t pixelsWide,
                               uint32_t pixelsHigh, CGSize contentSize) {
    // The internal format equals the external format, and type gives the packing of each pixel in
    // data.
    GLenum format, type;
    switch (pixelFormat) {
        case kCCPixelFormatRGBA8888:
            format = GL_RGBA;
            type = GL_UNSIGNED_BYTE;
            break;
        case kCCPixelFormatRGB565:
            format = GL_RGB;
            type = GL_UNSIGNED_SHORT_5_6_5;
            break;
        case kCCPixelFormatA8:
            format = GL_ALPHA;
            type = GL_UNSIGNED_BYTE;
            break;
        case kCCPixelFormatAI88:
            format = GL_LUMINANCE_ALPHA;
            type = GL_UNSIGNED_BYTE;
            break;
        case kCCPixelFormatRGBA4444:
            format = GL_RGBA;
            type = GL_UNSIGNED_SHORT_4_4_4_4;
            break;
        case kCCPixelFormatRGB5A1:
            format = GL_RGBA;
            type = GL_UNSIGNED_SHORT_5_5_5_1;
            break;
        // Any other code, I8 and the PVRTC codes among them, raises here.
        default: NSException::raise(NSInternalInconsistencyException, "");
    }
    // An unpack alignment of 1 lets rows of any byte width be read without row padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    // The parameters apply to the texture that is bound, so the bind must come first.
    setAntiAliasTexParameters();
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(pixelsWide),
                 static_cast<GLsizei>(pixelsHigh), 0, format, type, data);

    size_ = contentSize;
    width_ = pixelsWide;
    height_ = pixelsHigh;
    format_ = pixelFormat;
    // maxS_ is the share of the storage the content covers: content 100 wide in 128 pixels gives
    // 0.78125. A zero width gives 0 instead of a division by zero.
    maxS_ = pixelsWide ? contentSize.width / static_cast<float>(pixelsWide) : 0;
    maxT_ = pixelsHigh ? contentSize.height / static_cast<float>(pixelsHigh) : 0;
    // Initialisers that produce premultiplied pixels overwrite this after the call.
    hasPremultipliedAlpha_ = false;
    return true;
}

// Pairs with the calloc and malloc buffers the initialisers allocate.
void CCTexture2D::releaseData(void* data) { std::free(data); }

void* CCTexture2D::keepData(void* data, unsigned int length) {
    (void)length;
    return data;
}

CCTexture2D::~CCTexture2D() {
    // A name of 0 means no GL texture was created, so there is nothing to delete.
    if (name_) glDeleteTextures(1, &name_);
}

std::string CCTexture2D::description() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "<%s = %p | Name = %u | Dimensions = %ux%u | Coordinates = (%.2f, %.2f)>",
                  className().c_str(), static_cast<const void*>(this), name_, width_, height_, maxS_, maxT_);
    return buf;
}

CGSize CCTexture2D::contentSize() const {
    // 200 pixels at scale factor 2 give 100 points.
    return {size_.width / __ccContentScaleFactor, size_.height / __ccContentScaleFactor};
}

// --- Image -------------------------------------------------------------------------

bool CCTexture2D::initWithImage(UIImage* image) {
    // A null or empty image fails before any GL work is done.
    if (!image || image->buffer().empty()) return false;
    const lqImageBuffer& src = image->buffer();
    auto imageW = static_cast<uint32_t>(src.width);
    auto imageH = static_cast<uint32_t>(src.height);

    // Power-of-two storage always, whatever the device could take.
    uint32_t width = ccNextPOT(imageW);
    // A 100 x 60 image is stored as 128 x 64.
    uint32_t height = ccNextPOT(imageH);
    // A negative maximum from the configuration becomes 0, and then every size fails.
    auto maxSize = static_cast<uint32_t>(std::max(CCConfiguration::sharedConfiguration()->maxTextureSize(), 0));
    // The check is on the padded size: a 1025-pixel side pads to 2048 and can fail against a 2048
    // limit even though the image is smaller than the limit.
    if (width > maxSize || height > maxSize) return false;

    // Host images are device RGB with 8 bits per component: they always take
    // the default format (only images with neither alpha nor 8-bit components
    // would get RGB565, and masks A8).
    bool hasAlpha = image->hasAlpha();
    CCPixelFormatCode pixelFormat = gDefaultAlphaPixelFormat;

    size_t count = static_cast<size_t>(width) * height;
    bool premultiplied = false;
    uint8_t* bitmap = nullptr;
    switch (pixelFormat) {
        case kCCPixelFormatRGBA8888:
        case kCCPixelFormatRGBA4444:
        case kCCPixelFormatRGB5A1:
        case kCCPixelFormatRGB565:
            // RGB565 has no alpha, so its colours are scaled by alpha but the texture is not
            // marked premultiplied. Opaque images are never marked premultiplied.
            premultiplied = hasAlpha && pixelFormat != kCCPixelFormatRGB565;
            bitmap = rgbaBitmap(src, width, count, hasAlpha, premultiplied);
            if (!bitmap) return false;
            break;
        case kCCPixelFormatA8:
            bitmap = alphaBitmap(src, width, count, hasAlpha);
            if (!bitmap) return false;
            break;
        default: NSException::raise(NSInternalInconsistencyException, "Invalid pixel format");
    }

    void* pixels = bitmap;
    if (pixelFormat == kCCPixelFormatRGB565 || pixelFormat == kCCPixelFormatRGBA4444 ||
        pixelFormat == kCCPixelFormatRGB5A1) {
        uint16_t* packed = packedPixels(bitmap, count, pixelFormat);
        // The 32-bit bitmap is freed whether or not packing succeeded.
        std::free(bitmap);
        if (!packed) return false;
        pixels = packed;
    }

    // The content size is the image's pixel size and the storage is the padded size, so
    // maxS_/maxT_ cover only the image.
    initWithData(pixels, pixelFormat, width, height,
                 CGSizeMake(static_cast<float>(imageW), static_cast<float>(imageH)));
    // initWithData clears this flag, so the real value has to be written after it.
    hasPremultipliedAlpha_ = premultiplied;
    // glTexImage2D copies the pixels before it returns, so the buffer can be freed at once.
    releaseData(pixels);
    return true;
}

// --- Text ----------------------------------------------------------------------------

bool CCTexture2D::initWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                                 CCLineBreakMode lineBreakMode, UIFont* font) {
    // A 100.5 x 30 box gives 100 and 30 whole pixels, stored as 128 x 32.
    uint32_t width = ccNextPOT(wholePixels(dimensions.width));
    uint32_t height = ccNextPOT(wholePixels(dimensions.height));
    // A box GL could not hold would make a texture without an image.
    auto maxSize = static_cast<uint32_t>(std::max(CCConfiguration::sharedConfiguration()->maxTextureSize(), 0));
    if (width > maxSize || height > maxSize) {
        NSLog("CCTexture2D: text box %.0f x %.0f is larger than the %u pixels a texture may have", dimensions.width,
              dimensions.height, maxSize);
        return false;
    }
    size_t bytes = static_cast<size_t>(width) * height;
    // The cleared buffer is zero coverage; only drawn glyphs become non-zero.
    auto* data = static_cast<uint8_t*>(bytes ? std::calloc(bytes, 1) : nullptr);
    // One byte per pixel, with a row stride equal to the storage width.
    lqGrayBitmapContext context(data, static_cast<int>(width), static_cast<int>(height), width);
    if (!context.valid()) {
        std::free(data);
        return false;
    }
    // Filling white at full alpha writes full coverage wherever glyphs land.
    context.setGrayFillColor(1.0f, 1.0f);
    UIGraphicsPushContext(&context);
    // With a null font the bitmap stays blank, but the texture is still made.
    if (font) {
        lqStringDrawInRect(string, CGRectMake(0, 0, dimensions.width, dimensions.height), font,
                           static_cast<UILineBreakMode>(lineBreakMode), static_cast<UITextAlignment>(alignment));
    }
    UIGraphicsPopContext();

    // The content size is the requested box, not its whole pixels, so a 100.5-wide box gives maxS_
    // = 100.5 / 128.
    initWithData(data, kCCPixelFormatA8, width, height, dimensions);
    releaseData(data);
    return true;
}

namespace {

// The system font of the name, else the font file of that name among the resources.
UIFont* findFont(const std::string& name, float size) {
    // A system font takes precedence over a resource font of the same name.
    UIFont* font = UIFont::fontWithName(name, size);
    if (!font) font = lqTrueTypeFont::fontWithName(name, size);
    return font;
}

}  // namespace

bool CCTexture2D::initWithString(const std::string& string, const std::string& fontName, float fontSize) {
    UIFont* font = findFont(fontName, fontSize);
    // An unknown font fails before anything is measured.
    if (!font) return false;
    CGSize dim = lqStringSizeWithFont(string, font);
    // The measured size of the string becomes the box.
    return initWithString(string, dim, CCTextAlignmentCenter, CCLineBreakModeWordWrap, font);
}

bool CCTexture2D::initWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                                 const std::string& fontName, float fontSize) {
    return initWithString(string, dimensions, alignment, CCLineBreakModeWordWrap, fontName, fontSize);
}

bool CCTexture2D::initWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                                 CCLineBreakMode lineBreakMode, const std::string& fontName, float fontSize) {
    UIFont* font = findFont(fontName, fontSize);
    if (!font) return false;
    return initWithString(string, dimensions, alignment, lineBreakMode, font);
}

// --- PVR -------------------------------------------------------------------------------

bool CCTexture2D::initWithPVRTCData(const void* data, int level, int bpp, bool hasAlpha, int length,
                                    CCPixelFormatCode pixelFormat) {
    // Without PVRTC support this fails before any GL texture is created.
    if (!CCConfiguration::sharedConfiguration()->supportsPVRTC()) return false;
    if (length <= 0 || level < 0) return false;
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    setAntiAliasTexParameters();
    GLenum format = bpp == 4 ? (hasAlpha ? GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG)
                             : (hasAlpha ? GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG);
    // A 512-square level at 4 bpp gives 512 * 512 * 4 / 8 = 131072 bytes. The product is taken in
    // 64 bits so that large lengths do not overflow int.
    GLsizei size = static_cast<GLsizei>(static_cast<int64_t>(length) * length * bpp / 8);
    // Small levels still take at least 32 bytes: a 4-square level at 2 bpp computes 4, and 32 is
    // used.
    if (size < 32) size = 32;
    glCompressedTexImage2D(GL_TEXTURE_2D, level, format, length, length, 0, size, data);
    size_ = CGSizeMake(static_cast<float>(length), static_cast<float>(length));
    width_ = height_ = static_cast<uint32_t>(length);
    // A PVRTC level is square and completely filled, so the whole storage is content.
    maxS_ = maxT_ = 1.0f;
    hasPremultipliedAlpha_ = gPVRHaveAlphaPremultiplied;
    format_ = pixelFormat;
    return true;
}

bool CCTexture2D::initWithPVRFile(const std::string& file) {
    CCTexturePVR* pvr = lqAllocInit<CCTexturePVR>([&](CCTexturePVR* p) { return p->initWithContentsOfFile(file); });
    if (!pvr) return false;
    // Keeps the GL texture alive when the PVR object is released. This texture takes the name and
    // deletes it in its destructor.
    pvr->setRetainName(true);
    name_ = pvr->name();
    width_ = pvr->width();
    height_ = pvr->height();
    size_ = CGSizeMake(static_cast<float>(width_), static_cast<float>(height_));
    maxS_ = maxT_ = 1.0f;
    hasPremultipliedAlpha_ = gPVRHaveAlphaPremultiplied;
    format_ = pvr->format();
    pvr->release();
    // This call binds name_, so it has to come after the name is taken.
    setAntiAliasTexParameters();
    return true;
}

// --- Parameters and drawing ---------------------------------------------------------------

uint32_t CCTexture2D::bitsPerPixelForFormat() const {
    switch (format_) {
        case kCCPixelFormatRGBA8888: return 32;
        case kCCPixelFormatRGB565:
        case kCCPixelFormatAI88:
        case kCCPixelFormatRGBA4444:
        case kCCPixelFormatRGB5A1: return 16;
        case kCCPixelFormatA8:
        case kCCPixelFormatI8: return 8;
        case kCCPixelFormatPVRTC4: return 4;
        case kCCPixelFormatPVRTC2: return 2;
        // Unknown codes give 0xFFFFFFFF.
        default: return static_cast<uint32_t>(-1);
    }
}

void CCTexture2D::generateMipmap() {
    glBindTexture(GL_TEXTURE_2D, name_);
    // When the extension function is absent, the call only binds the texture.
    if (glGenerateMipmapOES) glGenerateMipmapOES(GL_TEXTURE_2D);
}

void CCTexture2D::setTexParameters(const _ccTexParams* params) {
    // glTexParameteri acts on the bound texture, so binding comes first; the texture is left bound
    // afterwards.
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(params->minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(params->magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(params->wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(params->wrapT));
}

void CCTexture2D::setAliasTexParameters() {
    _ccTexParams p{GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    setTexParameters(&p);
}

void CCTexture2D::setAntiAliasTexParameters() {
    _ccTexParams p{GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    setTexParameters(&p);
}

void CCTexture2D::drawAtPoint(CGPoint point) {
    // The stored image starts at t = 0 with its top row, so the bottom vertices take maxT_ and the
    // picture is drawn upright.
    GLfloat coordinates[] = {0, maxT_, maxS_, maxT_, 0, 0, maxS_, 0};
    // The content width in pixels: 128 * 0.78125 = 100.
    GLfloat w = static_cast<GLfloat>(width_) * maxS_;
    GLfloat h = static_cast<GLfloat>(height_) * maxT_;
    GLfloat vertices[] = {point.x, point.y,     0, w + point.x, point.y,     0,
                          point.x, h + point.y, 0, w + point.x, h + point.y, 0};
    glBindTexture(GL_TEXTURE_2D, name_);
    // Three components per vertex here; drawInRect passes two.
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CCTexture2D::drawInRect(CGRect rect) {
    GLfloat coordinates[] = {0, maxT_, maxS_, maxT_, 0, 0, maxS_, 0};
    GLfloat vertices[] = {rect.origin.x,
                          rect.origin.y,
                          rect.origin.x + rect.size.width,
                          rect.origin.y,
                          rect.origin.x,
                          rect.origin.y + rect.size.height,
                          rect.origin.x + rect.size.width,
                          rect.origin.y + rect.size.height};
    glBindTexture(GL_TEXTURE_2D, name_);
    // The content is stretched to fill the rectangle, whatever its own size.
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
