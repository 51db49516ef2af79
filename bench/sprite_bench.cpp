// Frame cost of many moving sprites, drawn three ways in one run so the
// ratios between them hold however busy the machine is:
//
//   raw      a hand-written GL ES 1.1 loop: every quad computed on the CPU
//            into one buffer object and drawn with one call per 16k quads,
//            the fastest this renderer draws the picture;
//   batched  the engine, all sprites under one batch node;
//   sprites  the engine, every sprite drawing itself.
//
// The picture: N blended 32x32 sprites moving across a 960x640 offscreen
// view. An engine frame is the director's own frame (scheduler tick, clear,
// visit, present), as the game runs it headless; every frame of every way
// ends in glFinish (the rasteriser runs on threads of its own) and is timed
// on the wall clock. The ways take turns in short rounds so that load from
// elsewhere falls on all three alike. The process keeps the game's malloc
// settings.
//
//   lq_sprite_bench [--frames=F] [--rounds=R] [--counts=N,N,...] [--ways=raw,batched,sprites]
//                   [--no-search] [--cpu]
//
// --cpu adds, for each N, each way's median CPU time on the drawing thread.
//
// Prints, for each N, each way's median frame time and its ratio to raw (the
// median of the rounds' ratios);
// then, for each way, the largest N whose median frame holds 60 frames a
// second (found by halving between the measured counts).
#include <GLES/gl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/CCDirector.h"
#include "engine/core/CCScene.h"
#include "engine/platform/EAGLView.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureAtlas.h"
#include "host/backends/lqMallocTuning.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIImage.h"

namespace {

constexpr int kWidth = 960, kHeight = 640, kSide = 32;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// Where each sprite is and where it is going; every way moves its own copy
// the same way, bouncing off the edges.
struct Motion {
    std::vector<float> x, y, vx, vy;

    explicit Motion(int n) : x(n), y(n), vx(n), vy(n) {
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < n; ++i) {
            x[i] = kSide / 2 + next() * (kWidth - kSide);
            y[i] = kSide / 2 + next() * (kHeight - kSide);
            vx[i] = (next() - 0.5f) * 6;
            vy[i] = (next() - 0.5f) * 6;
        }
    }
    void step() {
        const float lo = kSide / 2, hx = kWidth - kSide / 2, hy = kHeight - kSide / 2;
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] += vx[i];
            y[i] += vy[i];
            if (x[i] < lo || x[i] > hx) vx[i] = -vx[i];
            if (y[i] < lo || y[i] > hy) vy[i] = -vy[i];
        }
    }
};

// A soft disc, straight alpha as images come; premultiplied as the engine
// loads images with alpha.
lqImageBuffer discPixels(bool premultiplied) {
    lqImageBuffer pixels(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            float dx = x + 0.5f - kSide / 2.0f, dy = y + 0.5f - kSide / 2.0f;
            float d = std::sqrt(dx * dx + dy * dy) / (kSide / 2.0f);
            auto a = static_cast<uint8_t>(255 * std::clamp(1.2f - d, 0.0f, 1.0f));
            auto mul = [&](int c) { return static_cast<uint8_t>(premultiplied ? (c * a + 127) / 255 : c); };
            uint8_t* p = pixels.at(x, y);
            p[0] = mul(255);
            p[1] = mul(160);
            p[2] = mul(60);
            p[3] = a;
        }
    return pixels;
}

