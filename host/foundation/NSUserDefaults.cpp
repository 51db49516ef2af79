/*
 * Implements the user-defaults store: a process-wide shared instance guarded by gSharedMutex, plus
 * per-store reads and writes. Stored values and registered defaults sit in two dictionaries under
 * mutex_, and lookups check the stored ones first. Each set checks that the value encodes as a
 * binary property list, then stores it and marks the store dirty. writePending encodes the stored
 * dictionary as XML under mutex_, saves it holding only writeMutex_, and marks the store dirty
 * again when the save fails. lqSynchronizeLater keeps at most one write queued on the settings
 * writer.
 */
#include "host/foundation/NSUserDefaults.h"

#include "host/foundation/NSArray.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSPropertyList.h"
#include "host/foundation/NSString.h"

namespace {

std::mutex gSharedMutex;
NSUserDefaults* gShared = nullptr;  // owned; dropped by resetStandardUserDefaults

constexpr const char* kDefaultsFileName = "defaults.plist";

// Numbers and strings; other values count as absent.
double numericValue(const NSObject* o, bool* found) {
    if (auto* n = dynamic_cast<const NSNumber*>(o)) {
        *found = true;
        return n->doubleValue();
    }
    if (auto* s = dynamic_cast<const NSString*>(o)) {
        *found = true;
        return s->doubleValue();
    }
    *found = false;
    return 0;
}

}  // namespace

NSUserDefaults* NSUserDefaults::standardUserDefaults() {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    // Made under the lock, so concurrent first calls make one store; it is released only by
    // resetStandardUserDefaults.
    if (!gShared) gShared = alloc_initWithFile(lqSettingsFile::inConfigDirectory(kDefaultsFileName));
    return gShared;
}

void NSUserDefaults::resetStandardUserDefaults() {
    NSUserDefaults* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(gSharedMutex);
        // The pointer is taken under the lock, but the final write and release run outside it, so
        // a slow disk does not block standardUserDefaults, which then makes a fresh store.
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
    d->file_ = std::make_unique<lqSettingsFile>(path, "User defaults", "using defaults");
    // Both dictionaries start empty, so lookups work when load finds no file.
    d->values_ = Ref<NSMutableDictionary>::adopt(new NSMutableDictionary());
    d->registered_ = Ref<NSMutableDictionary>::adopt(new NSMutableDictionary());
    d->load();
    return d;
}

NSUserDefaults::~NSUserDefaults() = default;

void NSUserDefaults::load() {
    NSAutoreleasePool pool;
    // The pool drains what file_->load autoreleased; the adopted mutable copy outlives it. When
    // load answers null, values_ stays empty.
    if (NSDictionary* dict = file_->load()) values_ = Ref<NSMutableDictionary>::adopt(dict->mutableCopy());
}

NSObject* NSUserDefaults::lookup(const std::string& key) const {
    if (NSObject* v = values_->objectForKey(key)) return v;
    return registered_->objectForKey(key);
}

NSObject* NSUserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    NSObject* v = lookup(key);
    // Retained and autoreleased under the lock, so a removal on another thread cannot free the
    // value before the caller uses it.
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
    // The typed getters read under the lock without retaining, since they answer plain values.
    if (auto* n = dynamic_cast<NSNumber*>(v)) return n->boolValue();
    if (auto* s = dynamic_cast<NSString*>(v)) return s->boolValue();
    return false;
}

NSInteger NSUserDefaults::integerForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    NSObject* v = lookup(key);
    if (auto* n = dynamic_cast<NSNumber*>(v)) return n->intValue();
    // intValue clamps, so a string "3000000000" gives INT_MAX.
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
    // Checked outside mutex_, so encoding does not block readers; a failure raises before anything
    // changes.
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
    // Removing an absent key leaves dirty_ alone, so no write is needed.
    if (!values_->objectForKey(key)) return;
    values_->removeObjectForKey(key);
    dirty_ = true;
}

void NSUserDefaults::registerDefaults(const NSDictionary* defaults) {
    if (!defaults) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Later registrations replace earlier ones for the same key; stored values still win at
    // lookup.
    registered_->addEntriesFromDictionary(defaults);
}

NSDictionary* NSUserDefaults::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    NSMutableDictionary* all = registered_->mutableCopy();
    // Stored values are added last, so they replace registered ones with the same key.
    all->addEntriesFromDictionary(values_);
    return lqAutorelease(all);
}

bool NSUserDefaults::synchronize() { return writePending(); }

void NSUserDefaults::lqSynchronizeLater() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A queued write takes the values when it starts, this change included.
        if (!dirty_ || writeQueued_) return;
        writeQueued_ = true;
    }
    // The closure holds a Ref, so the store lives until the write runs. writeQueued_ is cleared
    // before writing, so a call here made during that write queues another.
    lqSettingsWriteLater([self = Ref<NSUserDefaults>(this)] {
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->writeQueued_ = false;
        }
        self->writePending();
    });
}

bool NSUserDefaults::writePending() {
    std::lock_guard<std::mutex> writing(writeMutex_);
    std::vector<uint8_t> xml;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Nothing changed since the last write: success without touching the file.
        if (!dirty_) return true;
        // Encoded under the lock: a set on another thread cannot change what is written.
        // Every value took this encoding when it was set.
        std::string error;
        if (!lqPropertyListToBytes(values_, NSPropertyListXMLFormat_v1_0, xml, &error)) return false;
        // Cleared before saving, so a set during the save marks the store dirty again; a failed
        // save sets it back below.
        dirty_ = false;
    }
    if (file_->save(xml)) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    dirty_ = true;
    return false;
}

std::string NSUserDefaults::description() const { return NSObject::description() + " " + path_; }
