// For tests that a reader refuses a file before allocating what its header
// promises: the process may grow its data only by a little, so an allocation
// of the promised size fails (run it in a child, as a death test).
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

namespace lqtest {

// Allows the process only `headroom` more bytes of data than it has now.
inline void limitDataGrowth(size_t headroom) {
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t dataKB = 0;
    while (std::getline(status, line))
        if (line.rfind("VmData:", 0) == 0) std::istringstream(line.substr(7)) >> dataKB;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = dataKB * 1024 + headroom;
    setrlimit(RLIMIT_DATA, &limit);
}

}  // namespace lqtest
