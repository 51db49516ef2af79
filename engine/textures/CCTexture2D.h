// The engine's GL texture: one texture object holding its image in the top-left
// corner of power-of-two storage, with its pixel format and whether its colours
// are premultiplied by alpha. Made from raw pixels, a decoded image, a string
// drawn with a font, or a PVR file.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <string>

#include "engine/core/ccTypes.h"
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

class UIImage;
class UIFont;

// Pixel-format codes shared by every texture user.
using CCPixelFormatCode = int32_t;
inline constexpr CCPixelFormatCode kCCPixelFormatRGBA8888 = 1;
inline constexpr CCPixelFormatCode kCCPixelFormatRGB565 = 2;
inline constexpr CCPixelFormatCode kCCPixelFormatA8 = 3;
inline constexpr CCPixelFormatCode kCCPixelFormatI8 = 4;
inline constexpr CCPixelFormatCode kCCPixelFormatAI88 = 5;
inline constexpr CCPixelFormatCode kCCPixelFormatRGBA4444 = 6;
inline constexpr CCPixelFormatCode kCCPixelFormatRGB5A1 = 7;
inline constexpr CCPixelFormatCode kCCPixelFormatPVRTC4 = 8;
inline constexpr CCPixelFormatCode kCCPixelFormatPVRTC2 = 9;

// Horizontal alignment and line breaking of text textures; passed unchanged
// to the string drawing.
enum CCTextAlignment : int32_t {
    CCTextAlignmentLeft = 0,
    CCTextAlignmentCenter = 1,
    CCTextAlignmentRight = 2,
};
enum CCLineBreakMode : int32_t {
    CCLineBreakModeWordWrap = 0,
    CCLineBreakModeCharacterWrap = 1,
    CCLineBreakModeClip = 2,
    CCLineBreakModeHeadTruncation = 3,
    CCLineBreakModeTailTruncation = 4,
    CCLineBreakModeMiddleTruncation = 5,
};

class CCTexture2D : public NSObject {
public:
    // Bits per pixel of the texture's format; 0xFFFFFFFF for an unknown code.
    uint32_t bitsPerPixelForFormat() const;

    void generateMipmap();
    void setTexParameters(const _ccTexParams* params);
    void setAliasTexParameters();
    // LINEAR, LINEAR, CLAMP_TO_EDGE, CLAMP_TO_EDGE: what every new texture gets.
    void setAntiAliasTexParameters();

    // Draw with the caller's client arrays and texturing enabled.
    void drawAtPoint(CGPoint point);
    void drawInRect(CGRect rect);

    // One square PVRTC level; needs PVRTC support.
    virtual bool initWithPVRTCData(const void* data, int level, int bpp, bool hasAlpha, int length,
                                   CCPixelFormatCode format);
    virtual bool initWithPVRFile(const std::string& file);
    // Text as coverage in an A8 texture of power-of-two storage.
    virtual bool initWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                                CCLineBreakMode lineBreakMode, UIFont* font);
    // Sized to the measured single line, centred, word wrap.
    virtual bool initWithString(const std::string& string, const std::string& fontName, float fontSize);
    virtual bool initWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                                const std::string& fontName, float fontSize);
    virtual bool initWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                                CCLineBreakMode lineBreakMode, const std::string& fontName, float fontSize);
    virtual bool initWithImage(UIImage* image);
    // Designated: uploads level 0; only codes 1, 2, 3, 5, 6 and 7 are accepted
    // (others raise NSInternalInconsistencyException).
    virtual bool initWithData(const void* data, CCPixelFormatCode pixelFormat, uint32_t pixelsWide, uint32_t pixelsHigh,
                              CGSize contentSize);

    // Frees a pixel buffer an initialiser allocated (malloc).
    void releaseData(void* data);
    // Returns the buffer unchanged; nothing is kept.
    void* keepData(void* data, unsigned int length);

    std::string description() const override;

    // Points: the content size in pixels over the content scale factor.
    CGSize contentSize() const;
    CGSize contentSizeInPixels() const { return size_; }
    CCPixelFormatCode pixelFormat() const { return format_; }
    uint32_t pixelsWide() const { return width_; }
    uint32_t pixelsHigh() const { return height_; }
    GLuint name() const { return name_; }
    GLfloat maxS() const { return maxS_; }
    void setMaxS(GLfloat s) { maxS_ = s; }
    GLfloat maxT() const { return maxT_; }
    void setMaxT(GLfloat t) { maxT_ = t; }
    bool hasPremultipliedAlpha() const { return hasPremultipliedAlpha_; }

    // Class-wide: the format for images with alpha (RGBA8888 at start).
    static void setDefaultAlphaPixelFormat(CCPixelFormatCode format);
    static CCPixelFormatCode defaultAlphaPixelFormat();
    // Class-wide: whether PVR data is taken as premultiplied (NO at start).
    static void PVRImagesHavePremultipliedAlpha(bool premultiplied);
    static bool PVRImagesHavePremultipliedAlphaSetting();

protected:
    ~CCTexture2D() override;

private:
    GLuint name_ = 0;
    CGSize size_;
    uint32_t width_ = 0, height_ = 0;
    CCPixelFormatCode format_ = 0;
    GLfloat maxS_ = 0, maxT_ = 0;
    bool hasPremultipliedAlpha_ = false;
};
