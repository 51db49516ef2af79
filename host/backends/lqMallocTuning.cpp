#include "host/backends/lqMallocTuning.h"

// Any C library header defines __GLIBC__ for glibc; tested before one is
// included, it is never defined.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Under a sanitizer the allocator is the sanitizer's own.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define LQ_GLIBC_MALLOC 1
#include <malloc.h>
#include <sys/mman.h>
#endif

void lqTuneMallocForFrames() {
#if defined(LQ_GLIBC_MALLOC)
    // Big blocks (screen-sized pixel buffers) come from the heap and stay
    // there; 32 MB is the largest mmap threshold glibc accepts on 64-bit.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_TOP_PAD, 4 * 1024 * 1024);

    // A frame walks thousands of small objects (nodes, sprites) spread over
    // megabytes: on 4 KB pages that is a TLB miss every few objects. The heap
    // is grown once and its stretch marked for huge pages; the small blocks
    // later carved from it get them wherever the kernel gives huge pages on
    // request. Pages are only taken as they are first touched.
    constexpr size_t kHugePage = 2 * 1024 * 1024;
    constexpr size_t kBlock = 30 * 1024 * 1024;  // under the mmap threshold: from the heap
    constexpr int kBlocks = 3;                   // the heap's top then stays under the trim threshold
    void* blocks[kBlocks] = {};
    for (void*& block : blocks) {
        block = std::malloc(kBlock);
        if (!block) break;
        auto start = reinterpret_cast<uintptr_t>(block);
        uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
        uintptr_t to = (start + kBlock) & ~(kHugePage - 1);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    for (void* block : blocks) std::free(block);  // back to the top of the heap, which stays
#endif
}
