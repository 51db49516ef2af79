// The start-up malloc settings take effect: a big block comes from the heap
// (no mapping made for it and dropped again), freeing it gives nothing back to
// the system, and the heap is marked for huge pages where the kernel has them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "frame/frame_support.h"
#include "host/backends/lqMallocTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Whether some part of the heap carries the huge-page advice ("hg").
bool heapMarkedForHugePages() {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inHeap = false;
    while (std::getline(smaps, line)) {
        if (line.find("[heap]") != std::string::npos) inHeap = true;
        else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                 line.find('-') != std::string::npos)
            inHeap = false;
        if (inHeap && line.rfind("VmFlags:", 0) == 0 && (line + " ").find(" hg ") != std::string::npos) return true;
    }
    return false;
}

TEST(MallocTuning, BigBlocksStayInTheHeapAndItIsMarkedForHugePages) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "not glibc's malloc";
#else
    if (LQ_SANITIZER_ALLOCATOR) GTEST_SKIP() << "the sanitizer's allocator is in place";
    lqTuneMallocForFrames();

    constexpr size_t kBig = 20 * 1024 * 1024;  // far above glibc's default mmap threshold
    struct mallinfo2 before = mallinfo2();
    void* block = std::malloc(kBig);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBig);
    struct mallinfo2 held = mallinfo2();
    EXPECT_EQ(held.hblks, before.hblks) << "the block was given a mapping of its own";
    std::free(block);
    struct mallinfo2 after = mallinfo2();
    EXPECT_GE(after.arena, held.arena) << "the heap was trimmed";

    if (std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good()) {
        EXPECT_TRUE(heapMarkedForHugePages());
    }
#endif
}

}  // namespace
