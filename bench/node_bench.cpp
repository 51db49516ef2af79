// Frame cost against node count: a scheduler tick (a tenth of the nodes turn
// in their per-frame update, which dirties their transforms) and a visit of
// the whole tree with its GL matrix work, in trees of realistic depth (fan-out
// 10: 1k nodes are 3 levels deep, 10k are 4, 100k are 5). Runs on Mesa through
// EGL with no display; the per_node counter is the time one node adds to a frame.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/actions/CCActionManager.h"
#include "engine/core/CCNode.h"
#include "engine/core/CCScheduler.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSAutoreleasePool.h"

namespace {

bool makeGLContext() {
    static const bool ok = [] {
        EGLDisplay display = EGL_NO_DISPLAY;
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
            display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
        }
        const EGLint configAttrs[] = {
            EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_RED_SIZE, 8, EGL_NONE};
        EGLConfig config;
        EGLint n = 0;
        if (!eglChooseConfig(display, configAttrs, &config, 1, &n) || n < 1) return false;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttrs);
        const EGLint surfaceAttrs[] = {EGL_WIDTH, 480, EGL_HEIGHT, 320, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttrs);
        if (context == EGL_NO_CONTEXT || surface == EGL_NO_SURFACE) return false;
        if (!eglMakeCurrent(display, surface, surface, context)) return false;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, 480, 0, 320, -1024, 1024);
        glMatrixMode(GL_MODELVIEW);
        glEnableClientState(GL_VERTEX_ARRAY);
        return true;
    }();
    return ok;
}

// A node that turns a little every frame.
class Spinner : public CCNode {
public:
    void update(ccTime dt) override { setRotation(rotation() + 30 * dt); }
};

// A node that submits one small quad from a client array.
class Quad : public CCNode {
public:
    void draw() override {
        static const GLfloat v[] = {0, 0, 4, 0, 0, 4, 4, 4};
        glVertexPointer(2, GL_FLOAT, 0, v);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
};
class SpinningQuad : public Quad {
public:
    void update(ccTime dt) override { setRotation(rotation() + 30 * dt); }
};

template <class Plain, class Moving>
CCNode* makeNode(int index) {
    CCNode* n = (index % 10 == 0) ? static_cast<CCNode*>(lqAllocInit<Moving>([](Moving* m) { return m->init(); }))
                                  : static_cast<CCNode*>(lqAllocInit<Plain>([](Plain* p) { return p->init(); }));
    n->setPosition(ccp(static_cast<float>(index % 480), static_cast<float>((index / 480) % 320)));
    n->setContentSize(CGSizeMake(4, 4));
    n->setAnchorPoint(ccp(0.5f, 0.5f));
    if (index % 3 == 0) n->setScale(1.25f);
    n->_setZOrder((index % 5) - 2);  // some children behind their parent
    return n;
}

// Breadth-first, fan-out 10, `count` nodes in all (root included).
template <class Plain, class Moving>
CCNode* buildTree(int count) {
    CCNode* root = makeNode<Plain, Moving>(1);
    std::vector<CCNode*> level{root};
    int made = 1;
    while (made < count) {
        std::vector<CCNode*> next;
        for (CCNode* parent : level) {
            for (int k = 0; k < 10 && made < count; ++k) {
                CCNode* child = makeNode<Plain, Moving>(made);
                parent->addChild(child, child->zOrder());
                child->release();
                next.push_back(child);
                ++made;
            }
        }
        level.swap(next);
    }
    root->onEnter();
    root->onEnterTransitionDidFinish();
    // Only the moving ones ask for a per-frame update, as most nodes would not.
    std::vector<CCNode*> stack{root};
    while (!stack.empty()) {
        CCNode* n = stack.back();
        stack.pop_back();
        if (dynamic_cast<Moving*>(n)) n->scheduleUpdate();
        if (n->children())
            for (CCNode* c : n->children()->as<CCNode>()) stack.push_back(c);
    }
    return root;
}

void tearDown(CCNode* root) {
    root->onExit();
    root->cleanup();
    root->release();
    CCActionManager::purgeSharedManager();
    CCScheduler::purgeSharedScheduler();
}

template <class Plain, class Moving>
void frameBench(benchmark::State& state, bool finish) {
    if (!makeGLContext()) {
        state.SkipWithError("no OpenGL ES 1 context");
        return;
    }
    NSAutoreleasePool pool;
    const int n = static_cast<int>(state.range(0));
    CCNode* root = buildTree<Plain, Moving>(n);
    CCScheduler* scheduler = CCScheduler::sharedScheduler();
    for (auto _ : state) {
        scheduler->tick(1.0f / 60.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        root->visit();
        if (finish) glFinish();
    }
    state.counters["per_node"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    tearDown(root);
}

// Engine overhead: nodes that draw nothing (tick, transforms, matrix stack).
void BM_FramePlainNodes(benchmark::State& state) { frameBench<CCNode, Spinner>(state, false); }
BENCHMARK(BM_FramePlainNodes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same with every node submitting a quad, and the frame finished on the
// software rasteriser (so this includes Mesa's own cost, not only the engine's).
void BM_FrameDrawingNodes(benchmark::State& state) { frameBench<Quad, SpinningQuad>(state, true); }
BENCHMARK(BM_FrameDrawingNodes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Transform work alone (no GL): world transforms of every node, as hit tests
// and conversions ask for them, after a tick has dirtied a tenth of the tree.
void BM_WorldTransforms(benchmark::State& state) {
    NSAutoreleasePool pool;
    const int n = static_cast<int>(state.range(0));
    CCNode* root = buildTree<CCNode, Spinner>(n);
    std::vector<CCNode*> all;
    std::vector<CCNode*> stack{root};
    while (!stack.empty()) {
        CCNode* c = stack.back();
        stack.pop_back();
        all.push_back(c);
        if (c->children())
            for (CCNode* k : c->children()->as<CCNode>()) stack.push_back(k);
    }
    CCScheduler* scheduler = CCScheduler::sharedScheduler();
    float sink = 0;
    for (auto _ : state) {
        scheduler->tick(1.0f / 60.0f);
        for (CCNode* c : all) sink += c->convertToWorldSpace(CGPointZero).x;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["per_node"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    tearDown(root);
}
BENCHMARK(BM_WorldTransforms)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
