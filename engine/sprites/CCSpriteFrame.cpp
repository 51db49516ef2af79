/*
 * Implements frame setup and copying while keeping the point rect and the pixel rect in step: each
 * setter and initialiser stores one form and derives the other through the point/pixel conversion
 * macros.
 */
#include "engine/sprites/CCSpriteFrame.h"

#include "engine/core/ccMacros.h"
#include "host/foundation/NSLog.h"

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, CGRect rect) {
    // The pixel rect also serves as the untrimmed size, and the offset is zero, so a frame made
    // from a points rect counts as untrimmed.
    CGRect rectInPixels = CC_RECT_POINTS_TO_PIXELS(rect);
    return initWithTexture(texture, rectInPixels, false, CGPointZero, rectInPixels.size);
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, CGRect rectInPixels, bool rotated, CGPoint offset,
                                    CGSize originalSize) {
    texture_ = texture;
    rectInPixels_ = rectInPixels;
    rect_ = CC_RECT_PIXELS_TO_POINTS(rectInPixels);
    rotated_ = rotated;
    offsetInPixels_ = offset;
    originalSizeInPixels_ = originalSize;
    return true;
}

std::string CCSpriteFrame::description() const {
    return lqFormat("<%s = %p | TextureName=%u, Rect = (%.2f,%.2f,%.2f,%.2f)> rotated:%d", className().c_str(),
                    static_cast<const void*>(this), texture_ ? texture_->name() : 0u, rect_.origin.x, rect_.origin.y,
                    rect_.size.width, rect_.size.height, rotated_ ? 1 : 0);
}

CCSpriteFrame* CCSpriteFrame::copy() const {
    CCSpriteFrame* f = newInstance();
    // The copy is made through newInstance, so a subclass that overrides it gets copies of its own
    // class; a failed init releases the new object and answers null.
    if (!f->initWithTexture(texture_, rectInPixels_, rotated_, offsetInPixels_, originalSizeInPixels_)) {
        f->release();
        return nullptr;
    }
    return f;
}

void CCSpriteFrame::setRect(CGRect rect) {
    rect_ = rect;
    rectInPixels_ = CC_RECT_POINTS_TO_PIXELS(rect);
}

void CCSpriteFrame::setRectInPixels(CGRect rectInPixels) {
    rectInPixels_ = rectInPixels;
    rect_ = CC_RECT_PIXELS_TO_POINTS(rectInPixels);
}
