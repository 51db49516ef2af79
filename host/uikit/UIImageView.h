// A view that shows an image scaled to its frame. It takes no touches unless
// told to (touches go to the view beneath), as on the device.
#pragma once

#include "host/uikit/UIImage.h"
#include "host/uikit/UIView.h"

class UIImageView : public UIView {
public:
    // Owned by the caller. initWithImage sizes the frame to the image's size
    // in points at the origin.
    static UIImageView* alloc_initWithImage(UIImage* image);
    static UIImageView* alloc_initWithFrame(CGRect frame);
    bool initWithFrame(CGRect frame) override;
    virtual bool initWithImage(UIImage* image);

    UIImage* image() const { return image_; }
    // Keeps the frame as it is.
    void setImage(UIImage* image) { image_ = image; }

    const lqImageBuffer* compositedContents() const override;

protected:
    ~UIImageView() override = default;

private:
    Ref<UIImage> image_;
};
