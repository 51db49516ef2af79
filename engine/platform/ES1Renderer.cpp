/*
 * Creates a GL ES 1 context with the framebuffer objects a view renders into, and sizes their
 * storage to a drawable. Init makes the new context current, creates the default framebuffer and
 * its colour renderbuffer, and, when multisampling is asked for, a multisample framebuffer.
 * resizeFromLayer, called after the drawable's size changes, gives the colour renderbuffer its
 * storage from the drawable, then rebuilds the multisample colour buffer and the depth buffer at
 * that backing size. All GL calls act on the current context, so the renderer's context must be
 * current when resizeFromLayer runs; the destructor switches to it itself.
 */
#include "engine/platform/ES1Renderer.h"

#include <algorithm>
#include <cstdio>

#include "engine/platform/CCConfiguration.h"
#include "host/foundation/NSLog.h"

ES1Renderer* ES1Renderer::alloc_initWithDepthFormat(uint32_t depthFormat, uint32_t pixelFormat,
                                                    EAGLSharegroup* sharegroup, bool multiSampling,
                                                    uint32_t requestedSamples) {
    return lqAllocInit<ES1Renderer>([&](ES1Renderer* r) {
        return r->initWithDepthFormat(depthFormat, pixelFormat, sharegroup, multiSampling, requestedSamples);
    });
}

bool ES1Renderer::initWithDepthFormat(uint32_t depthFormat, uint32_t pixelFormat, EAGLSharegroup* sharegroup,
                                      bool multiSampling, uint32_t requestedSamples) {
    // Held so the framebuffer-object check below can put the thread's context back when it fails.
    Ref<EAGLContext> previous = EAGLContext::currentContext();
    EAGLContext* ctx = EAGLContext::alloc_initWithAPI(kEAGLRenderingAPIOpenGLES1, sharegroup);
    if (!ctx) return false;
    // The Ref takes over the reference alloc_initWithAPI returned, so the destructor still sees
    // the context if a later step fails.
    context_ = Ref<EAGLContext>::adopt(ctx);
    // GL object names are created in the current context, so this context must be current before
    // the glGen calls below; on success it stays current.
    if (!EAGLContext::setCurrentContext(ctx)) return false;
    // Every buffer below is a framebuffer object: a driver without them has
    // no entries to call. The thread keeps drawing where it drew.
    if (!EAGLContext::supportsFramebufferObjects()) {
        NSLog("ES1Renderer: %s", EAGLContext::lastError().c_str());
        EAGLContext::setCurrentContext(previous);
        return false;
    }

    glGenFramebuffersOES(1, &defaultFramebuffer_);
    glGenRenderbuffersOES(1, &colorRenderbuffer_);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, defaultFramebuffer_);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, colorRenderbuffer_);
    // The colour renderbuffer is attached but has no storage until resizeFromLayer.
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colorRenderbuffer_);

    depthFormat_ = depthFormat;
    pixelFormat_ = pixelFormat;
    multiSampling_ = multiSampling;
    // Without the extension maxSamples stays 0, so samplesToUse_ is min(0, requested) = 0; with a
    // device maximum of 4 and 8 requested it is 4. Init ends with the multisample framebuffer
    // bound.
    if (multiSampling_) {
        GLint maxSamples = 0;
        if (CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_APPLE_framebuffer_multisample"))
            glGetIntegerv(GL_MAX_SAMPLES_APPLE, &maxSamples);
        samplesToUse_ = std::min(static_cast<uint32_t>(maxSamples), requestedSamples);
        glGenFramebuffersOES(1, &msaaFramebuffer_);
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, msaaFramebuffer_);
    }
    CHECK_GL_ERROR_DEBUG(
        "-[ES1Renderer initWithDepthFormat:withPixelFormat:withSharegroup:withMultiSampling:withNumberOfSamples:]");
    return true;
}

bool ES1Renderer::resizeFromLayer(EAGLDrawable* layer) {
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, colorRenderbuffer_);
    // A failure is only logged; the width and height queries below then read whatever storage the
    // renderbuffer has.
    if (!context_->renderbufferStorage(GL_RENDERBUFFER_OES, layer)) NSLog("failed to call context");
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &backingWidth_);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &backingHeight_);

    // Multisampling needs the APPLE pair; without it the samples are 0 and storage fails.
    if (multiSampling_ && glRenderbufferStorageMultisampleAPPLE) {
        // The old multisample colour buffer is deleted on every resize so its storage matches the
        // new backing size.
        if (msaaColorbuffer_) {
            glDeleteRenderbuffersOES(1, &msaaColorbuffer_);
            msaaColorbuffer_ = 0;
        }
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, msaaFramebuffer_);
        glGenRenderbuffersOES(1, &msaaColorbuffer_);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, msaaColorbuffer_);
        glRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER_OES, static_cast<GLsizei>(samplesToUse_), pixelFormat_,
                                              backingWidth_, backingHeight_);
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                     msaaColorbuffer_);
        // Returns before the default framebuffer is rebound.
        if (glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) return false;
    }

    if (depthFormat_) {
        // The depth buffer name is made once and reused; only its storage is replaced on each
        // resize.
        if (!depthBuffer_) glGenRenderbuffersOES(1, &depthBuffer_);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, depthBuffer_);
        if (multiSampling_ && glRenderbufferStorageMultisampleAPPLE)
            glRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER_OES, static_cast<GLsizei>(samplesToUse_),
                                                  depthFormat_, backingWidth_, backingHeight_);
        else glRenderbufferStorageOES(GL_RENDERBUFFER_OES, depthFormat_, backingWidth_, backingHeight_);
        // Attached to whichever framebuffer is bound here: the multisample one after the block
        // above.
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depthBuffer_);
        // Leaves the colour renderbuffer bound, as it was after the size queries.
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, colorRenderbuffer_);
    }

    // The default framebuffer is rebound and checked last, so a successful resize leaves it bound.
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, defaultFramebuffer_);
    if (glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) return false;
    CHECK_GL_ERROR_DEBUG("-[ES1Renderer resizeFromLayer:]");
    return true;
}

ES1Renderer::~ES1Renderer() {
    // The buffers belong to this context: delete them there, then give the
    // thread back the context it had, unless that was this one.
    Ref<EAGLContext> previous = EAGLContext::currentContext();
    if (context_) EAGLContext::setCurrentContext(context_);
    if (defaultFramebuffer_) glDeleteFramebuffersOES(1, &defaultFramebuffer_);
    if (colorRenderbuffer_) glDeleteRenderbuffersOES(1, &colorRenderbuffer_);
    if (depthBuffer_) glDeleteRenderbuffersOES(1, &depthBuffer_);
    if (msaaColorbuffer_) glDeleteRenderbuffersOES(1, &msaaColorbuffer_);
    if (msaaFramebuffer_) glDeleteFramebuffersOES(1, &msaaFramebuffer_);
    defaultFramebuffer_ = colorRenderbuffer_ = depthBuffer_ = msaaColorbuffer_ = msaaFramebuffer_ = 0;
    // If this context was current, the thread is left with none rather than a context about to be
    // released.
    if (previous && previous != context_) EAGLContext::setCurrentContext(previous);
    else if (EAGLContext::currentContext() == context_.get()) EAGLContext::setCurrentContext(nullptr);
}

std::string ES1Renderer::description() const {
    std::string base = NSObject::description();
    // Drops the last character of the base description (undefined on an empty string); the
    // appended text ends with its own '>', so a 320×480 backing adds " | size = 320x480>".
    base.pop_back();
    return base + lqFormat(" | size = %ix%i>", backingWidth_, backingHeight_);
}
