// An EAGL-style OpenGL ES 1.1 context over EGL. Runs without any display:
// Mesa's surfaceless platform first, a pbuffer on the default display if that
// is missing. Rendering goes to framebuffer objects; a drawable's renderbuffer
// gets offscreen storage of the drawable's pixel size, and presenting reads
// the frame back and hands it to the drawable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/eagl/glext.h"
#include "host/foundation/NSObject.h"
#include "host/uikit/lqImageBuffer.h"

inline constexpr int kEAGLRenderingAPIOpenGLES1 = 1;
inline const char* const kEAGLColorFormatRGB565 = "EAGLColorFormat565";
inline const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

class EAGLContext;

// What a GL drawable layer must offer: its pixel size and colour format, and
// a place for presented frames (RGBA8, top row first).
class EAGLDrawable {
public:
    virtual ~EAGLDrawable() = default;
    virtual int drawablePixelWidth() const = 0;
    virtual int drawablePixelHeight() const = 0;
    virtual std::string drawableColorFormat() const { return kEAGLColorFormatRGBA8; }
    virtual bool drawableRetainedBacking() const { return false; }
    virtual void presentDrawablePixels(const uint8_t* rgba, int width, int height) = 0;
    // A frame was presented to this drawable. It stays readable through
    // context->readPresentedFrame until the next present or new storage;
    // before new storage would lose it, this is called again with mustReadNow.
    // By default the frame is read at once and handed to presentDrawablePixels;
    // a drawable that only sometimes needs its pixels reads them then.
    virtual void drawableFramePresented(EAGLContext* context, bool mustReadNow);
};

// Contexts of one share group share textures and buffers.
class EAGLSharegroup : public NSObject {
public:
    void* firstContext() const { return first_; }
    void setFirstContext(void* ctx) {
        if (!first_) first_ = ctx;
    }

private:
    void* first_ = nullptr;  // an EGLContext of the group, used as share_context
};

class EAGLContext : public NSObject {
public:
    // Null when EGL or OpenGL ES 1 is unavailable (the reason is logged once).
    static EAGLContext* alloc_initWithAPI(int api, EAGLSharegroup* sharegroup = nullptr);
    bool initWithAPI(int api, EAGLSharegroup* sharegroup);

    static bool setCurrentContext(EAGLContext* context);
    static EAGLContext* currentContext();

    int API() const { return api_; }
    EAGLSharegroup* sharegroup() const { return sharegroup_; }

    // Storage for the renderbuffer bound to `target`, sized to the drawable.
    bool renderbufferStorage(GLenum target, EAGLDrawable* drawable);
    // Presents the bound renderbuffer to the drawable that gave it storage
    // (see EAGLDrawable::drawableFramePresented).
    bool presentRenderbuffer(GLenum target);
    // The frame last presented to `drawable`, top row first, into `out`
    // (resized, its storage kept). Reads from the framebuffer that was bound
    // at the present and leaves bindings and the current context as they
    // were. False when no frame of the drawable is readable.
    bool readPresentedFrame(EAGLDrawable* drawable, lqImageBuffer& out);

    // Why the last context could not be made or used, empty when none failed.
    static const std::string& lastError();
    // True when the driver offers the framebuffer objects every drawable is
    // drawn into; otherwise false, with the reason in lastError. Asked with
    // a context current, before the first framebuffer call.
    static bool supportsFramebufferObjects();
    // True when a context can be made on this machine.
    static bool available();

protected:
    ~EAGLContext() override;

private:
    friend class EAGLDrawable;
    int api_ = 0;
    Ref<EAGLSharegroup> sharegroup_;
    void* context_ = nullptr;  // EGLContext
    void* surface_ = nullptr;  // EGLSurface (pbuffer fallback only)
    struct Storage {
        GLuint renderbuffer;
        EAGLDrawable* drawable;
        int width, height;
        GLuint framebuffer = 0;  // bound at the last present
        bool presented = false;  // a frame is readable
    };
    std::vector<Storage> storages_;
    std::vector<uint8_t> readback_;  // GL's rows, bottom first; reused
    lqImageBuffer frame_;            // for drawables that take frames at once
};
