// Frame cost against sprite count, sprites drawn one by one against the same
// sprites under one batch node; either all of them turn every frame (every
// batched quad is recomputed) or none moves (batched quads stay clean). A
// frame is a visit of the tree and glFinish, on Mesa through EGL with no
// display, timed by the clock on the wall (the rasteriser runs on threads of
// its own); per_sprite is the time one sprite adds to a frame.
#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <utility>

#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/support/CGPointExtension.h"
#include "host/eagl/EAGLContext.h"
#include "host/eagl/glext.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIImage.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;

bool makeGLContext() {
    static const bool ok = [] {
        EAGLContext* context = EAGLContext::alloc_initWithAPI(kEAGLRenderingAPIOpenGLES1);  // for the process
        if (!context || !EAGLContext::setCurrentContext(context)) return false;
        GLuint framebuffer = 0, colour = 0;
        glGenFramebuffersOES(1, &framebuffer);
        glGenRenderbuffersOES(1, &colour);
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, colour);
        glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, kWidth, kHeight);
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colour);
        if (glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) return false;
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, kWidth, 0, kHeight, -1024, 1024);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The director's drawing state.
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        return true;
    }();
    return ok;
}

CCTexture2D* makeTexture() {
    lqImageBuffer pixels(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = pixels.at(x, y);
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 4);
            p[2] = 128;
            p[3] = 255;
        }
    UIImage* image = UIImage::imageWithBuffer(std::move(pixels), 1, true);
    return lqAllocInit<CCTexture2D>([&](CCTexture2D* t) { return t->initWithImage(image); });
}

// batched: 0 sprite by sprite, 1 under a batch node. moving: 0 still, 1 every sprite turns each frame.
void BM_SpriteFrame(benchmark::State& state, bool batched, bool moving) {
    if (!makeGLContext()) {
        state.SkipWithError("no OpenGL ES 1 context");
        return;
    }
    NSAutoreleasePool pool;
    const int count = static_cast<int>(state.range(0));
    CCTexture2D* texture = makeTexture();
    CCNode* root = batched ? static_cast<CCNode*>(CCSpriteBatchNode::batchNodeWithTexture(texture, count))
                           : CCNode::node();
    root->retain();
    for (int i = 0; i < count; ++i) {
        CCSprite* s = CCSprite::spriteWithTexture(texture, CGRectMake((i % 4) * 16.0f, (i / 4 % 4) * 16.0f, 16, 16));
        s->setPosition(ccp(static_cast<float>(i * 7 % kWidth), static_cast<float>(i * 13 % kHeight)));
        s->setRotation(static_cast<float>(i % 360));
        root->addChild(s);
    }
    pool.drain();

    CCArray* sprites = root->children();
    float turn = 0;
    for (auto _ : state) {
        if (moving) {
            turn += 1;
            for (CCSprite* s : sprites->as<CCSprite>()) s->setRotation(turn);
        }
        root->visit();
        glFinish();
    }
    state.counters["per_sprite"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    root->release();
    texture->release();
}

}  // namespace

BENCHMARK_CAPTURE(BM_SpriteFrame, unbatched_still, false, false)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SpriteFrame, batched_still, true, false)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SpriteFrame, unbatched_moving, false, true)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SpriteFrame, batched_moving, true, true)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
