/*
 * A view whose drawn contents are its image's pixel buffer when that buffer is not empty, falling
 * back to UIView's own contents.
 */
#include "host/uikit/UIImageView.h"

UIImageView* UIImageView::alloc_initWithImage(UIImage* image) {
    return lqAllocInit<UIImageView>([&](UIImageView* v) { return v->initWithImage(image); });
}

UIImageView* UIImageView::alloc_initWithFrame(CGRect frame) {
    return lqAllocInit<UIImageView>([&](UIImageView* v) { return v->initWithFrame(frame); });
}

bool UIImageView::initWithFrame(CGRect frame) {
    if (!UIView::initWithFrame(frame)) return false;
    // Set here rather than in initWithImage, which calls this, so both creation paths start out
    // ignoring touches; a null image gives a zero-size frame.
    setUserInteractionEnabled(false);
    return true;
}

bool UIImageView::initWithImage(UIImage* image) {
    CGSize size = image ? image->size() : CGSizeZero;
    if (!initWithFrame({{0, 0}, size})) return false;
    image_ = image;
    return true;
}

const lqImageBuffer* UIImageView::compositedContents() const {
    if (image_ && !image_->buffer().empty()) return &image_->buffer();
    return UIView::compositedContents();
}
