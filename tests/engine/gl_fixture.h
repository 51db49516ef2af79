// An OpenGL ES 1.1 context for tests that draw: the host's context with a
// 64 x 64 RGBA framebuffer, made once per process and made current again for
// every test, since other tests in the same program bind contexts of their own.
#pragma once

#include <gtest/gtest.h>

#include "host/eagl/EAGLContext.h"

namespace lqtest {

inline constexpr int kGLTestSize = 64;

// Base for test fixtures that issue GL calls; the model-view matrix starts as
// identity. Whatever context was current before is current again afterwards.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = EAGLContext::currentContext();
        static EAGLContext* context = EAGLContext::alloc_initWithAPI(kEAGLRenderingAPIOpenGLES1);  // for the process
        ASSERT_NE(context, nullptr) << "no OpenGL ES 1 context: " << EAGLContext::lastError();
        ASSERT_TRUE(EAGLContext::setCurrentContext(context));
        static GLuint framebuffer = 0;
        if (!framebuffer) {
            GLuint colour = 0;
            glGenFramebuffersOES(1, &framebuffer);
            glGenRenderbuffersOES(1, &colour);
            glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
            glBindRenderbufferOES(GL_RENDERBUFFER_OES, colour);
            glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, kGLTestSize, kGLTestSize);
            glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colour);
        }
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
        ASSERT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
        glViewport(0, 0, kGLTestSize, kGLTestSize);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override {
        if (previous_) EAGLContext::setCurrentContext(previous_);
        previous_ = nullptr;
    }

private:
    Ref<EAGLContext> previous_;
};

}  // namespace lqtest
