// A named picture inside a texture: where it lies, whether it is stored
// turned a quarter, and how it was trimmed (the untrimmed size and how far the
// trimmed rect's centre sits from the untrimmed centre).
#pragma once

#include <string>

#include "engine/textures/CCTexture2D.h"
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

class CCSpriteFrame : public NSObject {
public:
    // Rect in points; not rotated, no offset, untrimmed size = the rect's size.
    template <class T = CCSpriteFrame>
    static T* frameWithTexture(CCTexture2D* texture, CGRect rect) {
        return lqCreate<T>([&](T* f) { return f->initWithTexture(texture, rect); });
    }
    template <class T = CCSpriteFrame>
    static T* frameWithTexture(CCTexture2D* texture, CGRect rectInPixels, bool rotated, CGPoint offset,
                               CGSize originalSize) {
        return lqCreate<T>(
            [&](T* f) { return f->initWithTexture(texture, rectInPixels, rotated, offset, originalSize); });
    }

    virtual bool initWithTexture(CCTexture2D* texture, CGRect rect);
    // Designated; every length in pixels.
    virtual bool initWithTexture(CCTexture2D* texture, CGRect rectInPixels, bool rotated, CGPoint offset,
                                 CGSize originalSize);

    std::string description() const override;
    // Owned by the caller; same class, texture and geometry.
    virtual CCSpriteFrame* copy() const;
    // A new, uninitialised object of the receiver's class (for copies).
    virtual CCSpriteFrame* newInstance() const { return new CCSpriteFrame(); }

    CGRect rect() const { return rect_; }
    void setRect(CGRect rect);
    CGRect rectInPixels() const { return rectInPixels_; }
    void setRectInPixels(CGRect rectInPixels);
    bool rotated() const { return rotated_; }
    void setRotated(bool rotated) { rotated_ = rotated; }
    CGPoint offsetInPixels() const { return offsetInPixels_; }
    void setOffsetInPixels(CGPoint offset) { offsetInPixels_ = offset; }
    CGSize originalSizeInPixels() const { return originalSizeInPixels_; }
    void setOriginalSizeInPixels(CGSize size) { originalSizeInPixels_ = size; }
    CCTexture2D* texture() const { return texture_; }
    void setTexture(CCTexture2D* texture) { texture_ = texture; }

protected:
    ~CCSpriteFrame() override = default;

    CGRect rect_;
    CGRect rectInPixels_;
    bool rotated_ = false;
    CGPoint offsetInPixels_;
    CGSize originalSizeInPixels_;
    Ref<CCTexture2D> texture_;
};
