// The GL ES 1 context with the default framebuffer, its colour renderbuffer,
// an optional depth buffer and an optional multisample framebuffer.
#pragma once

#include <cstdint>

#include "host/eagl/EAGLContext.h"
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

// The renderer interface: resize the buffers from a drawable and read back the context, the
// backing size and the GL buffer names.
class ESRenderer {
public:
    virtual ~ESRenderer() = default;
    virtual bool resizeFromLayer(EAGLDrawable* layer) = 0;
    virtual EAGLContext* context() const = 0;
    virtual CGSize backingSize() const = 0;
    virtual uint32_t colorRenderBuffer() const = 0;
    virtual uint32_t defaultFrameBuffer() const = 0;
    virtual uint32_t msaaFrameBuffer() const = 0;
    virtual uint32_t msaaColorBuffer() const = 0;
};

// A reference-counted renderer for GL ES 1; its destructor is protected, so it is released rather
// than deleted.
class ES1Renderer : public NSObject, public ESRenderer {
public:
    static ES1Renderer* alloc_initWithDepthFormat(uint32_t depthFormat, uint32_t pixelFormat,
                                                  EAGLSharegroup* sharegroup, bool multiSampling,
                                                  uint32_t requestedSamples);
    bool initWithDepthFormat(uint32_t depthFormat, uint32_t pixelFormat, EAGLSharegroup* sharegroup, bool multiSampling,
                             uint32_t requestedSamples);

    bool resizeFromLayer(EAGLDrawable* layer) override;
    EAGLContext* context() const override { return context_; }
    // The pixel size read from the colour renderbuffer by the last resizeFromLayer; (0, 0) before
    // any resize.
    CGSize backingSize() const override {
        return {static_cast<float>(backingWidth_), static_cast<float>(backingHeight_)};
    }
    uint32_t colorRenderBuffer() const override { return colorRenderbuffer_; }
    uint32_t defaultFrameBuffer() const override { return defaultFramebuffer_; }
    // Both multisample names stay 0 when multisampling is off.
    uint32_t msaaFrameBuffer() const override { return msaaFramebuffer_; }
    uint32_t msaaColorBuffer() const override { return msaaColorbuffer_; }
    // The smaller of the requested count and the device maximum; 0 without the multisample
    // extension.
    uint32_t samplesToUse() const { return samplesToUse_; }
    uint32_t pixelFormat() const { return pixelFormat_; }
    uint32_t depthFormat() const { return depthFormat_; }
    bool multiSampling() const { return multiSampling_; }

    std::string description() const override;

protected:
    ~ES1Renderer() override;

private:
    int32_t backingWidth_ = 0;
    int32_t backingHeight_ = 0;
    uint32_t samplesToUse_ = 0;
    bool multiSampling_ = false;
    uint32_t depthFormat_ = 0;
    uint32_t pixelFormat_ = 0;
    // GL object names, 0 meaning none; the destructor deletes each nonzero one in the renderer's
    // context.
    uint32_t defaultFramebuffer_ = 0;
    uint32_t colorRenderbuffer_ = 0;
    uint32_t depthBuffer_ = 0;
    uint32_t msaaFramebuffer_ = 0;
    uint32_t msaaColorbuffer_ = 0;
    // The renderer's own context, released with it.
    Ref<EAGLContext> context_;
};
