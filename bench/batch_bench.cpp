// The engine's own per-sprite work for moving sprites under batch nodes, apart
// from the driver: each iteration moves every sprite (setPosition) and has the
// batch nodes bring their quads up to date, as a frame does before it hands
// them to GL. Sprites are made as the sprite benchmark makes them, each
// batched one followed by a self-drawn one, so their memory lies as it does
// there.
// The per_sprite counter is what one moving batched sprite costs a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/CCDirector.h"
#include "engine/platform/EAGLView.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureAtlas.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/lqImageBuffer.h"

namespace {

CCTexture2D* sharedTexture() {
    static CCTexture2D* texture = [] {
        NSAutoreleasePool pool;
        CCDirector* director = CCDirector::sharedDirector();
        EAGLView* view = EAGLView::viewWithFrame(CGRectMake(0, 0, 480, 320), kEAGLColorFormatRGBA8);
        if (!view) return static_cast<CCTexture2D*>(nullptr);
        director->setOpenGLView(view);
        lqImageBuffer pixels(32, 32);
        return lqAllocInit<CCTexture2D>(
            [&](CCTexture2D* t) { return t->initWithImage(UIImage::imageWithBuffer(pixels)); });
    }();
    return texture;
}

void BM_MovingBatchedSprites(benchmark::State& state) {
    CCTexture2D* texture = sharedTexture();
    if (!texture) {
        state.SkipWithError("no OpenGL ES 1 context");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    NSAutoreleasePool pool;
    std::vector<Ref<CCSpriteBatchNode>> batches;
    std::vector<Ref<CCSprite>> others;
    std::vector<CCSprite*> sprites;
    for (int i = 0; i < n; ++i) {
        if (i % kCCTextureAtlasMaxQuads == 0)
            batches.emplace_back(CCSpriteBatchNode::batchNodeWithTexture(
                texture, std::min(static_cast<uint32_t>(n - i), kCCTextureAtlasMaxQuads)));
        CCSprite* s = CCSprite::spriteWithTexture(texture);
        batches.back()->addChild(s);
        sprites.push_back(s);
        others.emplace_back(CCSprite::spriteWithTexture(texture));
    }
    float t = 0;
    for (auto _ : state) {
        t += 1;
        for (int i = 0; i < n; ++i)
            sprites[i]->setPosition(CGPointMake(t + static_cast<float>(i % 900), static_cast<float>(i % 600)));
        for (auto& b : batches) b->updateQuads();
        benchmark::ClobberMemory();
    }
    state.counters["per_sprite"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (auto& b : batches) b->removeAllChildrenWithCleanup(true);
    pool.drain();
}
BENCHMARK(BM_MovingBatchedSprites)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
