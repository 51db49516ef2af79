/*
 * Keeps one process-wide EGL display and config, initialised lazily under a mutex and tried only
 * once. Each context is made with the first context of its share group as share_context, and gets
 * a 1x1 pbuffer only when the surfaceless platform is missing. The current context is tracked per
 * thread and holds a retain while current. Each context records which drawable gave storage to
 * each renderbuffer. A present flushes GL, remembers the framebuffer that was bound, and notifies
 * the drawable, which can later pull the pixels through readPresentedFrame; that call switches to
 * this context and back if another one is current.
 */
#include "host/eagl/EAGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <mutex>

#include "host/foundation/NSLog.h"

namespace {

struct EglState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    bool surfaceless = false;
    // tried makes the first attempt final: after a failure, later calls return false without
    // retrying.
    bool tried = false;
    std::string error;
};

EglState& egl() {
    static EglState s;
    return s;
}

std::mutex gEglMutex;
thread_local EAGLContext* tCurrent = nullptr;

bool initDisplay() {
    EglState& s = egl();
    if (s.tried) return s.display != EGL_NO_DISPLAY;
    s.tried = true;

    // The platform-display extension may be absent, in which case the default display is used
    // instead.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLint major = 0, minor = 0;
    if (getPlatformDisplay) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
            s.display = d;
            s.surfaceless = true;
        }
    }
    if (s.display == EGL_NO_DISPLAY) {
        EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) s.display = d;
    }
    if (s.display == EGL_NO_DISPLAY) {
        s.error = "no EGL display could be initialised";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        s.error = "EGL cannot bind the OpenGL ES API";
        // Clearing the display after a failure makes every later call report EGL as unavailable.
        s.display = EGL_NO_DISPLAY;
        return false;
    }
    // The pbuffer bit is asked for because the fallback path renders through a pbuffer surface.
    const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLint n = 0;
    if (!eglChooseConfig(s.display, attrs, &s.config, 1, &n) || n < 1) {
        s.error = "no EGL configuration supports OpenGL ES 1";
        s.display = EGL_NO_DISPLAY;
        return false;
    }
    return true;
}

}  // namespace

const std::string& EAGLContext::lastError() { return egl().error; }

// The answer depends on the pointers loaded by lqLoadGLExtensions, so it is false until some
// context has been made current.
bool EAGLContext::supportsFramebufferObjects() {
    if (lqGLHasFramebufferObjects()) return true;
    std::lock_guard<std::mutex> lock(gEglMutex);
    egl().error = "the OpenGL ES driver does not offer GL_OES_framebuffer_object";
    return false;
}

bool EAGLContext::available() {
    std::lock_guard<std::mutex> lock(gEglMutex);
    return initDisplay();
}

EAGLContext* EAGLContext::alloc_initWithAPI(int api, EAGLSharegroup* sharegroup) {
    return lqAllocInit<EAGLContext>([&](EAGLContext* c) { return c->initWithAPI(api, sharegroup); });
}

bool EAGLContext::initWithAPI(int api, EAGLSharegroup* sharegroup) {
    if (api != kEAGLRenderingAPIOpenGLES1) return false;
    std::lock_guard<std::mutex> lock(gEglMutex);
    if (!initDisplay()) {
        NSLog("OpenGL ES 1.1 is not available: %s", egl().error.c_str());
        return false;
    }
    EglState& s = egl();
    api_ = api;
    if (sharegroup) sharegroup_ = sharegroup;
    else sharegroup_ = Ref<EAGLSharegroup>::adopt(new EAGLSharegroup());
    const EGLint ctxAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    // The group's first context is the share partner; a new group has none, so its first context
    // shares with nothing.
    EGLContext share = static_cast<EGLContext>(sharegroup_->firstContext());
    EGLContext ctx = eglCreateContext(s.display, s.config, share ? share : EGL_NO_CONTEXT, ctxAttrs);
    if (ctx == EGL_NO_CONTEXT) {
        s.error = lqFormat("eglCreateContext failed (0x%04X)", eglGetError());
        NSLog("OpenGL ES 1.1 is not available: %s", s.error.c_str());
        return false;
    }
    context_ = ctx;
    sharegroup_->setFirstContext(ctx);
    // On the surfaceless platform a context is made current with no surface; elsewhere a 1x1
    // pbuffer is enough, since drawing goes to framebuffer objects.
    if (!s.surfaceless) {
        const EGLint pb[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        EGLSurface surf = eglCreatePbufferSurface(s.display, s.config, pb);
        if (surf == EGL_NO_SURFACE) {
            s.error = "eglCreatePbufferSurface failed";
            NSLog("OpenGL ES 1.1 is not available: %s", s.error.c_str());
            return false;
        }
        surface_ = surf;
    }
    return true;
}

EAGLContext::~EAGLContext() {
    std::lock_guard<std::mutex> lock(gEglMutex);
    EglState& s = egl();
    // This checks only the calling thread's current context.
    if (tCurrent == this) {
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        tCurrent = nullptr;
    }
    if (surface_) eglDestroySurface(s.display, static_cast<EGLSurface>(surface_));
    if (context_) eglDestroyContext(s.display, static_cast<EGLContext>(context_));
}

bool EAGLContext::setCurrentContext(EAGLContext* context) {
    EglState& s = egl();
    if (!context) {
        // When no display was ever initialised, there is no EGL binding to clear.
        if (s.display != EGL_NO_DISPLAY) eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (tCurrent) tCurrent->release();
        tCurrent = nullptr;
        return true;
    }
    EGLSurface surf = context->surface_ ? static_cast<EGLSurface>(context->surface_) : EGL_NO_SURFACE;
    if (!eglMakeCurrent(s.display, surf, surf, static_cast<EGLContext>(context->context_))) {
        s.error = lqFormat("eglMakeCurrent failed (0x%04X)", eglGetError());
        return false;
    }
    static std::once_flag loaded;
    // Extension pointers need a current context's extension string, so they are resolved once per
    // process, on the first successful make-current.
    std::call_once(loaded, [] { lqLoadGLExtensions(); });
    // The current context is retained while current, as the platform does.
    context->retain();
    if (tCurrent) tCurrent->release();
    tCurrent = context;
    return true;
}

EAGLContext* EAGLContext::currentContext() { return tCurrent; }

void EAGLDrawable::drawableFramePresented(EAGLContext* context, bool mustReadNow) {
    (void)mustReadNow;
    // The frame is read into the context's reused frame_ buffer; mustReadNow changes nothing here,
    // because the default always reads at once.
    if (context->readPresentedFrame(this, context->frame_))
        presentDrawablePixels(context->frame_.pixels.data(), context->frame_.width, context->frame_.height);
}

bool EAGLContext::renderbufferStorage(GLenum target, EAGLDrawable* drawable) {
    if (!drawable || target != GL_RENDERBUFFER_OES) return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &bound);
    // Binding zero means no renderbuffer is bound, so there is nothing to give storage to.
    if (bound == 0) return false;
    Storage* existing = nullptr;
    for (auto& st : storages_)
        if (st.renderbuffer == static_cast<GLuint>(bound)) existing = &st;
    // New storage loses the pixels: a frame not read yet is read now.
    if (existing && existing->presented && existing->drawable) existing->drawable->drawableFramePresented(this, true);
    int w = drawable->drawablePixelWidth(), h = drawable->drawablePixelHeight();
    GLenum format = drawable->drawableColorFormat() == kEAGLColorFormatRGB565 ? GL_RGB565_OES : GL_RGBA8_OES;
    glRenderbufferStorageOES(GL_RENDERBUFFER_OES, format, w, h);
    // Rebuilding the record resets framebuffer to 0 and presented to false, so the old frame no
    // longer counts as readable.
    if (existing) *existing = {existing->renderbuffer, drawable, w, h};
    else storages_.push_back({static_cast<GLuint>(bound), drawable, w, h});
    return true;
}

