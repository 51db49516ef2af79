// The user-defaults store: the application's settings, kept in a property
// list file in the per-user configuration directory.
//
// Where: lqConfigDirectory() + "/defaults.plist", an XML property list whose
// root is a dictionary, read when the store is made and written, atomically,
// by synchronize() (or, off the calling thread, lqSynchronizeLater()) when
// something changed since the last write. A damaged, unreadable or missing
// file reads as no stored values; what happens to it is the settings file's
// policy (lqSettingsFile.h): a damaged one is kept aside, an unreadable one
// is never written over.
//
// Lookups answer the stored value, else the registered default (registerDefaults),
// else nothing. The store is safe to use from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/lqSettingsFile.h"

class NSString;

class NSUserDefaults : public NSObject {
public:
    // The shared store, made (and read) on first use.
    static NSUserDefaults* standardUserDefaults();
    // Writes pending changes and drops the shared store; the next
    // standardUserDefaults() reads the file again.
    static void resetStandardUserDefaults();

    // A store on a file of one's own (owned by the caller); read at once.
    static NSUserDefaults* alloc_initWithFile(const std::string& path);
    const std::string& filePath() const { return path_; }

    // Autoreleased (retained for the caller's pool, so another thread's
    // change cannot free it under the caller), or null.
    NSObject* objectForKey(const std::string& key) const;
    // Null unless the value is of that class.
    NSString* stringForKey(const std::string& key) const;
    NSDictionary* dictionaryForKey(const std::string& key) const;
    NSData* dataForKey(const std::string& key) const;
    NSArray* arrayForKey(const std::string& key) const;
    // Numbers answer their value; strings are parsed ("YES", "1", "42"); anything
    // else, or nothing, answers 0 / NO.
    bool boolForKey(const std::string& key) const;
    NSInteger integerForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;

    // A null value removes the key; a value with no property-list form raises
    // NSInvalidArgumentException.
    void setObject(NSObject* value, const std::string& key);
    void setBool(bool value, const std::string& key);
    void setInteger(NSInteger value, const std::string& key);
    void setFloat(float value, const std::string& key);
    void setDouble(double value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Added to the registration domain (not stored), over earlier registrations.
    void registerDefaults(const NSDictionary* defaults);
    // The stored values over the registered ones (autoreleased copy).
    NSDictionary* dictionaryRepresentation() const;

    // Writes the stored values when they changed since the last write.
    // False when the file could not be written (a log line), or must not be
    // because it could not be read; the values stay in memory and pending,
    // so a later call tries again.
    bool synchronize();
    // The same on the host's settings writer (lqSettingsWriteLater), so the
    // caller never waits for the disk. Each write takes the values as they
    // are when it starts, and one store's writes never cross: synchronize()
    // waits for one under way, and what it wrote a queued one does not write
    // again. A failed write leaves the changes pending, as synchronize() does.
    void lqSynchronizeLater();

    std::string description() const override;

protected:
    ~NSUserDefaults() override;

private:
    void load();
    NSObject* lookup(const std::string& key) const;  // not retained; call with the lock held
    bool writePending();

    std::string path_;
    std::unique_ptr<lqSettingsFile> file_;
    std::mutex writeMutex_;  // held for a whole write, outside mutex_, so reads and sets never wait for the disk
    mutable std::mutex mutex_;
    Ref<NSMutableDictionary> values_;
    Ref<NSMutableDictionary> registered_;
    bool dirty_ = false;
    bool writeQueued_ = false;  // a later write is queued and has not started
};
