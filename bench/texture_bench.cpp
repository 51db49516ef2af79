// Texture and file loading: inflating zlib data in memory and from gzip and
// CCZ files, base64, TGA, making textures from decoded images in each pixel
// format, PVR files, text textures, and the texture cache's full path (PNG
// decode and upload) against a cache hit. Runs on Mesa through EGL with no
// display. Compare within a family (bytes_per_second, or one case against
// another), not absolute times.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/support/TGAlib.h"
#include "engine/support/ZipUtils.h"
#include "engine/support/base64.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureCache.h"
#include "engine/textures/CCTexturePVR.h"
#include "host/eagl/EAGLContext.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/lqResources.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Creates one OpenGL ES 1 context on the first call and makes it current; the result is kept in a
// static, so every later call returns the same answer and a failure makes each GL benchmark skip.
bool glReady() {
    static const bool ok = [] {
        EAGLContext* context = EAGLContext::alloc_initWithAPI(kEAGLRenderingAPIOpenGLES1);  // for the process
        return context && EAGLContext::setCurrentContext(context);
    }();
    return ok;
}

// A scratch directory for the run's files.
const std::string& scratch() {
    // Made once per process: mkdtemp fills the X's of the name in place, and on failure the files
    // go straight into /tmp with no removal registered at exit.
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "lqbench-XXXXXX").string();
        if (!mkdtemp(t.data())) return std::string("/tmp");
        std::atexit([] { std::filesystem::remove_all(scratch()); });
        return t;
    }();
    return dir;
}

// Returns the path even when the file could not be opened; an existing file of the same name is
// overwritten.
std::string writeFile(const std::string& name, const Bytes& b) {
    std::string path = scratch() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    return path;
}

// Image-like content: smooth ramps, as art compresses.
Bytes content(size_t n) {
    Bytes b(n);
    // Runs of seven equal bytes (i = 0..6 give 0, i = 7 gives 1), the pattern changing every 4096
    // bytes through the XOR, so deflate finds long matches.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i / 7) ^ (i >> 12));
    return b;
}

// windowBits 15 gives a zlib stream and 31 (15 + 16) a gzip one; the output buffer is
// deflateBound's worst case plus slack, so a single Z_FINISH call completes the stream and
// total_out is its length.
Bytes deflated(const Bytes& in, int windowBits) {
    z_stream s{};
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&s, in.size()) + 32);
    s.next_in = const_cast<uint8_t*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

lqImageBuffer picture(int w, int h) {
    lqImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            // Coordinates wrap into bytes, so a 256 x 256 picture takes each value once per axis;
            // alpha falls from 255 to 192 over every 64 columns, giving the image real
            // transparency.
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = static_cast<uint8_t>(255 - (x & 0x3F));
        }
    return img;
}

