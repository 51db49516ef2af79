// Frames nobody reads (a headless run without captures) do not pile up in the
// GL driver: each present hands its frame to the renderer, so once the
// driver's pools have filled, further frames take no more memory.
//
// Under a sanitizer its own allocator keeps the books: there the test is
// skipped.
#include <gtest/gtest.h>

#include <malloc.h>

#include "engine/core/CCDirector.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/platform/EAGLView.h"
#include "engine/sprites/CCSprite.h"
#include "engine/textures/CCTexture2D.h"
#include "frame/frame_support.h"
#include "host/backends/lqHeadlessBackend.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/lqImageBuffer.h"

namespace {

// Memory the process's allocations hold, in megabytes.
double heldMB() {
    struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024 * 1024);
}

TEST(UnreadFrames, DoNotPileUpInTheDriver) {
    if (LQ_SANITIZER_ALLOCATOR) GTEST_SKIP() << "the sanitizer's allocator is in place";
    NSAutoreleasePool pool;
    lqtest::DirectorScreen screen = lqtest::directorOnScreen();
    ASSERT_TRUE(screen.view) << EAGLContext::lastError();
    CCDirector* director = CCDirector::sharedDirector();

    lqImageBuffer pixels(16, 16);
    for (int i = 0; i < 16 * 16; ++i) pixels.pixels[static_cast<size_t>(i) * 4 + 3] = 255;
    Ref<CCTexture2D> texture = Ref<CCTexture2D>::adopt(lqAllocInit<CCTexture2D>(
        [&](CCTexture2D* t) { return t->initWithImage(UIImage::imageWithBuffer(std::move(pixels))); }));
    CCScene* scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccc4(30, 60, 90, 255)));
    for (int i = 0; i < 400; ++i) {
        CCSprite* s = CCSprite::spriteWithTexture(texture.get());
        s->setPosition(CGPointMake(8 + (i * 37) % 300, 8 + (i * 53) % 460));
        scene->addChild(s);
    }
    director->runWithScene(scene);

    lqCommandLine options;
    lqHeadlessBackend backend(options);
    // The driver's own pools fill over the first hundreds of frames, then
    // stay: a window after that shows whether frames still pile up.
    for (int i = 0; i < 1000; ++i) backend.refreshOnce();
    pool.drain();
    double before = heldMB();
    for (int i = 0; i < 400; ++i) backend.refreshOnce();
    double after = heldMB();
    EXPECT_LT(after - before, 2) << "allocations held went from " << before << " MB to " << after << " MB";

    director->end();
    backend.refreshOnce();
}

}  // namespace