// The raw loop: its own texture and buffers, only the arrays the picture
// needs (positions and texture coordinates; the colour is constant), the
// director's drawing state set by hand and put back as the director leaves
// it between frames.
class RawLoop {
public:
    explicit RawLoop(int n) : motion_(n), verts_(static_cast<size_t>(n) * 4), indices_(static_cast<size_t>(n) * 6) {
        lqImageBuffer pixels = discPixels(true);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.pixels.data());
        for (int i = 0; i < n; ++i) {
            const uint16_t b = static_cast<uint16_t>(i * 4);
            const uint16_t q[6] = {b,
                                   static_cast<uint16_t>(b + 1),
                                   static_cast<uint16_t>(b + 2),
                                   static_cast<uint16_t>(b + 3),
                                   static_cast<uint16_t>(b + 2),
                                   static_cast<uint16_t>(b + 1)};
            std::memcpy(&indices_[static_cast<size_t>(i) * 6], q, sizeof q);
        }
        glGenBuffers(2, buffers_);
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts_.size() * sizeof(Vertex)), nullptr,
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        size_t perCall = std::min<size_t>(kPerCall, static_cast<size_t>(n));
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(perCall * 6 * sizeof(uint16_t)), indices_.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~RawLoop() {
        glDeleteBuffers(2, buffers_);
        glDeleteTextures(1, &texture_);
    }

    void frame() {
        motion_.step();
        const float h = kSide / 2.0f;
        for (size_t i = 0; i < motion_.x.size(); ++i) {
            float x0 = motion_.x[i] - h, y0 = motion_.y[i] - h, x1 = x0 + kSide, y1 = y0 + kSide;
            Vertex* v = &verts_[i * 4];
            v[0] = {x0, y1, 0, {255, 255, 255, 255}, 0, 0};
            v[1] = {x0, y0, 0, {255, 255, 255, 255}, 0, 1};
            v[2] = {x1, y1, 0, {255, 255, 255, 255}, 1, 0};
            v[3] = {x1, y0, 0, {255, 255, 255, 255}, 1, 1};
        }
        glClear(GL_COLOR_BUFFER_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glColor4ub(255, 255, 255, 255);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // The quads into a buffer object, the indices in one made once.
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(verts_.size() * sizeof(Vertex)), verts_.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        // 16-bit indices reach 16k quads; larger counts go in slices.
        for (size_t first = 0; first < motion_.x.size(); first += kPerCall) {
            size_t count = std::min(kPerCall, motion_.x.size() - first);
            const auto at = reinterpret_cast<const GLvoid*>(first * 4 * sizeof(Vertex));
            glVertexPointer(3, GL_FLOAT, sizeof(Vertex), at);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), static_cast<const char*>(at) + offsetof(Vertex, c));
            glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), static_cast<const char*>(at) + offsetof(Vertex, u));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glFinish();
    }

private:
    struct Vertex {
        float x, y, z;
        uint8_t c[4];
        float u, v;
    };
    static constexpr size_t kPerCall = 16384;
    Motion motion_;
    std::vector<Vertex> verts_;
    std::vector<uint16_t> indices_;
    GLuint texture_ = 0;
    GLuint buffers_[2] = {};
};

// Both engine ways live in one scene; the way not being timed is hidden, so
// its visit stops at its root.
class EngineScene {
public:
    EngineScene(CCTexture2D* texture, int n) : batchMotion_(n), spriteMotion_(n) {
        NSAutoreleasePool pool;
        scene_ = CCScene::node();
        batch_ = CCNode::node();
        single_ = CCNode::node();
        CCSpriteBatchNode* atlas = nullptr;
        for (int i = 0; i < n; ++i) {
            // As many batch nodes as the atlas's 16-bit indices call for.
            if (i % kCCTextureAtlasMaxQuads == 0) {
                uint32_t left = static_cast<uint32_t>(n - i);
                atlas = CCSpriteBatchNode::batchNodeWithTexture(texture, std::min(left, kCCTextureAtlasMaxQuads));
                batch_->addChild(atlas);
            }
            CCSprite* b = CCSprite::spriteWithTexture(texture);
            b->setPosition(CGPointMake(batchMotion_.x[i], batchMotion_.y[i]));
            atlas->addChild(b);
            batchSprites_.push_back(b);
            CCSprite* s = CCSprite::spriteWithTexture(texture);
            s->setPosition(CGPointMake(spriteMotion_.x[i], spriteMotion_.y[i]));
            single_->addChild(s);
            singleSprites_.push_back(s);
        }
        scene_->addChild(batch_);
        scene_->addChild(single_);
        CCDirector* director = CCDirector::sharedDirector();
        if (director->runningScene()) director->replaceScene(scene_.get());
        else director->runWithScene(scene_.get());
        show(true);
        director->drawScene();  // the scene change happens in a frame
        glFinish();
        pool.drain();
    }

