// An OpenGL ES 1.1 context for tests that draw: Mesa's surfaceless platform
// with a small pbuffer, falling back to the default display. Made once per
// process and made current again for every test, since other tests in the
// same program may bind contexts of their own.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

namespace lqtest {

struct GLContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

inline bool glContextCurrent() {
    static const GLContext gl = []() -> GLContext {
        EGLDisplay display = EGL_NO_DISPLAY;
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
            display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return {};
        }
        const EGLint configAttrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                      EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                      EGL_DEPTH_SIZE, 16, EGL_NONE};
        EGLConfig config;
        EGLint n = 0;
        if (!eglChooseConfig(display, configAttrs, &config, 1, &n) || n < 1) return {};
        if (!eglBindAPI(EGL_OPENGL_ES_API)) return {};
        const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttrs);
        if (context == EGL_NO_CONTEXT) return {};
        const EGLint surfaceAttrs[] = {EGL_WIDTH, 64, EGL_HEIGHT, 64, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttrs);
        if (surface == EGL_NO_SURFACE) return {};
        return {display, surface, context};
    }();
    if (gl.context == EGL_NO_CONTEXT) return false;
    eglBindAPI(EGL_OPENGL_ES_API);
    return eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context) == EGL_TRUE;
}

// Base for test fixtures that issue GL calls; the model-view matrix starts as
// identity. Whatever context was current before is current again afterwards.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousDisplay_ = eglGetCurrentDisplay();
        previousDraw_ = eglGetCurrentSurface(EGL_DRAW);
        previousRead_ = eglGetCurrentSurface(EGL_READ);
        previousContext_ = eglGetCurrentContext();
        ASSERT_TRUE(glContextCurrent()) << "no OpenGL ES 1 context through EGL";
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override {
        if (previousContext_ != EGL_NO_CONTEXT)
            eglMakeCurrent(previousDisplay_, previousDraw_, previousRead_, previousContext_);
    }

private:
    EGLDisplay previousDisplay_ = EGL_NO_DISPLAY;
    EGLSurface previousDraw_ = EGL_NO_SURFACE;
    EGLSurface previousRead_ = EGL_NO_SURFACE;
    EGLContext previousContext_ = EGL_NO_CONTEXT;
};

}  // namespace lqtest
