/*
 * Reads, writes and places the settings files behind the host's stores. load clears leftover
 * temporary files, reads the file whole and parses it as a property list. A dictionary root is
 * returned, and a damaged file is renamed aside. A file that cannot be read or moved marks the
 * object write protected, so both save overloads leave it alone. lqSettingsFileSlot picks the path
 * and builds a new lqSettingsFile on each load. All writes go through one process-wide operation
 * queue.
 */
#include "host/foundation/lqSettingsFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSOperation.h"
#include "host/foundation/NSPropertyList.h"

namespace {

std::mutex gConfigMutex;
std::string gConfigOverride;
std::atomic<int> gInjectedReadError{0};

// Uses a non-empty HOME first, then the current user's password entry, then the working directory.
std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid())) {
        if (pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    }
    return ".";
}

// A path with no slash gives "."; a file in the root gives "/"; "/a/b.plist" gives "/a".
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Only names made of the file's own name, ".tmp-" and six letters or digits match, as in
// "b.plist.tmp-a1B2c3". lstat keeps symlinks and directories with such a name out of the unlink.
void removeStaleTemporaryFiles(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = directoryOf(path);
    std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        bool generated = std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        std::string full = dir + "/" + name;
        struct stat st;
        if (generated && ::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
    }
    ::closedir(d);
}

// "<path>.corrupt", or "<path>.corrupt.N" when that name is taken. Empty
// (errno set) when the file could not be moved.
std::string moveAside(const std::string& path) {
    std::string base = path + ".corrupt";
    struct stat st;
    std::string target = base;
    // Tries the bare name, then .1, .2 and onward until one is free, with a dangling symlink
    // counting as taken. After .9999 it gives up with EEXIST.
    for (int i = 1; ::lstat(target.c_str(), &st) == 0; ++i) {
        if (i >= 10000) {
            errno = EEXIST;
            return {};
        }
        target = base + "." + std::to_string(i);
    }
    if (::rename(path.c_str(), target.c_str()) != 0) return {};
    return target;
}

enum class ReadResult { Missing, Read, Unreadable };

// Non-blocking open: a FIFO in the file's place must not hang the start.
ReadResult readWhole(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Nothing there (or no directory to hold it): nothing to protect.
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        reason = std::strerror(errno);
        return ReadResult::Unreadable;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return ReadResult::Unreadable;
    }
    // Checked on the open descriptor, so the test and the read concern the same file; directories,
    // FIFOs and devices are refused.
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        ::close(fd);
        return ReadResult::Unreadable;
    }
    // Applied only after the file has proved to exist as a regular file, so a missing file still
    // reads as Missing.
    if (int injected = gInjectedReadError.load()) {
        reason = std::strerror(injected);
        ::close(fd);
        return ReadResult::Unreadable;
    }
    uint8_t buf[16384];
    // Reads in 16 KiB pieces until end of file, and retries any read that a signal interrupted.
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            ::close(fd);
            return ReadResult::Unreadable;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    ::close(fd);
    return ReadResult::Read;
}

}  // namespace

// Returns a copy of the override taken under the lock. An XDG value such as "cfg" is relative, so
// it falls through to the home directory.
std::string lqConfigDirectory() {
    {
        std::lock_guard<std::mutex> lock(gConfigMutex);
        if (!gConfigOverride.empty()) return gConfigOverride;
    }
    // Relative paths in the variable do not count.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/lanternquest";
    return homeDirectory() + "/.config/lanternquest";
}

void lqSetConfigDirectory(const std::string& dir) {
    std::lock_guard<std::mutex> lock(gConfigMutex);
    gConfigOverride = dir;
}

void lqSettingsFileFailReadsWith(int error) { gInjectedReadError = error; }

lqSettingsFile::lqSettingsFile(std::string path, std::string owner, std::string emptyStart)
    : path_(std::move(path)), owner_(std::move(owner)), emptyStart_(std::move(emptyStart)) {}

std::string lqSettingsFile::inConfigDirectory(const std::string& name) { return lqConfigDirectory() + "/" + name; }

