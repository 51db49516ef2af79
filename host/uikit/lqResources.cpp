/*
 * Finds where resources live and reports the ones that cannot be had. The directory is an override
 * set under a mutex, else "Resources" beside the running executable, read from /proc/self/exe on
 * each call. Names become paths only when a regular file is there. Each report is logged at most
 * once for its kind and name, through a set shared under the same mutex.
 */
#include "host/uikit/lqResources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>

#include "host/foundation/NSLog.h"

namespace {

std::mutex gMutex;
std::string* gOverride = nullptr;
std::set<std::string>* gReported = nullptr;  // names already logged, by kind

// True the first time a kind and name come by.
bool firstReport(char kind, const std::string& name) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gReported) gReported = new std::set<std::string>();
    // The key is the kind's character before the name, so '?' and '!' reports of one name are
    // counted apart; insert's second is false for a key seen before.
    return gReported->insert(kind + name).second;
}

std::string executableDirectory() {
    char buf[4096];
    // readlink leaves the buffer unterminated, so its returned length builds the string; a failure
    // or empty result falls back to ".".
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
    // An absolute name is checked as it stands; any other is joined to the directory. A directory
    // or a missing file gives empty.
    std::string path = file[0] == '/' ? file : lqResourceDirectory() + "/" + file;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

bool lqCheckResourceDirectory(std::string* error) {
    std::string dir = lqResourceDirectory();
    struct stat st;
    bool there = ::stat(dir.c_str(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) return true;
    if (error) *error = "resource directory " + dir + (there ? " is not a directory" : " not found");
    return false;
}

void lqReportMissingResource(const std::string& name) {
    if (!firstReport('?', name)) return;
    if (!name.empty() && name[0] == '/') NSLog("Resource not found: %s", name.c_str());
    else NSLog("Resource not found: %s (looked in %s)", name.c_str(), lqResourceDirectory().c_str());
}

void lqReportDamagedResource(const std::string& path, const std::string& reason) {
    if (!firstReport('!', path)) return;
    std::string dir = lqResourceDirectory() + "/";
    // Only a path under the directory loses its prefix, so "DIR/a.png" is logged as "a.png"; any
    // other path is logged whole.
    std::string name = path.compare(0, dir.size(), dir) == 0 ? path.substr(dir.size()) : path;
    NSLog("Resource cannot be used: %s: %s", name.c_str(), reason.c_str());
}
