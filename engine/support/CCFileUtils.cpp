/*
 * Resolves resource names to file paths, prefers a "@2x" variant of a file when the content scale
 * factor is 2, loads property-list dictionaries, and offers the string path helpers these steps
 * use. fullPathFromRelativePath resolves a name against the resource directory, passes the result
 * through getDoubleResolutionImage and logs a missing file under the name it was given.
 * getDoubleResolutionImage calls initialize itself the first time, through the shared flag, so
 * callers need no set-up call. ccRemoveHDSuffixFromFile goes the other way and removes the suffix.
 */
#include "engine/support/CCFileUtils.h"

#include <sys/stat.h>

#include <atomic>

#include "engine/core/ccMacros.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSPropertyList.h"
#include "host/uikit/lqResources.h"

namespace {

const char* const kRetinaSuffix = "@2x";
std::atomic<bool> gInitialized{false};

// Only slashes after a longer path are dropped: "a/b//" gives "a/b", and "/" or "///" gives "/".
std::string stripTrailingSlashes(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Index of the extension dot in the last component, npos when there is none.
// A leading dot (".hidden") is a name, not an extension.
size_t extensionDot(const std::string& p) {
    // The dot must come after the last slash: in "dir.x/file" the dot at 3 is not after start 6,
    // so there is no extension.
    size_t slash = p.find_last_of('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = p.find_last_of('.');
    if (dot == std::string::npos || dot <= start) return std::string::npos;
    return dot;
}

}  // namespace

std::string ccLastPathComponent(const std::string& path) {
    std::string p = stripTrailingSlashes(path);
    // "/" is its own last component; without this check it would come back as "".
    if (p == "/") return p;
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string ccDeletingLastPathComponent(const std::string& path) {
    std::string p = stripTrailingSlashes(path);
    size_t slash = p.find_last_of('/');
    // "file" has no directory part and gives "", "/a" gives "/", and "a/b/c" gives "a/b".
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string ccPathExtension(const std::string& path) {
    std::string p = stripTrailingSlashes(path);
    size_t dot = extensionDot(p);
    return dot == std::string::npos ? "" : p.substr(dot + 1);
}

std::string ccDeletingPathExtension(const std::string& path) {
    std::string p = stripTrailingSlashes(path);
    size_t dot = extensionDot(p);
    return dot == std::string::npos ? p : p.substr(0, dot);
}

bool ccFileExists(const std::string& path) {
    struct stat st;
    // stat succeeds for directories as well as files. An empty path is false without asking the
    // file system.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

void CCFileUtils::initialize() {
    // Existence tests go straight to the file system; nothing else to set up.
    gInitialized.store(true);
}

std::string CCFileUtils::getDoubleResolutionImage(const std::string& path) {
    if (!gInitialized.load()) initialize();
    // With any other scale factor the path comes back unchanged and nothing is tested on disk.
    if (__ccContentScaleFactor != 2.0f) return path;

    std::string withoutExtension = ccDeletingPathExtension(path);
    if (ccLastPathComponent(withoutExtension).find(kRetinaSuffix) != std::string::npos) return path;

    std::string extension = ccPathExtension(path);
    if (extension == "ccz" || extension == "gz") {
        // Compressed files are named name.xxx.ccz: the inner extension goes along.
        std::string inner = ccPathExtension(withoutExtension);
        if (!inner.empty()) {
            extension = inner + "." + extension;
            withoutExtension = ccDeletingPathExtension(withoutExtension);
        }
    }
    std::string candidate = withoutExtension + kRetinaSuffix;
    if (!extension.empty()) candidate += "." + extension;
    // A variant that is not on disk leaves the path as given.
    return ccFileExists(candidate) ? candidate : path;
}

std::string CCFileUtils::fullPathFromRelativePath(const std::string& relPath) {
    std::string full;
    if (!relPath.empty() && relPath[0] == '/') {
        full = relPath;
    } else {
        // Splitting and joining again drops trailing slashes: "ui/x.png/" is looked up as
        // "ui/x.png", and "x.png" alone as "x.png".
        std::string dir = ccDeletingLastPathComponent(relPath);
        std::string file = ccLastPathComponent(relPath);
        full = lqResourcePath(dir.empty() ? file : dir + "/" + file);
        // An empty answer from lqResourcePath falls back to the relative name itself.
        if (full.empty()) full = relPath;
    }
    std::string chosen = getDoubleResolutionImage(full);
    // The report names relPath, the name the caller used, not the resolved path.
    if (!ccFileExists(chosen)) lqReportMissingResource(relPath);
    return chosen;
}

NSDictionary* CCFileUtils::dictionaryWithContentsOfFile(const std::string& fullPath) {
    std::string why;
    NSObject* root = lqPropertyListWithContentsOfFile(fullPath, nullptr, &why);
    // A null root, or a root of some other class, leaves dict null.
    auto* dict = dynamic_cast<NSDictionary*>(root);
    // A missing file was named where its path was resolved.
    if (!dict && ccFileExists(fullPath))
        lqReportDamagedResource(fullPath, root ? "a property list without a dictionary at its root" : why);
    // A file that is there but unreadable gives the parser's reason; a non-dictionary root gives
    // the fixed text.
    return dict;
}

std::string ccRemoveHDSuffixFromFile(const std::string& path) {
    if (__ccContentScaleFactor != 2.0f) return path;
    size_t slash = path.find_last_of('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(start);
    // Only the last component is searched; "hd@2x/b.png" is unchanged.
    if (name.find(kRetinaSuffix) == std::string::npos) return path;
    std::string cleaned;
    for (size_t i = 0; i < name.size();) {
        if (name.compare(i, 3, kRetinaSuffix) == 0) {
            i += 3;
        } else {
            cleaned += name[i++];
        }
    }
    return path.substr(0, start) + cleaned;
}