NSDictionary* lqSettingsFile::load() {
    // Leftover temporary files go first, so a save that was killed earlier leaves nothing behind
    // once the store is read again.
    removeStaleTemporaryFiles(path_);
    std::vector<uint8_t> bytes;
    std::string reason;
    switch (readWhole(path_, bytes, reason)) {
        case ReadResult::Missing: return nullptr;
        case ReadResult::Unreadable:
            protected_ = true;
            NSLog("%s: cannot read %s (%s); %s, and it will not be written over in this run", owner_.c_str(),
                  path_.c_str(), reason.c_str(), emptyStart_.c_str());
            return nullptr;
        case ReadResult::Read: break;
    }
    // On a parse failure, reason gets the parser's message; when the parsed root is of the wrong
    // class, the next line writes the message instead.
    NSObject* root = lqPropertyListFromBytes(bytes.data(), bytes.size(), nullptr, &reason);
    if (auto* dict = dynamic_cast<NSDictionary*>(root)) return dict;
    if (root) reason = "its root is " + root->className() + ", not a dictionary";
    std::string aside = moveAside(path_);
    // Saved at once, before NSLog can change errno.
    int moveError = errno;
    if (!aside.empty()) {
        NSLog("%s: %s is damaged (%s); kept it as %s and %s", owner_.c_str(), path_.c_str(), reason.c_str(),
              aside.c_str(), emptyStart_.c_str());
    } else {
        // Left in place, so it must not be written over either.
        protected_ = true;
        NSLog(
            "%s: %s is damaged (%s) and could not be kept aside (%s); %s, and it will not be written over in "
            "this run",
            owner_.c_str(), path_.c_str(), reason.c_str(), std::strerror(moveError), emptyStart_.c_str());
    }
    return nullptr;
}

bool lqSettingsFile::save(const NSObject* root) {
    // Checked before encoding, so a protected file costs no work and logs nothing.
    if (protected_) return false;
    std::vector<uint8_t> xml;
    std::string error;
    if (!lqPropertyListToBytes(root, NSPropertyListXMLFormat_v1_0, xml, &error)) {
        NSLog("%s: cannot write %s (%s)", owner_.c_str(), path_.c_str(), error.c_str());
        return false;
    }
    return save(xml);
}

bool lqSettingsFile::save(const std::vector<uint8_t>& xml) {
    if (protected_) return false;
    std::string error;
    if (!lqWriteFileAtomically(path_, xml, &error)) {
        NSLog("%s: cannot write %s (%s)", owner_.c_str(), path_.c_str(), error.c_str());
        return false;
    }
    return true;
}

namespace {

class WriteOperation : public NSOperation {
public:
    explicit WriteOperation(std::function<void()> work) : work_(std::move(work)) {}
    void main() override { work_(); }

protected:
    ~WriteOperation() override = default;

private:
    std::function<void()> work_;
};

// Never destroyed: a write may still be queued while the process ends.
NSOperationQueue* writer() {
    static NSOperationQueue* q = new NSOperationQueue();
    return q;
}

}  // namespace

void lqSettingsWriteLater(std::function<void()> write) {
    auto* op = new WriteOperation(std::move(write));
    writer()->addOperation(op);
    // Hands the operation to the shared queue and drops this function's reference; the caller does
    // not wait for the write.
    op->release();
}

void lqSettingsWaitUntilWritten() { writer()->waitUntilAllOperationsAreFinished(); }

lqSettingsFileSlot::lqSettingsFileSlot(std::string name, std::string owner, std::string emptyStart)
    : name_(std::move(name)), owner_(std::move(owner)), emptyStart_(std::move(emptyStart)) {}

// The slot counts as loaded even for a memory store. Otherwise each load makes a new
// lqSettingsFile, on the test path when one is set, so write protection from an earlier file does
// not carry over.
NSDictionary* lqSettingsFileSlot::load() {
    loaded_ = true;
    if (memoryOnly_) return nullptr;
    file_ = std::make_shared<lqSettingsFile>(path_ ? *path_ : lqSettingsFile::inConfigDirectory(name_), owner_,
                                             emptyStart_);
    return file_->load();
}

// Resets every field, so the next load reads the default place afresh; useFile and useMemory build
// on this reset.
void lqSettingsFileSlot::useDefaultFile() {
    path_.reset();
    memoryOnly_ = false;
    loaded_ = false;
    file_.reset();
}

void lqSettingsFileSlot::useFile(const std::string& path) {
    useDefaultFile();
    path_ = path;
}

void lqSettingsFileSlot::useMemory() {
    useDefaultFile();
    memoryOnly_ = true;
    // There is nothing to read, so the slot counts as loaded at once; file() stays null, and
    // writes have no target.
    loaded_ = true;
}
