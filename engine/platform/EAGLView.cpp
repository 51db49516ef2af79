/*
 * A UIView backed by an ES1Renderer and its EAGLContext. The factory and init overloads fill in
 * defaults (RGB565, no depth, no retained backing, no sharegroup, no multisampling) before
 * setupSurfaceWithSharegroup creates the renderer and gives its colour buffer storage from the
 * layer. layoutSubviews resizes the framebuffer and redraws through the director. swapBuffers
 * resolves multisampling, discards attachments it no longer needs, and presents. A presented frame
 * is only marked pending and is copied into the layer contents when read. Touches pass to
 * touchDelegate_ when one is set.
 */
#include "engine/platform/EAGLView.h"

#include <cmath>
#include <cstring>

#include "engine/core/CCDirector.h"
#include "engine/platform/CCConfiguration.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSRunLoop.h"

EAGLView* EAGLView::viewWithFrame(CGRect frame) {
    return lqCreate<EAGLView>([&](EAGLView* v) { return v->initWithFrame(frame); });
}

EAGLView* EAGLView::viewWithFrame(CGRect frame, const std::string& format) {
    return lqCreate<EAGLView>([&](EAGLView* v) { return v->initWithFrame(frame, format); });
}

EAGLView* EAGLView::viewWithFrame(CGRect frame, const std::string& format, uint32_t depth) {
    return viewWithFrame(frame, format, depth, false, nullptr, false, 0);
}

EAGLView* EAGLView::viewWithFrame(CGRect frame, const std::string& format, uint32_t depth, bool retained,
                                  EAGLSharegroup* sharegroup, bool multisampling, uint32_t samples) {
    return lqCreate<EAGLView>([&](EAGLView* v) {
        return v->initWithFrame(frame, format, depth, retained, sharegroup, multisampling, samples);
    });
}