    void show(bool batched) {
        batch_->setVisible(batched);
        single_->setVisible(!batched);
    }

    void frame(bool batched) {
        Motion& m = batched ? batchMotion_ : spriteMotion_;
        std::vector<CCSprite*>& sprites = batched ? batchSprites_ : singleSprites_;
        m.step();
        for (size_t i = 0; i < sprites.size(); ++i) sprites[i]->setPosition(CGPointMake(m.x[i], m.y[i]));
        CCDirector::sharedDirector()->drawScene();
        glFinish();
    }

private:
    Motion batchMotion_, spriteMotion_;
    Ref<CCScene> scene_;
    CCNode* batch_ = nullptr;  // the batch nodes' parent; both held by the scene
    CCNode* single_ = nullptr;
    std::vector<CCSprite*> batchSprites_, singleSprites_;
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

enum Way { kRaw, kBatched, kSprites, kWays };
const char* const kWayNames[kWays] = {"raw GL ES loop", "engine, batch nodes", "engine, self-drawn"};
const char* const kWayKeys[kWays] = {"raw", "batched", "sprites"};

struct Options {
    int frames = 12;  // per way per round
    int rounds = 6;
    std::vector<int> counts{1000, 5000, 10000, 20000};
    bool search = true;
    bool cpu = false;
    std::vector<Way> ways{kRaw, kBatched, kSprites};
};

struct Measured {
    std::vector<double> ms = std::vector<double>(kWays, 0);     // median frame of each way
    std::vector<double> ratio = std::vector<double>(kWays, 0);  // to raw: median of the rounds' ratios
};

// Median frame time of each way at n sprites, the ways taking turns; with
// `cpu`, the median CPU time of the drawing thread instead (the engine's and
// the driver's work before the rasteriser's threads take over). Each ratio
// to raw is the median over the rounds of the ways' medians within a round:
// a round is short, so load from elsewhere that comes and goes falls on the
// ways it compares alike.
Measured measure(CCTexture2D* texture, int n, int frames, int rounds, const std::vector<Way>& ways, bool cpu = false) {
    RawLoop raw(n);
    EngineScene engine(texture, n);
    std::vector<std::vector<double>> times(kWays);
    std::vector<std::vector<double>> roundRatios(kWays);
    auto run = [&](Way w, int count, std::vector<double>* kept) {
        if (w != kRaw) engine.show(w == kBatched);
        for (int f = 0; f < count; ++f) {
            double t0 = cpu ? threadCpuMs() : nowMs();
            if (w == kRaw) raw.frame();
            else engine.frame(w == kBatched);
            if (kept) kept->push_back((cpu ? threadCpuMs() : nowMs()) - t0);
        }
    };
    for (Way w : ways) run(w, 3, nullptr);  // warm caches and buffers
    // Each round starts with the next way, so no way always follows the same one.
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::vector<double>> round(kWays);
        for (size_t i = 0; i < ways.size(); ++i) {
            Way w = ways[(i + static_cast<size_t>(r)) % ways.size()];
            run(w, frames, &round[w]);
            times[w].insert(times[w].end(), round[w].begin(), round[w].end());
        }
        if (!round[kRaw].empty())
            for (Way w : ways) roundRatios[w].push_back(median(round[w]) / median(round[kRaw]));
    }
    Measured m;
    for (Way w : ways) {
        m.ms[w] = median(times[w]);
        m.ratio[w] = median(roundRatios[w]);
    }
    return m;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--frames=", 0) == 0) o.frames = std::max(1, std::atoi(a.c_str() + 9));
        else if (a.rfind("--rounds=", 0) == 0) o.rounds = std::max(1, std::atoi(a.c_str() + 9));
        else if (a == "--no-search") o.search = false;
        else if (a == "--cpu") o.cpu = true;
        else if (a.rfind("--ways=", 0) == 0) {  // to profile one way alone: raw, batched, sprites
            o.ways.clear();
            for (int w = 0; w < kWays; ++w)
                if (a.find(kWayKeys[w]) != std::string::npos) o.ways.push_back(static_cast<Way>(w));
        } else if (a.rfind("--counts=", 0) == 0) {
            o.counts.clear();
            std::string list = a.substr(9);
            for (size_t p = 0; p < list.size();) {
                size_t c = list.find(',', p);
                if (c == std::string::npos) c = list.size();
                int n = std::atoi(list.substr(p, c - p).c_str());
                if (n > 0) o.counts.push_back(n);
                p = c + 1;
            }
            std::sort(o.counts.begin(), o.counts.end());
        } else {
            std::fprintf(stderr,
                         "usage: %s [--frames=F] [--rounds=R] [--counts=N,N,...] [--ways=raw,batched,sprites] "
                         "[--no-search] [--cpu]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    if (o.counts.empty()) o.counts = Options().counts;
    if (o.ways.empty()) o.ways = Options().ways;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    lqTuneMallocForFrames();
    Options opt = parse(argc, argv);

    NSAutoreleasePool pool;
    CCDirector::setDirectorType(kCCDirectorLoopDisplayLink);
    CCDirector* director = CCDirector::sharedDirector();
    EAGLView* view = EAGLView::viewWithFrame(CGRectMake(0, 0, kWidth, kHeight), kEAGLColorFormatRGBA8);
    if (!view) {
        std::fprintf(stderr, "no OpenGL ES 1 context: %s\n", EAGLContext::lastError().c_str());
        return 1;
    }
    director->setOpenGLView(view);
    view->layoutSubviews();
    CCTexture2D* texture = lqAllocInit<CCTexture2D>(
        [](CCTexture2D* t) { return t->initWithImage(UIImage::imageWithBuffer(discPixels(false))); });
    pool.drain();

    std::printf("N blended %dx%d sprites moving over a %dx%d offscreen view; median of %d frames x %d rounds\n", kSide,
                kSide, kWidth, kHeight, opt.frames, opt.rounds);
    std::printf("%8s  %12s  %21s  %21s\n", "N", "raw ms", "batch node ms (ratio)", "self-drawn ms (ratio)");
    const std::vector<Way>& all = opt.ways;
    if (std::find(all.begin(), all.end(), kRaw) == all.end()) opt.search = false;
    std::vector<std::vector<double>> table;
    for (int n : opt.counts) {
        Measured measured = measure(texture, n, opt.frames, opt.rounds, all);
        const std::vector<double>& m = measured.ms;
        table.push_back(m);
        std::printf("%8d  %12.2f  %12.2f (%5.2fx)  %12.2f (%5.2fx)\n", n, m[kRaw], m[kBatched],
                    measured.ratio[kBatched], m[kSprites], measured.ratio[kSprites]);
        if (opt.cpu) {
            std::vector<double> c = measure(texture, n, opt.frames, opt.rounds, all, true).ms;
            std::printf("%8s  %12.2f  %12.2f           %12.2f           (drawing thread's CPU ms)\n", "", c[kRaw],
                        c[kBatched], c[kSprites]);
        }
        std::fflush(stdout);
    }

    if (opt.search) {
        std::printf("largest N holding 60 frames/s (median frame <= %.2f ms):\n", kFrameBudgetMs);
        for (Way w : all) {
            // Between the last measured count that holds and the next that does not.
            int lo = 0, hi = 0;
            for (size_t i = 0; i < opt.counts.size(); ++i) {
                if (table[i][w] <= kFrameBudgetMs) lo = opt.counts[i];
                else if (!hi) hi = opt.counts[i];
            }
            if (lo && hi && hi < lo) hi = 0;  // noise: a smaller count missed, a larger held
            if (!hi) {
                hi = std::max(lo, opt.counts.back()) * 2;
                while (measure(texture, hi, opt.frames, 2, {w}).ms[w] <= kFrameBudgetMs && hi < 1 << 20) {
                    lo = hi;
                    hi *= 2;
                }
            }
            while (hi - lo > std::max(100, hi / 100)) {
                int mid = (lo + hi) / 2;
                if (measure(texture, mid, opt.frames, 2, {w}).ms[w] <= kFrameBudgetMs) lo = mid;
                else hi = mid;
            }
            std::printf("  %-20s %8d\n", kWayNames[w], lo);
            std::fflush(stdout);
        }
    }

    director->end();
    director->drawScene();
    texture->release();
    return 0;
}
