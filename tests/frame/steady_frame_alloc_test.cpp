// A steady frame allocates nothing: after a warm-up, whole headless refreshes
// of a moving sprite scene (actions, self-drawn sprites, a batch node, the GL
// view presented and the screen composed every refresh, as the window backend
// does) are run with every allocation on the main thread counted: C++ `new`
// from anywhere, malloc family calls made by this program's own code. The GL
// driver's own C allocations are its business and are not counted.
//
// The counter replaces the allocator entry points, which the sanitizer build
// replaces itself: there the test is skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/actions/CCAction.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/core/CCDirector.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/platform/EAGLView.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/textures/CCTexture2D.h"
#include "frame/frame_support.h"
#include "host/backends/lqHeadlessBackend.h"
#include "host/backends/lqMallocTuning.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIImage.h"

#define LQ_COUNTS_ALLOCATIONS (!LQ_SANITIZER_ALLOCATOR)

namespace {

std::atomic<bool> gCounting{false};
thread_local bool tCountedThread = false;
std::atomic<long> gAllocations{0};

inline void noteNew() {
    if (gCounting.load(std::memory_order_relaxed) && tCountedThread) gAllocations.fetch_add(1);
}

}  // namespace

#if LQ_COUNTS_ALLOCATIONS

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
extern char __executable_start;
extern char etext;
}

namespace {

// Calls from this program's own code (the engine and host are linked in
// statically); shared libraries, the driver among them, are left out.
inline void noteMalloc(void* caller) {
    if (!gCounting.load(std::memory_order_relaxed) || !tCountedThread) return;
    auto* at = static_cast<char*>(caller);
    if (at >= &__executable_start && at < &etext) gAllocations.fetch_add(1);
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
    noteMalloc(__builtin_return_address(0));
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    noteMalloc(__builtin_return_address(0));
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    noteMalloc(__builtin_return_address(0));
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

void* operator new(size_t n) {
    noteNew();
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    noteNew();
    return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }

#endif  // LQ_COUNTS_ALLOCATIONS

namespace {

#if LQ_COUNTS_ALLOCATIONS
// The headless backend composing the screen every refresh, as the window
// backend does to show it.
class ComposingBackend : public lqHeadlessBackend {
public:
    using lqHeadlessBackend::lqHeadlessBackend;

protected:
    bool showsScreen(int64_t) const override { return true; }
};

CCTexture2D* discTexture() {
    lqImageBuffer pixels(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = pixels.at(x, y);
            int dx = x - 16, dy = y - 16;
            p[0] = 250;
            p[1] = static_cast<uint8_t>(x * 8);
            p[2] = static_cast<uint8_t>(y * 8);
            p[3] = dx * dx + dy * dy < 256 ? 255 : 40;
        }
    return lqAllocInit<CCTexture2D>(
        [&](CCTexture2D* t) { return t->initWithImage(UIImage::imageWithBuffer(std::move(pixels))); });
}

CCAction* wander(int i) {
    CCFiniteTimeAction* there = CCMoveBy::actionWithDuration(0.5f + (i % 5) * 0.1f, CGPointMake(40, (i % 7) * 6 - 18));
    CCFiniteTimeAction* back = CCMoveBy::actionWithDuration(0.5f + (i % 5) * 0.1f, CGPointMake(-40, 18 - (i % 7) * 6));
    return CCRepeatForever::actionWithAction(CCSequence::actionOne(there, back));
}
#endif

TEST(SteadyFrame, RefreshesAllocateNothingOnceWarm) {
#if !LQ_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer's allocator is in place; allocations are not counted";
#else
    lqTuneMallocForFrames();
    NSAutoreleasePool pool;
    lqtest::DirectorScreen screen = lqtest::directorOnScreen();
    ASSERT_TRUE(screen.view) << EAGLContext::lastError();
    CCDirector* director = CCDirector::sharedDirector();

    Ref<CCTexture2D> texture = Ref<CCTexture2D>::adopt(discTexture());
    CCScene* scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccc4(30, 60, 90, 255)));
    CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithTexture(texture.get(), 64);
    scene->addChild(batch);
    for (int i = 0; i < 120; ++i) {
        CCSprite* s = CCSprite::spriteWithTexture(texture.get());
        s->setPosition(CGPointMake(20 + (i * 37) % 280, 20 + (i * 53) % 440));
        s->runAction(wander(i));
        if (i % 2) s->runAction(CCRepeatForever::actionWithAction(CCRotateBy::actionWithDuration(1, 90)));
        if (i < 60) batch->addChild(s);
        else scene->addChild(s, i % 3 - 1);
    }
    director->runWithScene(scene);

    lqCommandLine options;
    ComposingBackend backend(options);
    tCountedThread = true;
    for (int i = 0; i < 30; ++i) backend.refreshOnce();  // warm: scene change, buffers, driver programs
    pool.drain();

    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 120; ++i) backend.refreshOnce();
    gCounting = false;
    tCountedThread = false;
    EXPECT_EQ(gAllocations.load(), 0) << "allocations over 120 steady refreshes";
    // The frames were made and composed: the screen holds the view's picture.
    ASSERT_FALSE(backend.lastScreen().empty());

    director->end();
    backend.refreshOnce();
#endif
}

// The counter counts: a frame-path-like loop that does allocate is seen.
TEST(SteadyFrame, TheCounterSeesAnAllocation) {
#if !LQ_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer's allocator is in place; allocations are not counted";
#else
    tCountedThread = true;
    gAllocations = 0;
    gCounting = true;
    static std::vector<int>* volatile vector;  // kept out of reach of the optimiser
    static void* volatile block;
    vector = new std::vector<int>(10);
    block = std::malloc(16);
    gCounting = false;
    tCountedThread = false;
    std::free(block);
    delete vector;
    EXPECT_EQ(gAllocations.load(), 3);
#endif
}

}  // namespace
