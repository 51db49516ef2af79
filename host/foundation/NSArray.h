// Ordered collections of retained objects. Membership and lookups compare by
// identity. NSArrayOf<T> hands out T* without casts; NSArray holds NSObject.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "host/foundation/NSCollectionSupport.h"
#include "host/foundation/NSObject.h"

template <class T>
class NSArrayOf : public NSObject {
public:
    using Iterator = LQIndexIterator<NSArrayOf, T*>;

    // Autoreleased. The other factories build on it, so their results are autoreleased too, unlike
    // copy and mutableCopy.
    static NSArrayOf* array() { return lqAutorelease(new NSArrayOf()); }
    static NSArrayOf* arrayWithObjects(std::initializer_list<T*> objects) {
        NSArrayOf* a = array();
        // A null in the list raises through append before the remaining objects are added.
        for (T* o : objects) a->append(o, "arrayWithObjects");
        return a;
    }
    static NSArrayOf* arrayWithArray(const NSArrayOf* other) {
        NSArrayOf* a = array();
        // Copies the vector of Refs, so both arrays hold the same elements. A null other gives an
        // empty array.
        if (other) a->items_ = other->items_;
        return a;
    }

    NSUInteger count() const { return static_cast<NSUInteger>(items_.size()); }
    T* objectAtIndex(NSUInteger i) const {
        // Raises NSRangeException instead of reading past the end. elementAt below skips this
        // check.
        if (i >= count()) lqRaiseIndexOutOfRange("objectAtIndex", i, count());
        return items_[i].get();
    }
    // Answers null on an empty array instead of raising.
    T* lastObject() const { return items_.empty() ? nullptr : items_.back().get(); }
    bool containsObject(const NSObject* o) const { return indexOfObject(o) != NSNotFound; }
    // Compares pointers only and returns the first match: with [a, b, a], indexOfObject(a) is 0.
    NSUInteger indexOfObject(const NSObject* o) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (static_cast<const NSObject*>(items_[i].get()) == o) return static_cast<NSUInteger>(i);
        return NSNotFound;
    }

    // Owned by the caller, as the platform's copy.
    NSArrayOf* copy() const {
        NSArrayOf* a = new NSArrayOf();
        a->items_ = items_;
        return a;
    }
    NSMutableArrayOf<T>* mutableCopy() const;

    Iterator begin() const { return Iterator(this, 0); }
    LQIndexEnd end() const { return {}; }
    // Unchecked, because the iterator compares against count before each read.
    T* elementAt(NSUInteger i) const { return items_[i].get(); }

    std::string description() const override {
        // Each Ref becomes a raw NSObject pointer so the out-of-line formatter can take a plain
        // array.
        std::vector<const NSObject*> raw(items_.begin(), items_.end());
        return lqDescribeList(raw.data(), count());
    }

protected:
    ~NSArrayOf() override = default;

    void append(T* o, const char* method) {
        // Raises on null, so the array never holds an empty slot and a null from lastObject always
        // means the array is empty.
        if (!o) lqRaiseNilArgument(method);
        items_.emplace_back(o);
    }

    std::vector<Ref<T>> items_;
};

template <class T>
class NSMutableArrayOf : public NSArrayOf<T> {
public:
    static NSMutableArrayOf* array() { return lqAutorelease(new NSMutableArrayOf()); }
    static NSMutableArrayOf* arrayWithCapacity(NSUInteger n) {
        NSMutableArrayOf* a = array();
        // Only reserves storage, so count stays 0.
        a->items_.reserve(n);
        return a;
    }

    void addObject(T* o) { this->append(o, "addObject"); }
    void insertObject(T* o, NSUInteger index) {
        if (!o) lqRaiseNilArgument("insertObject");
        // An index equal to count appends. Only an index beyond count raises.
        if (index > this->count()) lqRaiseIndexOutOfRange("insertObject", index, this->count());
        this->items_.emplace(this->items_.begin() + index, o);
    }
    void replaceObjectAtIndex(NSUInteger index, T* o) {
        if (!o) lqRaiseNilArgument("replaceObjectAtIndex");
        if (index >= this->count()) lqRaiseIndexOutOfRange("replaceObjectAtIndex", index, this->count());
        // The old element is moved out, and it is released when old leaves scope, after the slot
        // already holds the new one.
        Ref<T> old = std::move(this->items_[index]);
        this->items_[index] = o;
    }
    // Removed objects are released only after the array is consistent again,
    // so a destructor that looks at this array sees it without them.
    void removeObjectAtIndex(NSUInteger index) {
        if (index >= this->count()) lqRaiseIndexOutOfRange("removeObjectAtIndex", index, this->count());
        Ref<T> old = std::move(this->items_[index]);
        this->items_.erase(this->items_.begin() + index);
    }
    void removeLastObject() {
        // An empty array is left as it is rather than raising.
        if (this->items_.empty()) return;
        removeObjectAtIndex(this->count() - 1);
    }
    // Every occurrence, by identity.
    void removeObject(const NSObject* o) {
        std::vector<Ref<T>> gone;
        auto& v = this->items_;
        // i advances only when nothing was erased, because erase shifts the next element into slot
        // i. The removed elements are released when gone is destroyed, after the loop.
        for (size_t i = 0; i < v.size();) {
            if (static_cast<const NSObject*>(v[i].get()) == o) {
                gone.push_back(std::move(v[i]));
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    void removeAllObjects() {
        std::vector<Ref<T>> gone;
        // The swap empties items_ first, and the old elements are released when gone is destroyed
        // on return.
        gone.swap(this->items_);
    }
    // `other` may be this array: only the items it held at the call go in.
    void addObjectsFromArray(const NSArrayOf<T>* other) {
        if (!other) return;
        // n is read once, so adding an array to itself does not keep extending the loop: [a, b]
        // added to itself becomes [a, b, a, b].
        const NSUInteger n = other->count();
        for (NSUInteger i = 0; i < n; ++i) addObject(other->elementAt(i));
    }

protected:
    ~NSMutableArrayOf() override = default;
};

template <class T>
NSMutableArrayOf<T>* NSArrayOf<T>::mutableCopy() const {
    NSMutableArrayOf<T>* a = new NSMutableArrayOf<T>();
    // Goes through addObject. The new array is not autoreleased, so the caller owns it.
    for (const Ref<T>& o : items_) a->addObject(o.get());
    return a;
}
