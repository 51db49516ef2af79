#include "host/backends/lqMallocTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void lqTuneMallocForFrames() {
#if defined(__GLIBC__)
    // Big blocks (screen-sized pixel buffers) come from the heap and stay
    // there; 32 MB is the largest mmap threshold glibc accepts on 64-bit.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_TOP_PAD, 4 * 1024 * 1024);
#endif
}
