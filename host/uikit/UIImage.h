// A decoded image: PNG (libpng) or JPEG (libjpeg), held as RGBA8 straight
// alpha, top row first.
//
// Scale: on a screen of scale 2, loading "name.png" takes "name@2x.png"
// instead when that file exists, and any image from a file named "...@2x"
// has scale 2 (its size in points is half its pixel size). On a screen of
// scale 1 files load as named with scale 1, so an "@2x" file named
// explicitly (as the tablet layouts do) shows at its pixel size.
#pragma once

#include <cstddef>
#include <string>

#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"
#include "host/uikit/lqImageBuffer.h"

class NSData;

class UIImage : public NSObject {
public:
    // From the bundle's resource directory, cached by name. An image stays
    // cached while anyone holds it; of those nobody holds, the least recently
    // looked up go once there are more than the budget, and a memory warning
    // drops them all. A name without extension gets ".png". Autoreleased;
    // null when not found.
    static UIImage* imageNamed(const std::string& name);
    // Autoreleased; null when the file cannot be read or decoded.
    static UIImage* imageWithContentsOfFile(const std::string& path);
    static UIImage* imageWithData(const NSData* data);
    static UIImage* imageWithBuffer(lqImageBuffer buffer, float scale = 1, bool hasAlpha = true);

    virtual bool initWithContentsOfFile(const std::string& path);
    virtual bool initWithData(const NSData* data);
    virtual bool initWithBytes(const uint8_t* bytes, size_t length, float scale = 1);
    virtual bool initWithBuffer(lqImageBuffer buffer, float scale, bool hasAlpha);

    // Points: pixels / scale.
    CGSize size() const;
    float scale() const { return scale_; }
    int pixelsWide() const { return buffer_.width; }
    int pixelsHigh() const { return buffer_.height; }
    // Whether the file carried alpha (an alpha channel or a transparent colour).
    bool hasAlpha() const { return hasAlpha_; }
    const lqImageBuffer& buffer() const { return buffer_; }

    // Drops cached named images that nobody else holds.
    static void purgeNamedImageCache();
    // How many cached named images nobody holds are kept; past it the least
    // recently looked up go. Images in use are kept whatever their number.
    // Twelve: a dozen steps back through full-screen pictures decode nothing,
    // and at 2.5 MB a picture the idle ones stay near 30 MB.
    static constexpr size_t kDefaultNamedImageCacheBudget = 12;
    static void setNamedImageCacheBudget(size_t images);
    static size_t namedImageCacheBudget();
    // Forgets every cached named image (tests; a resource directory change).
    static void clearNamedImageCache();

    std::string description() const override;

protected:
    ~UIImage() override = default;

private:
    lqImageBuffer buffer_;
    float scale_ = 1;
    bool hasAlpha_ = false;
};

// Encoded bytes of the image (autoreleased), or null.
NSData* UIImagePNGRepresentation(const UIImage* image);
// quality 0..1.
NSData* UIImageJPEGRepresentation(const UIImage* image, float quality);
