#include "host/uikit/lqResources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace {

std::mutex gMutex;
std::string* gOverride = nullptr;

std::string executableDirectory() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

void lqSetResourceDirectory(const std::string& dir) {
    std::lock_guard<std::mutex> lock(gMutex);
    delete gOverride;
    gOverride = dir.empty() ? nullptr : new std::string(dir);
}

std::string lqResourceDirectory() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gOverride) return *gOverride;
    return executableDirectory() + "/Resources";
}

std::string lqResourcePath(const std::string& file) {
    if (file.empty()) return {};
    std::string path = file[0] == '/' ? file : lqResourceDirectory() + "/" + file;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}
