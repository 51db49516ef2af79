// Shared by the fuzz targets: a scratch directory for readers that take a
// path, the headless GL context for readers that end in a texture, and a
// quiet log (the readers log every refusal; at thousands of inputs a second
// that would be most of the work).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/eagl/EAGLContext.h"
#include "host/foundation/NSLog.h"
#include "host/uikit/lqImageBuffer.h"

// Included by exactly one file of each fuzz program, so it can define the
// leak checker's suppressions: the Vorbis decoder under the sound library
// leaks its stream header on some damaged Ogg files, which is not ours to mend.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

namespace lqfuzz {

// Set LQ_FUZZ_LOG=1 to see the readers' log lines while looking into an input.
inline void quietLog() {
    static const bool once = [] {
        const char* keep = std::getenv("LQ_FUZZ_LOG");
        if (!keep || !*keep || *keep == '0') lqSetLogSink([](const std::string&) {});
        return true;
    }();
    (void)once;
}

// A broken promise of a reader: says which and ends the run as a crash.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
    std::abort();
}

// A directory of this process's own (removed at exit): several fuzzing jobs
// may run side by side.
inline const std::string& scratchDir() {
    static const std::string dir = [] {
        std::error_code ec;
        std::string tmpl = (std::filesystem::temp_directory_path(ec) / "lqfuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        static std::string remove = tmpl;
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(remove, e);
        });
        return tmpl;
    }();
    return dir;
}

inline std::string scratchPath(const std::string& name) { return scratchDir() + "/" + name; }

// Writes the bytes as the named scratch file and answers its path.
inline std::string writeScratch(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = scratchPath(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

inline std::string writeScratch(const std::string& name, const std::string& text) {
    return writeScratch(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The host's headless OpenGL ES 1.1 context, made once and kept current.
inline void ensureGL() {
    static EAGLContext* context = [] {
        EAGLContext* c = EAGLContext::alloc_initWithAPI(kEAGLRenderingAPIOpenGLES1);
        if (!c || !EAGLContext::setCurrentContext(c)) {
            std::fprintf(stderr, "no OpenGL ES 1 context: %s\n", EAGLContext::lastError().c_str());
            std::abort();
        }
        return c;
    }();
    (void)context;
}

// A small opaque PNG (w x h) in the scratch directory under `name`, for
// readers whose files name an image beside them.
inline std::string writeScratchPNG(const std::string& name, int w, int h) {
    lqImageBuffer image(w, h);
    image.fill(200, 120, 40, 255);
    std::vector<uint8_t> png;
    if (!lqEncodePNG(image, png)) std::abort();
    return writeScratch(name, png.data(), png.size());
}

// What a sound reader hands back: a positive rate and, for any bytes it
// claims, memory that really holds them (the sanitizer sees the last one).
// Frees it.
inline void checkDecodedSound(void* pcm, long bytes, long rate) {
    if (!pcm) return;
    if (bytes < 0 || rate <= 0) fail("size " + std::to_string(bytes) + ", rate " + std::to_string(rate));
    if (bytes > 0) {
        volatile unsigned char last = static_cast<unsigned char*>(pcm)[bytes - 1];
        (void)last;
    }
    std::free(pcm);
}

}  // namespace lqfuzz
