#include "host/foundation/NSUserDefaults.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSPropertyList.h"
#include "host/foundation/NSString.h"

namespace {

std::mutex gConfigMutex;
std::string gConfigOverride;

std::mutex gSharedMutex;
NSUserDefaults* gShared = nullptr;  // owned; dropped by resetStandardUserDefaults

constexpr const char* kDefaultsFileName = "defaults.plist";

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid())) {
        if (pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    }
    return ".";
}

// Numbers and strings; other values count as absent.
double numericValue(const NSObject* o, bool* found) {
    if (auto* n = dynamic_cast<const NSNumber*>(o)) { *found = true; return n->doubleValue(); }
    if (auto* s = dynamic_cast<const NSString*>(o)) { *found = true; return s->doubleValue(); }
    *found = false;
    return 0;
}

// Removes what writes killed half way left beside the store: "<name>.tmp-"
// and the six letters or digits mkstemp picks, regular files only, in the
// store's own directory.
void removeStaleTemporaryFiles(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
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

}  // namespace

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

NSUserDefaults* NSUserDefaults::standardUserDefaults() {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    if (!gShared) gShared = alloc_initWithFile(lqConfigDirectory() + "/" + kDefaultsFileName);
    return gShared;
}

void NSUserDefaults::resetStandardUserDefaults() {
    NSUserDefaults* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(gSharedMutex);
        old = gShared;
        gShared = nullptr;
    }
    if (old) {
        old->synchronize();
        old->release();
    }
}

NSUserDefaults* NSUserDefaults::alloc_initWithFile(const std::string& path) {
    auto* d = new NSUserDefaults();
    d->path_ = path;
    d->values_ = Ref<NSMutableDictionary>::adopt(new NSMutableDictionary());
    d->registered_ = Ref<NSMutableDictionary>::adopt(new NSMutableDictionary());
    d->load();
    return d;
}

NSUserDefaults::~NSUserDefaults() = default;

void NSUserDefaults::load() {
    NSAutoreleasePool pool;
    removeStaleTemporaryFiles(path_);
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) {
        if (errno != ENOENT)
            NSLog("User defaults: cannot read %s (%s); using defaults", path_.c_str(), std::strerror(errno));
        return;
    }
    NSData* data = NSData::dataWithContentsOfFile(path_);
    if (!data) {
        // Unreadable is not corrupt: leave the file where it is.
        NSLog("User defaults: cannot read %s (%s); using defaults", path_.c_str(), std::strerror(errno));
        return;
    }
    std::string reason;
    NSObject* root = lqPropertyListFromData(data, nullptr, &reason);
    auto* dict = dynamic_cast<NSDictionary*>(root);
    if (dict) {
        values_ = Ref<NSMutableDictionary>::adopt(dict->mutableCopy());
        return;
    }
    if (root) reason = "its root is " + root->className() + ", not a dictionary";
    std::string aside = lqMoveFileAside(path_);
    if (!aside.empty()) {
        NSLog("User defaults: %s is damaged (%s); kept it as %s and using defaults", path_.c_str(),
              reason.c_str(), aside.c_str());
    } else {
        NSLog("User defaults: %s is damaged (%s) and could not be kept aside (%s); using defaults",
              path_.c_str(), reason.c_str(), std::strerror(errno));
    }
}

NSObject* NSUserDefaults::lookup(const std::string& key) const {
    if (NSObject* v = values_->objectForKey(key)) return v;
    return registered_->objectForKey(key);
}

NSObject* NSUserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    NSObject* v = lookup(key);
    if (v) v->retain()->autorelease();
    return v;
}

NSString* NSUserDefaults::stringForKey(const std::string& key) const {
    return dynamic_cast<NSString*>(objectForKey(key));
}

NSDictionary* NSUserDefaults::dictionaryForKey(const std::string& key) const {
    return dynamic_cast<NSDictionary*>(objectForKey(key));
}

NSData* NSUserDefaults::dataForKey(const std::string& key) const { return dynamic_cast<NSData*>(objectForKey(key)); }

NSArray* NSUserDefaults::arrayForKey(const std::string& key) const { return dynamic_cast<NSArray*>(objectForKey(key)); }

bool NSUserDefaults::boolForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    NSObject* v = lookup(key);
    if (auto* n = dynamic_cast<NSNumber*>(v)) return n->boolValue();
    if (auto* s = dynamic_cast<NSString*>(v)) return s->boolValue();
    return false;
}

NSInteger NSUserDefaults::integerForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    NSObject* v = lookup(key);
    if (auto* n = dynamic_cast<NSNumber*>(v)) return n->intValue();
    if (auto* s = dynamic_cast<NSString*>(v)) return s->intValue();
    return 0;
}

double NSUserDefaults::doubleForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    bool found = false;
    return numericValue(lookup(key), &found);
}

float NSUserDefaults::floatForKey(const std::string& key) const { return static_cast<float>(doubleForKey(key)); }

void NSUserDefaults::setObject(NSObject* value, const std::string& key) {
    if (!value) {
        removeObjectForKey(key);
        return;
    }
    // Caught here rather than at the next synchronize, where it would block every write.
    std::vector<uint8_t> probe;
    std::string error;
    if (!lqPropertyListToBytes(value, NSPropertyListBinaryFormat_v1_0, probe, &error))
        NSException::raise(NSInvalidArgumentException, "not a property-list value for key " + key + ": " + error);
    std::lock_guard<std::mutex> lock(mutex_);
    values_->setObject(value, key);
    dirty_ = true;
}

void NSUserDefaults::setBool(bool value, const std::string& key) { setObject(NSNumber::numberWithBool(value), key); }
void NSUserDefaults::setInteger(NSInteger value, const std::string& key) {
    setObject(NSNumber::numberWithLongLong(value), key);
}
void NSUserDefaults::setFloat(float value, const std::string& key) { setObject(NSNumber::numberWithFloat(value), key); }
void NSUserDefaults::setDouble(double value, const std::string& key) {
    setObject(NSNumber::numberWithDouble(value), key);
}

void NSUserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!values_->objectForKey(key)) return;
    values_->removeObjectForKey(key);
    dirty_ = true;
}

void NSUserDefaults::registerDefaults(const NSDictionary* defaults) {
    if (!defaults) return;
    std::lock_guard<std::mutex> lock(mutex_);
    registered_->addEntriesFromDictionary(defaults);
}

NSDictionary* NSUserDefaults::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    NSMutableDictionary* all = registered_->mutableCopy();
    all->addEntriesFromDictionary(values_);
    return lqAutorelease(all);
}

bool NSUserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!dirty_) return true;
    std::string error;
    if (!lqWritePropertyListToFile(values_, path_, NSPropertyListXMLFormat_v1_0, &error)) {
        NSLog("User defaults: cannot write %s (%s)", path_.c_str(), error.c_str());
        return false;
    }
    dirty_ = false;
    return true;
}

std::string NSUserDefaults::description() const { return NSObject::description() + " " + path_; }
