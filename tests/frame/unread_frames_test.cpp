// Frames nobody reads (a headless run without captures) do not pile up in the
// GL driver: each present hands its frame to the renderer, so once the
// driver's pools have filled, further frames take no more memory.
//
// The software rasteriser draws on threads of its own, and on a busy machine
// they fall behind: the driver then keeps more frames in flight, each with
// megabytes of binned drawing, and keeps that memory once it has it. That
// says nothing about frames left unread, so this program has the rasteriser
// draw on the thread that flushes: what the driver holds after a frame then
// follows from the frames given to it alone, however busy the machine.
//
// Under a sanitizer its own allocator keeps the books: there the test is
// skipped.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>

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

// Before any GL context is made (static initialisation): no rasteriser threads.
const bool kRasteriseOnTheCallingThread = ::setenv("LP_NUM_THREADS", "0", 1) == 0;

// Memory the process's allocations hold, in megabytes.
double heldMB() {
    struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024 * 1024);
}

TEST(UnreadFrames, DoNotPileUpInTheDriver) {
    if (LQ_SANITIZER_ALLOCATOR) GTEST_SKIP() << "the sanitizer's allocator is in place";
    ASSERT_TRUE(kRasteriseOnTheCallingThread);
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
    // stay: a window after that shows whether frames still pile up. Frames
    // left in the driver grow what it holds frame after frame (by about a
    // third of a megabyte each here) until it flushes them itself, so the
    // largest climb within the window is the measure, not its two ends.
    for (int i = 0; i < 1000; ++i) backend.refreshOnce();
    pool.drain();
    double low = heldMB(), climb = 0, lowAt = low, highAt = low;
    for (int i = 0; i < 400; ++i) {
        backend.refreshOnce();
        const double held = heldMB();
        if (held - low > climb) {
            climb = held - low;
            lowAt = low;
            highAt = held;
        }
        low = std::min(low, held);
    }
    EXPECT_LT(climb, 2) << "allocations held climbed from " << lowAt << " MB to " << highAt << " MB";

    director->end();
    backend.refreshOnce();
}

}  // namespace
