// Dictionaries keyed by text, holding retained objects, iterated in the order
// the keys were first set (deterministic, unlike the platform's hash order).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSCollectionSupport.h"
#include "host/foundation/NSObject.h"

class NSDictionary : public NSObject {
public:
    struct Entry {
        std::string key;
        Ref<NSObject> value;
    };
    using Iterator = LQIndexIterator<NSDictionary, const Entry&>;

    static NSDictionary* dictionary();

    NSUInteger count() const { return static_cast<NSUInteger>(entries_.size()); }
    // Null when the key is absent.
    NSObject* objectForKey(const std::string& key) const;
    // The value when it is of class T, else null.
    template <class T>
    T* objectForKeyOfClass(const std::string& key) const {
        return dynamic_cast<T*>(objectForKey(key));
    }
    std::vector<std::string> allKeys() const;
    NSArray* allValues() const;  // autoreleased

    NSDictionary* copy() const;  // owned by the caller
    NSMutableDictionary* mutableCopy() const;

    // Yields entries: for (const auto& [key, value] : *dict).
    Iterator begin() const { return Iterator(this, 0); }
    LQIndexEnd end() const { return {}; }
    const Entry& elementAt(NSUInteger i) const { return entries_[i]; }

    std::string description() const override;

protected:
    ~NSDictionary() override;

    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

class NSMutableDictionary : public NSDictionary {
public:
    static NSMutableDictionary* dictionary();
    static NSMutableDictionary* dictionaryWithCapacity(NSUInteger n);

    // A key set again keeps its place in the order; a null value raises.
    void setObject(NSObject* value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();
    void addEntriesFromDictionary(const NSDictionary* other);

protected:
    ~NSMutableDictionary() override;
};