void BM_InflateMemory(benchmark::State& state) {
    Bytes raw = content(static_cast<size_t>(state.range(0)));
    Bytes z = deflated(raw, 15);
    for (auto _ : state) {
        unsigned char* out = nullptr;
        int n = ccInflateMemory(z.data(), static_cast<unsigned>(z.size()), &out);
        benchmark::DoNotOptimize(n);
        std::free(out);
    }
    // Counts uncompressed bytes, so bytes_per_second lines up with the gzip and CCZ cases of the
    // same size.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InflateMemory)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20);

void BM_InflateGZipFile(benchmark::State& state) {
    // windowBits 31 writes a gzip file, header and trailer included.
    std::string path = writeFile("b.gz", deflated(content(static_cast<size_t>(state.range(0))), 31));
    for (auto _ : state) {
        unsigned char* out = nullptr;
        benchmark::DoNotOptimize(ccInflateGZipFile(path.c_str(), &out));
        std::free(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InflateGZipFile)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20);

void BM_InflateCCZFile(benchmark::State& state) {
    Bytes raw = content(static_cast<size_t>(state.range(0)));
    // A 16-byte CCZ header: the magic and fixed fields as written, then the uncompressed length
    // most significant byte first, so 65536 bytes give 00 01 00 00.
    Bytes file = {'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
    auto n = static_cast<uint32_t>(raw.size());
    for (int shift : {24, 16, 8, 0}) file.push_back(static_cast<uint8_t>(n >> shift));
    Bytes z = deflated(raw, 15);
    file.insert(file.end(), z.begin(), z.end());
    std::string path = writeFile("b.ccz", file);
    for (auto _ : state) {
        unsigned char* out = nullptr;
        benchmark::DoNotOptimize(ccInflateCCZFile(path.c_str(), &out));
        std::free(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InflateCCZFile)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20);

void BM_Base64Decode(benchmark::State& state) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) {
        // 7 and 64 share no factor, so i * 7 % 64 walks every character of the alphabet before
        // repeating; a newline after each 76 characters makes MIME-style lines, and both lengths
        // are multiples of four, so no padding is needed.
        text += alphabet[(i * 7) % 64];
        if (i % 76 == 75) text += '\n';
    }
    for (auto _ : state) {
        unsigned char* out = nullptr;
        benchmark::DoNotOptimize(base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                              static_cast<unsigned>(text.size()), &out));
        std::free(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(64 << 10)->Arg(1 << 20);

void BM_TGALoad(benchmark::State& state) {
    int side = static_cast<int>(state.range(0));
    Bytes file(18, 0);
    // An 18-byte TGA header: image type 2 (uncompressed true colour), width and height
    // little-endian at bytes 12 and 14 (512 gives 00 02), 24 bits per pixel at byte 16, everything
    // else zero.
    file[2] = 2;
    file[12] = static_cast<uint8_t>(side & 0xFF);
    file[13] = static_cast<uint8_t>(side >> 8);
    file[14] = file[12];
    file[15] = file[13];
    file[16] = 24;
    Bytes pixels = content(static_cast<size_t>(side) * side * 3);
    file.insert(file.end(), pixels.begin(), pixels.end());
    std::string path = writeFile("b.tga", file);
    for (auto _ : state) {
        sImageTGA* t = tgaLoad(path.c_str());
        benchmark::DoNotOptimize(t->pixels);
        tgaDestroy(t);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_TGALoad)->Arg(64)->Arg(512);

// A decoded 256 x 256 image to a texture in each format the image path makes.
void BM_TextureFromImage(benchmark::State& state) {
    if (!glReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    NSAutoreleasePool pool;
    UIImage* image = UIImage::imageWithBuffer(picture(256, 256), 1, true);
    // Retained across the loop, balanced by the release after it.
    image->retain();
    CCPixelFormatCode saved = CCTexture2D::defaultAlphaPixelFormat();
    // range(0) is the pixel format the image is converted into; the previous default is restored
    // after the loop so later benchmarks see the usual format.
    CCTexture2D::setDefaultAlphaPixelFormat(static_cast<CCPixelFormatCode>(state.range(0)));
    for (auto _ : state) {
        CCTexture2D* t = lqAllocInit<CCTexture2D>([&](CCTexture2D* x) { return x->initWithImage(image); });
        benchmark::DoNotOptimize(t);
        t->release();
    }
    // Waits for the GL work queued during the loop before the format is put back.
    glFinish();
    CCTexture2D::setDefaultAlphaPixelFormat(saved);
    image->release();
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_TextureFromImage)
    ->Arg(kCCPixelFormatRGBA8888)
    ->Arg(kCCPixelFormatRGBA4444)
    ->Arg(kCCPixelFormatRGB5A1)
    ->Arg(kCCPixelFormatRGB565)
    ->Arg(kCCPixelFormatA8);

// A 256 x 256 RGBA4444 PVR with its mip chain, plain and as CCZ.
void BM_PVRFile(benchmark::State& state) {
    if (!glReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    NSAutoreleasePool pool;
    Bytes body;
    for (uint32_t side = 256; side >= 1; side /= 2) {
        // Levels 256 down to 1 at 2 bytes a pixel, the 1 x 1 level padded to 2 x 2 like the 2 x 2
        // one: 174768 bytes over nine levels; side /= 2 turns 1 into 0 and ends the loop.
        Bytes level = content(static_cast<size_t>(std::max(side, 2u)) * std::max(side, 2u) * 2);
        body.insert(body.end(), level.begin(), level.end());
    }
    Bytes file;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Thirteen 32-bit words written little-endian, 52 bytes in all, matching the first word; the
    // sixth is the body's byte length.
    for (uint32_t v :
         {52u, 256u, 256u, 8u, 16u, static_cast<uint32_t>(body.size()), 16u, 0u, 0u, 0u, 15u, 0x21525650u, 1u})
        put(v);
    file.insert(file.end(), body.begin(), body.end());
    std::string path = writeFile("b.pvr", file);
    // Arg(1) wraps the whole PVR file in the same CCZ container built in BM_InflateCCZFile, so
    // each load also reads and inflates it.
    if (state.range(0)) {
        Bytes ccz = {'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
        auto n = static_cast<uint32_t>(file.size());
        for (int shift : {24, 16, 8, 0}) ccz.push_back(static_cast<uint8_t>(n >> shift));
        Bytes z = deflated(file, 15);
        ccz.insert(ccz.end(), z.begin(), z.end());
        path = writeFile("b.pvr.ccz", ccz);
    }
    for (auto _ : state) {
        CCTexture2D* t = lqAllocInit<CCTexture2D>([&](CCTexture2D* x) { return x->initWithPVRFile(path); });
        benchmark::DoNotOptimize(t);
        // Releases only a texture that was made.
        if (t) t->release();
    }
    glFinish();
}
BENCHMARK(BM_PVRFile)->Arg(0)->Arg(1);

// A label's texture: one line of a timer, and a wrapped paragraph.
void BM_TextTexture(benchmark::State& state) {
    if (!glReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    NSAutoreleasePool pool;
    // range(0) = 0 renders a short timer string at 24 points; 1 wraps a sentence in a 280 x 120
    // box at 20 points, centred.
    bool paragraph = state.range(0) != 0;
    for (auto _ : state) {
        CCTexture2D* t = lqAllocInit<CCTexture2D>([&](CCTexture2D* x) {
            return paragraph
                       ? x->initWithString("Roll it tight, lick the edge and twist the ends before the clock runs out.",
                                           CGSizeMake(280, 120), CCTextAlignmentCenter, std::string("Arial"), 20.0f)
                       : x->initWithString("0:07.3", std::string("Arial"), 24.0f);
        });
        benchmark::DoNotOptimize(t);
        if (t) t->release();
    }
    glFinish();
}
BENCHMARK(BM_TextTexture)->Arg(0)->Arg(1);

// The cache's whole path for a 256 x 256 PNG (read, decode, upload) against a hit.
void BM_TextureCacheAddImage(benchmark::State& state) {
    if (!glReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    NSAutoreleasePool pool;
    std::vector<uint8_t> png;
    lqEncodePNG(picture(256, 256), png);
    writeFile("b.png", png);
    // The bare name b.png is given relative to the scratch directory.
    lqSetResourceDirectory(scratch());
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    bool hit = state.range(0) != 0;
    // For a hit the texture is loaded once before timing, so each timed call finds it in the
    // cache.
    if (hit) cache->addImage("b.png");
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache->addImage("b.png"));
        // On a miss the texture is dropped after each call, so the next one reads, decodes and
        // uploads the PNG again; the drain keeps autoreleased objects from piling up across
        // iterations.
        if (!hit) cache->removeTextureForKey("b.png");
        pool.drain();
    }
    glFinish();
    // Empties the shared cache and clears the resource directory so later benchmarks start without
    // this one's texture.
    CCTextureCache::purgeSharedTextureCache();
    lqSetResourceDirectory("");
}
BENCHMARK(BM_TextureCacheAddImage)->Arg(0)->Arg(1);

}  // namespace