bool EAGLContext::presentRenderbuffer(GLenum target) {
    if (target != GL_RENDERBUFFER_OES) return false;
    GLint bound = 0, framebuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &bound);
    for (auto& st : storages_) {
        if (st.renderbuffer != static_cast<GLuint>(bound) || !st.drawable) continue;
        // Storage of zero size, for example from a drawable that is 0 pixels wide, cannot be
        // presented.
        if (st.width <= 0 || st.height <= 0) return false;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
        // The framebuffer bound now is the one readPresentedFrame reads from later, even if the
        // bindings have changed by then.
        st.framebuffer = static_cast<GLuint>(framebuffer);
        st.presented = true;
        // The frame goes to the renderer now, read or not: a run that never
        // reads its frames would otherwise queue every frame's drawing in the
        // driver, hundreds of megabytes after a few thousand frames.
        glFlush();
        st.drawable->drawableFramePresented(this, false);
        return true;
    }
    return false;
}

bool EAGLContext::readPresentedFrame(EAGLDrawable* drawable, lqImageBuffer& out) {
    Storage* st = nullptr;
    for (auto& s : storages_)
        if (s.drawable == drawable && s.presented) st = &s;
    if (!st) return false;
    EglState& s = egl();
    EGLContext previous = eglGetCurrentContext();
    EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW), previousRead = eglGetCurrentSurface(EGL_READ);
    // The previous draw and read surfaces are saved so the caller's context can be restored
    // exactly.
    bool switched = previous != static_cast<EGLContext>(context_);
    if (switched) {
        EGLSurface surf = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
        if (!eglMakeCurrent(s.display, surf, surf, static_cast<EGLContext>(context_))) return false;
    }
    GLint framebuffer = 0, packAlignment = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    if (static_cast<GLuint>(framebuffer) != st->framebuffer) glBindFramebufferOES(GL_FRAMEBUFFER_OES, st->framebuffer);
    // The framebuffer may have gone with its renderer since the present.
    bool complete = glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    // Each RGBA8 row takes width*4 bytes; for example, a width of 480 gives 1920 bytes.
    const size_t row = static_cast<size_t>(st->width) * 4;
    if (complete) {
        // Alignment 1 makes the row stride exactly row bytes, whatever the caller had set; the
        // caller's value is put back afterwards.
        if (packAlignment != 1) glPixelStorei(GL_PACK_ALIGNMENT, 1);
        readback_.resize(row * static_cast<size_t>(st->height));
        glReadPixels(0, 0, st->width, st->height, GL_RGBA, GL_UNSIGNED_BYTE, readback_.data());
        if (packAlignment != 1) glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    }
    if (static_cast<GLuint>(framebuffer) != st->framebuffer)
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(framebuffer));
    if (!complete) {
        // Clearing presented makes later reads fail at once until the next present.
        st->presented = false;
        if (switched) eglMakeCurrent(s.display, previousDraw, previousRead, previous);
        return false;
    }
    // GL rows run bottom-up; drawables take top row first. The one copy turns them over.
    out.resize(st->width, st->height);
    // Example: with a height of 320, output row 0 is copied from readback row 319.
    for (int y = 0; y < st->height; ++y)
        std::memcpy(out.row(y), readback_.data() + row * static_cast<size_t>(st->height - 1 - y), row);
    if (switched) eglMakeCurrent(s.display, previousDraw, previousRead, previous);
    return true;
}
