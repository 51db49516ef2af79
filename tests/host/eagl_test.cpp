/*
 * Exercises the EAGL layer: creating OpenGL ES 1 contexts and making them current, giving a
 * renderbuffer storage from a drawable and presenting it, sharing textures within a sharegroup,
 * and loading extension entry points from an extension string. FakeDrawable reports a size and
 * color format and keeps a copy of the last pixels presented to it. Framebuffer generates and
 * binds one framebuffer and one renderbuffer and deletes them in its destructor, so it must be
 * created while a context is current.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/eagl/EAGLContext.h"
#include "host/foundation/NSAutoreleasePool.h"

namespace {

struct FakeDrawable : EAGLDrawable {
    int w, h;
    std::string format;
    std::vector<uint8_t> pixels;
    int presented = 0;
    FakeDrawable(int w_, int h_, std::string f) : w(w_), h(h_), format(std::move(f)) {}
    int drawablePixelWidth() const override { return w; }
    int drawablePixelHeight() const override { return h; }
    std::string drawableColorFormat() const override { return format; }
    // Copies width × height × 4 bytes, one RGBA byte per channel, and counts presentations.
    void presentDrawablePixels(const uint8_t* rgba, int width, int height) override {
        pixels.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
        ++presented;
    }
};

struct Framebuffer {
    GLuint fb = 0, rb = 0;
    Framebuffer() {
        glGenFramebuffersOES(1, &fb);
        glGenRenderbuffersOES(1, &rb);
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, fb);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, rb);
    }
    ~Framebuffer() {
        glDeleteRenderbuffersOES(1, &rb);
        glDeleteFramebuffersOES(1, &fb);
    }
};

TEST(EAGLContext, RendersOffscreenAndPresentsTopRowFirst) {
    NSAutoreleasePool pool;
    Ref<EAGLContext> ctx = Ref<EAGLContext>::adopt(EAGLContext::alloc_initWithAPI(kEAGLRenderingAPIOpenGLES1));
    ASSERT_TRUE(ctx) << EAGLContext::lastError();
    ASSERT_TRUE(EAGLContext::setCurrentContext(ctx));
    EXPECT_EQ(EAGLContext::currentContext(), ctx.get());

    FakeDrawable layer(8, 4, kEAGLColorFormatRGBA8);
    Framebuffer f;
    // Sizes the bound renderbuffer from the drawable, 8 × 4 here. This has to happen before the
    // attachment and the completeness check.
    ASSERT_TRUE(ctx->renderbufferStorage(GL_RENDERBUFFER_OES, &layer));
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, f.rb);
    ASSERT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
    GLint w = 0, h = 0;
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &w);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);

    // Red everywhere, then green on the bottom row only (GL's row 0).
    glViewport(0, 0, 8, 4);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // Scissor row y = 0 with height 1 is GL's bottom row.
    glScissor(0, 0, 8, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // Presenting flips the rows. GL row 0 is the bottom, while row 0 of the drawable's pixels is
    // the top, so (0,0) is red and (7,3) is green.
    ASSERT_TRUE(ctx->presentRenderbuffer(GL_RENDERBUFFER_OES));
    ASSERT_EQ(layer.presented, 1);
    // The buffer is 8 pixels wide, so pixel (x,y) starts at byte (y × 8 + x) × 4.
    auto px = [&](int x, int y) { return &layer.pixels[(static_cast<size_t>(y) * 8 + x) * 4]; };
    EXPECT_EQ(px(0, 0)[0], 255);  // top row red
    EXPECT_EQ(px(0, 0)[1], 0);
    EXPECT_EQ(px(7, 3)[0], 0);  // bottom row green
    EXPECT_EQ(px(7, 3)[1], 255);

    EAGLContext::setCurrentContext(nullptr);
    EXPECT_EQ(EAGLContext::currentContext(), nullptr);
}

TEST(EAGLContext, ContextsOfOneSharegroupShareTextures) {
    NSAutoreleasePool pool;
    Ref<EAGLContext> main = Ref<EAGLContext>::adopt(EAGLContext::alloc_initWithAPI(kEAGLRenderingAPIOpenGLES1));
    ASSERT_TRUE(main);
    Ref<EAGLContext> loader =
        Ref<EAGLContext>::adopt(EAGLContext::alloc_initWithAPI(kEAGLRenderingAPIOpenGLES1, main->sharegroup()));
    ASSERT_TRUE(loader);
    EXPECT_EQ(loader->sharegroup(), main->sharegroup());
    ASSERT_TRUE(EAGLContext::setCurrentContext(loader));
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const uint8_t texel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // glFinish ensures the upload has completed before switching contexts.
    glFinish();
    ASSERT_TRUE(EAGLContext::setCurrentContext(main));
    // A texture name made on the loader context is valid on main.
    EXPECT_TRUE(glIsTexture(tex));
    glDeleteTextures(1, &tex);
    EAGLContext::setCurrentContext(nullptr);
}

// eglGetProcAddress answers something for any name; an extension the
// extension string does not name (as a whole word) must leave its entries null.
TEST(GLExtensions, OnlyNamedExtensionsGetTheirEntries) {
    NSAutoreleasePool pool;
    Ref<EAGLContext> ctx = Ref<EAGLContext>::adopt(EAGLContext::alloc_initWithAPI(kEAGLRenderingAPIOpenGLES1));
    ASSERT_TRUE(ctx) << EAGLContext::lastError();
    ASSERT_TRUE(EAGLContext::setCurrentContext(ctx));
    // Whatever happens below, the driver's own entries come back for the tests after this one.
    struct DriversOwn {
        EAGLContext* context;
        ~DriversOwn() {
            EAGLContext::setCurrentContext(context);
            lqLoadGLExtensions();
            EAGLContext::setCurrentContext(nullptr);
        }
    } restore{ctx};

    struct Case {
        const char* extensions;
        bool framebuffer, discard, multisample, mapbuffer;
    };
    // Matching is by whole word. "GL_OES_mapbuffer_range" does not enable mapbuffer, and
    // "GL_XOES_framebuffer_object" does not enable framebuffer objects. A null or empty string
    // enables nothing. generateMipmap follows the framebuffer extension.
    const Case cases[] = {
        {nullptr, false, false, false, false},
        {"", false, false, false, false},
        {"GL_OES_framebuffer_object", true, false, false, false},
        {"GL_OES_mapbuffer_range GL_XOES_framebuffer_object GL_EXT_discard_framebuffer", false, true, false, false},
        {"GL_OES_mapbuffer GL_APPLE_framebuffer_multisample", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions ? c.extensions : "(none)");
        lqLoadGLExtensions(c.extensions);
        EXPECT_EQ(lq_glGenFramebuffersOES != nullptr, c.framebuffer);
        EXPECT_EQ(EAGLContext::supportsFramebufferObjects(), c.framebuffer);
        EXPECT_EQ(lq_glGenerateMipmapOES != nullptr, c.framebuffer);
        EXPECT_EQ(lq_glDiscardFramebufferEXT != nullptr, c.discard);
        EXPECT_EQ(lq_glRenderbufferStorageMultisampleAPPLE != nullptr, c.multisample);
        EXPECT_EQ(lq_glResolveMultisampleFramebufferAPPLE != nullptr, c.multisample);
        EXPECT_EQ(lq_glMapBufferOES != nullptr, c.mapbuffer);
        EXPECT_EQ(lq_glUnmapBufferOES != nullptr, c.mapbuffer);
    }

    // The driver's own list: the multisample pair only when it is named there.
    lqLoadGLExtensions();
    // Padding with spaces lets the whole-word search also match the first and last names.
    std::string named = std::string(" ") + reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) + " ";
    bool multisample = named.find(" GL_APPLE_framebuffer_multisample ") != std::string::npos;
    EXPECT_EQ(lq_glRenderbufferStorageMultisampleAPPLE != nullptr, multisample);
    // The driver is expected to name the framebuffer object extension.
    EXPECT_NE(lq_glGenFramebuffersOES, nullptr);
}

TEST(EAGLContext, RefusesOtherAPIs) {
    NSAutoreleasePool pool;
    // For API value 2, null comes back instead of a context.
    EXPECT_EQ(EAGLContext::alloc_initWithAPI(2), nullptr);
}

}  // namespace