bool EAGLView::initWithFrame(CGRect frame) {
    // The defaults are RGB565 colour, no depth buffer, a non-retained backing, no sharegroup and
    // no multisampling.
    return initWithFrame(frame, kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

bool EAGLView::initWithFrame(CGRect frame, const std::string& format) {
    return initWithFrame(frame, format, 0, false, nullptr, false, 0);
}

bool EAGLView::initWithFrame(CGRect frame, const std::string& format, uint32_t depth, bool retained,
                             EAGLSharegroup* sharegroup, bool multisampling, uint32_t samples) {
    if (!UIView::initWithFrame(frame)) return false;
    pixelformat_ = format;
    depthFormat_ = depth;
    multiSampling_ = multisampling;
    requestedSamples_ = samples;
    preserveBackbuffer_ = retained;
    // Surface setup reads the fields stored above, so they must be set first.
    return setupSurfaceWithSharegroup(sharegroup);
}

bool EAGLView::setupSurfaceWithSharegroup(EAGLSharegroup* sharegroup) {
    setLayerOpaque(true);
    // Any format other than RGB565 is treated as RGBA8.
    ES1Renderer* r = ES1Renderer::alloc_initWithDepthFormat(depthFormat_, convertPixelFormat(pixelformat_), sharegroup,
                                                            multiSampling_, requestedSamples_);
    if (!r) return false;
    renderer_ = Ref<ES1Renderer>::adopt(r);
    context_ = renderer_->context();
    // The renderer left its colour buffer bound: give it storage from the layer.
    context_->renderbufferStorage(GL_RENDERBUFFER_OES, this);
    // The answer is cached once, so swapBuffers does not ask the configuration every frame.
    discardFramebufferSupported_ = CCConfiguration::sharedConfiguration()->supportsDiscardFramebuffer();
    return true;
}

EAGLView::~EAGLView() = default;

int EAGLView::drawablePixelWidth() const {
    // Bounds are in points: 320 at a scale of 2 gives 640 pixels, and fractions round to the
    // nearest whole pixel.
    return static_cast<int>(std::lround(bounds().size.width * contentScaleFactor()));
}

int EAGLView::drawablePixelHeight() const {
    return static_cast<int>(std::lround(bounds().size.height * contentScaleFactor()));
}

void EAGLView::presentDrawablePixels(const uint8_t* rgba, int width, int height) {
    lqImageBuffer& contents = layerContentsStorage();
    contents.resize(width, height);
    // The copy is as many bytes as the resized storage holds, so rgba must supply at least that
    // many.
    std::memcpy(contents.pixels.data(), rgba, contents.pixels.size());
}

void EAGLView::drawableFramePresented(EAGLContext* context, bool mustReadNow) {
    framePending_ = true;
    // The frame is read at once only when asked and only for this view's own context; otherwise it
    // waits for updateLayerContents.
    if (mustReadNow && context == context_) updateLayerContents();
}

void EAGLView::updateLayerContents() const {
    if (!framePending_) return;
    // The flag is cleared first, so repeated calls without a new frame read nothing.
    framePending_ = false;
    if (context_) context_->readPresentedFrame(const_cast<EAGLView*>(this), layerContentsStorage());
}

void EAGLView::layoutSubviews() {
    if (!renderer_) return;
    // The context must be current before the renderer touches its buffers.
    EAGLContext::setCurrentContext(context_);
    // A failed resize leaves surfaceReady_ false, and swapBuffers does nothing until a later
    // layout succeeds.
    surfaceReady_ = renderer_->resizeFromLayer(this);
    if (!surfaceReady_)
        NSLog("EAGLView: the framebuffer could not be resized to %gx%g; frames are held back until it can",
              bounds().size.width * contentScaleFactor(), bounds().size.height * contentScaleFactor());
    size_ = renderer_->backingSize();
    if (CCDirector* director = CCDirector::existingDirector()) {
        // The projection takes the new backing size before a frame is drawn through
        // lqDispatchSyncMain.
        director->reshapeProjection(size_);
        lqDispatchSyncMain([director] { director->drawScene(); });
    }
}

void EAGLView::swapBuffers() {
    if (!renderer_ || !surfaceReady_) return;
    // Multisampling applies only when the resolve entry point exists.
    bool ms = multiSampling_ && glResolveMultisampleFramebufferAPPLE;
    if (ms) {
        // The multisampled buffer is read and resolved into the default framebuffer, which is then
        // presented.
        glBindFramebufferOES(GL_READ_FRAMEBUFFER_APPLE, renderer_->msaaFrameBuffer());
        glBindFramebufferOES(GL_DRAW_FRAMEBUFFER_APPLE, renderer_->defaultFrameBuffer());
        glResolveMultisampleFramebufferAPPLE();
    }
    if (discardFramebufferSupported_ && glDiscardFramebufferEXT) {
        // After a resolve, the multisampled colour buffer and any depth buffer are no longer
        // needed. Without multisampling, only depth can be discarded, because the colour buffer is
        // about to be presented.
        if (ms) {
            if (depthFormat_) {
                GLenum attachments[] = {GL_COLOR_ATTACHMENT0_OES, GL_DEPTH_ATTACHMENT_OES};
                glDiscardFramebufferEXT(GL_READ_FRAMEBUFFER_APPLE, 2, attachments);
            } else {
                GLenum attachments[] = {GL_COLOR_ATTACHMENT0_OES};
                glDiscardFramebufferEXT(GL_READ_FRAMEBUFFER_APPLE, 1, attachments);
            }
            // Presenting uses the bound renderbuffer, so the default colour buffer is bound again.
            glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderer_->colorRenderBuffer());
        } else if (depthFormat_) {
            GLenum attachments[] = {GL_DEPTH_ATTACHMENT_OES};
            glDiscardFramebufferEXT(GL_FRAMEBUFFER_OES, 1, attachments);
        }
    }
    if (!context_->presentRenderbuffer(GL_RENDERBUFFER_OES)) NSLog("EAGLView: the frame could not be presented");
    // The multisampled framebuffer is bound again so the next frame draws into it.
    if (ms) glBindFramebufferOES(GL_FRAMEBUFFER_OES, renderer_->msaaFrameBuffer());
}

uint32_t EAGLView::convertPixelFormat(const std::string& format) {
    return format == kEAGLColorFormatRGB565 ? GL_RGB565_OES : GL_RGBA8_OES;
}

CGPoint EAGLView::convertPointFromViewToSurface(CGPoint point) const {
    CGRect b = bounds();
    // With bounds 320x480 at the origin and a surface of 640x960, (100, 50) becomes (200, 100).
    return {(point.x - b.origin.x) / b.size.width * size_.width, (point.y - b.origin.y) / b.size.height * size_.height};
}

CGRect EAGLView::convertRectFromViewToSurface(CGRect rect) const {
    CGRect b = bounds();
    CGPoint o = convertPointFromViewToSurface(rect.origin);
    // The size scales by the same factors as the origin.
    return {o, {rect.size.width * size_.width / b.size.width, rect.size.height * size_.height / b.size.height}};
}

void EAGLView::touchesBegan(NSSet* touches, UIEvent* event) {
    // Touches are dropped when no delegate is set.
    if (touchDelegate_) touchDelegate_->touchesBegan(touches, event);
}
void EAGLView::touchesMoved(NSSet* touches, UIEvent* event) {
    if (touchDelegate_) touchDelegate_->touchesMoved(touches, event);
}
void EAGLView::touchesEnded(NSSet* touches, UIEvent* event) {
    if (touchDelegate_) touchDelegate_->touchesEnded(touches, event);
}
void EAGLView::touchesCancelled(NSSet* touches, UIEvent* event) {
    if (touchDelegate_) touchDelegate_->touchesCancelled(touches, event);
}

std::string EAGLView::description() const {
    std::string base = UIView::description();
    // The closing ">" is removed so the surface size can go inside it.
    if (!base.empty() && base.back() == '>') base.pop_back();
    return base + lqFormat(" | surface = %gx%g>", size_.width, size_.height);
}
