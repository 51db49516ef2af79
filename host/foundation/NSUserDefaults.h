// The user-defaults store: the application's settings, kept in a property
// list file in the per-user configuration directory.
//
// Where: lqConfigDirectory() (below) + "/defaults.plist", an XML property
// list whose root is a dictionary. The file is read when the shared store is
// made and written, atomically, by synchronize() when something changed since
// the last write. A file that cannot be parsed, or whose root is not a
// dictionary, reads as no stored values: it is renamed aside (a ".corrupt"
// suffix, numbered when that name is taken) so nothing in it is lost, and a
// line goes to the system log; the next synchronize writes a fresh file.
// Temporary files that writes killed half way left beside it
// ("defaults.plist.tmp-XXXXXX") are removed when the store is made.
//
// Lookups answer the stored value, else the registered default (registerDefaults),
// else nothing. The store is safe to use from any thread.
#pragma once

#include <mutex>
#include <string>

#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

class NSString;

// The directory for the application's own files: the override when one is set,
// else $XDG_CONFIG_HOME/lanternquest when that variable holds an absolute path,
// else $HOME/.config/lanternquest. Not made until something is written.
std::string lqConfigDirectory();
// Tests point this at a temporary directory; empty goes back to the default.
// Takes effect for stores made afterwards (see resetStandardUserDefaults).
void lqSetConfigDirectory(const std::string& dir);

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
    // False (and a log line) when the file could not be written; the values
    // stay in memory and pending, so a later call tries again.
    bool synchronize();

    std::string description() const override;

protected:
    ~NSUserDefaults() override;

private:
    void load();
    NSObject* lookup(const std::string& key) const;  // not retained; call with the lock held

    std::string path_;
    mutable std::mutex mutex_;
    Ref<NSMutableDictionary> values_;
    Ref<NSMutableDictionary> registered_;
    bool dirty_ = false;
};
