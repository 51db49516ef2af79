/*
 * Keeps entries in a vector in the order keys were first set, plus a map from each key to its
 * vector position, and every change keeps the two in step. Lookups go through the map, while
 * iteration, the key and value lists, and description go through the vector. A value being
 * replaced or removed is first moved into a local Ref, so it is released only after both
 * containers are consistent.
 */
#include "host/foundation/NSDictionary.h"

#include <utility>

NSDictionary::~NSDictionary() = default;
NSMutableDictionary::~NSMutableDictionary() = default;

NSDictionary* NSDictionary::dictionary() { return lqAutorelease(new NSDictionary()); }

NSObject* NSDictionary::objectForKey(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : entries_[it->second].value.get();
}

std::vector<std::string> NSDictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const Entry& e : entries_) keys.push_back(e.key);
    return keys;
}

NSArray* NSDictionary::allValues() const {
    // The factory makes the array autoreleased, and it holds the values in key order.
    NSMutableArray* a = NSMutableArray::arrayWithCapacity(count());
    for (const Entry& e : entries_) a->addObject(e.value.get());
    return a;
}

NSDictionary* NSDictionary::copy() const {
    auto* d = new NSDictionary();
    // Copying entries_ copies each Ref, so the copy shares the values. The caller owns the result.
    d->entries_ = entries_;
    d->index_ = index_;
    return d;
}

NSMutableDictionary* NSDictionary::mutableCopy() const {
    auto* d = new NSMutableDictionary();
    d->entries_ = entries_;
    d->index_ = index_;
    return d;
}

std::string NSDictionary::description() const {
    std::string s = "{\n";
    for (const Entry& e : entries_) s += "    " + e.key + " = " + e.value->description() + ";\n";
    return s + "}";
}

NSMutableDictionary* NSMutableDictionary::dictionary() { return lqAutorelease(new NSMutableDictionary()); }

NSMutableDictionary* NSMutableDictionary::dictionaryWithCapacity(NSUInteger n) {
    NSMutableDictionary* d = dictionary();
    d->entries_.reserve(n);
    return d;
}

void NSMutableDictionary::setObject(NSObject* value, const std::string& key) {
    if (!value) lqRaiseNilArgument("setObject");
    auto it = index_.find(key);
    if (it == index_.end()) {
        // The new key's position is the current size, which is where push_back will put it.
        index_.emplace(key, entries_.size());
        entries_.push_back({key, Ref<NSObject>(value)});
        return;
    }
    // Release the old value after the new one is in place.
    Ref<NSObject> old = std::move(entries_[it->second].value);
    entries_[it->second].value = value;
}

void NSMutableDictionary::removeObjectForKey(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    size_t at = it->second;
    Ref<NSObject> old = std::move(entries_[at].value);
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    // Erasing shifts later entries down one place, so each position above the removed one drops by
    // one. Removing position 1 of [a, b, c] moves c from 2 to 1.
    for (auto& [k, i] : index_)
        if (i > at) --i;
}

void NSMutableDictionary::removeAllObjects() {
    std::vector<Entry> gone;
    // The old values are released when gone is destroyed, after both containers are already empty.
    gone.swap(entries_);
    index_.clear();
}

void NSMutableDictionary::addEntriesFromDictionary(const NSDictionary* other) {
    // Merging a dictionary into itself is skipped.
    if (!other || other == this) return;
    // Uses setObject, so a key already present keeps its place and takes the other dictionary's
    // value.
    for (const Entry& e : *other) setObject(e.value.get(), e.key);
}
