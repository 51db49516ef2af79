// The view the engine draws into: a host view whose layer takes the GL frame
// on every present, with the renderer that owns the context and buffers. It
// forwards the platform's touches to its touch delegate (the dispatcher).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/CCTouchDelegateProtocol.h"
#include "engine/platform/ES1Renderer.h"
#include "host/eagl/EAGLContext.h"
#include "host/uikit/UIView.h"

class EAGLView : public UIView, public EAGLDrawable {
public:
    // Autoreleased; null when no GL context can be made.
    static EAGLView* viewWithFrame(CGRect frame);
    static EAGLView* viewWithFrame(CGRect frame, const std::string& format);
    static EAGLView* viewWithFrame(CGRect frame, const std::string& format, uint32_t depth);
    static EAGLView* viewWithFrame(CGRect frame, const std::string& format, uint32_t depth, bool retained,
                                   EAGLSharegroup* sharegroup, bool multisampling, uint32_t samples);

    bool initWithFrame(CGRect frame) override;
    bool initWithFrame(CGRect frame, const std::string& format);
    bool initWithFrame(CGRect frame, const std::string& format, uint32_t depth, bool retained,
                       EAGLSharegroup* sharegroup, bool multisampling, uint32_t samples);
    bool setupSurfaceWithSharegroup(EAGLSharegroup* sharegroup);

    void layoutSubviews() override;
    void swapBuffers();

    static uint32_t convertPixelFormat(const std::string& format);
    CGPoint convertPointFromViewToSurface(CGPoint point) const;
    CGRect convertRectFromViewToSurface(CGRect rect) const;

    void touchesBegan(NSSet* touches, UIEvent* event) override;
    void touchesMoved(NSSet* touches, UIEvent* event) override;
    void touchesEnded(NSSet* touches, UIEvent* event) override;
    void touchesCancelled(NSSet* touches, UIEvent* event) override;

    CGSize surfaceSize() const { return size_; }
    const std::string& pixelFormat() const { return pixelformat_; }
    uint32_t depthFormat() const { return depthFormat_; }
    EAGLTouchDelegate* touchDelegate() const { return touchDelegate_; }
    void setTouchDelegate(EAGLTouchDelegate* d) { touchDelegate_ = d; }
    EAGLContext* context() const { return context_; }
    bool multiSampling() const { return multiSampling_; }
    void setMultiSampling(bool on) { multiSampling_ = on; }
    ES1Renderer* renderer() const { return renderer_; }
    // False after a failed resize: frames are not presented until one succeeds.
    bool isSurfaceReady() const { return surfaceReady_; }
    // The host view always takes a content scale factor.
    bool respondsToContentScaleFactor() const { return true; }

    // EAGLDrawable: the layer is the view's bounds times its content scale.
    int drawablePixelWidth() const override;
    int drawablePixelHeight() const override;
    std::string drawableColorFormat() const override { return pixelformat_; }
    bool drawableRetainedBacking() const override { return preserveBackbuffer_; }
    void presentDrawablePixels(const uint8_t* rgba, int width, int height) override;
    void drawableFramePresented(EAGLContext* context, bool mustReadNow) override;

    std::string description() const override;

protected:
    ~EAGLView() override;
    // The presented frame is read back only when the layer's pixels are wanted.
    void updateLayerContents() const override;

private:
    Ref<ES1Renderer> renderer_;
    EAGLContext* context_ = nullptr;  // the renderer's
    std::string pixelformat_;
    uint32_t depthFormat_ = 0;
    bool preserveBackbuffer_ = false;
    CGSize size_;
    bool discardFramebufferSupported_ = false;
    EAGLTouchDelegate* touchDelegate_ = nullptr;  // not retained
    uint32_t requestedSamples_ = 0;
    bool multiSampling_ = false;
    bool surfaceReady_ = true;
    mutable bool framePending_ = false;  // presented, not read back yet
};
