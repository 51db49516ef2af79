// Unordered collections as the platform has them, but with a fixed iteration
// order (insertion order) so that runs are deterministic. Membership is by
// identity; anyObject is the first element. Sets are small (touches, claimed
// touches), so lookups are linear.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSCollectionSupport.h"
#include "host/foundation/NSObject.h"

// Members are held by Ref in insertion order and compared by address, so two distinct objects with
// the same contents are both kept.
template <class T>
class NSSetOf : public NSObject {
public:
    using Iterator = LQIndexIterator<NSSetOf, T*>;

    static NSSetOf* set() { return lqAutorelease(new NSSetOf()); }
    static NSSetOf* setWithObject(T* o) { return setWithObjects({o}); }
    // Each element goes through insert, so a null raises through lqRaiseNilArgument and a repeated
    // pointer is kept once at its first position; {a, b, a} gives count 2, ordered a, b.
    static NSSetOf* setWithObjects(std::initializer_list<T*> objects) {
        NSSetOf* s = set();
        for (T* o : objects) s->insert(o, "setWithObjects");
        return s;
    }
    // A null array gives an empty set instead of raising.
    static NSSetOf* setWithArray(const NSArrayOf<T>* a) {
        NSSetOf* s = set();
        if (a)
            for (T* o : *a) s->insert(o, "setWithArray");
        return s;
    }

    NSUInteger count() const { return static_cast<NSUInteger>(items_.size()); }
    bool containsObject(const NSObject* o) const { return find(o) != NSNotFound; }
    // Null for an empty set; otherwise the earliest inserted member still present.
    T* anyObject() const { return items_.empty() ? nullptr : items_.front().get(); }
    // Autoreleased, in iteration order.
    NSArrayOf<T>* allObjects() const {
        NSMutableArrayOf<T>* a = NSMutableArrayOf<T>::arrayWithCapacity(count());
        for (const Ref<T>& o : items_) a->addObject(o.get());
        return a;
    }

    // Owned by the caller, as the platform's copy; the copy keeps the order.
    NSSetOf* copy() const {
        // Assigns the vector directly, skipping insert's null and duplicate checks, which the
        // source already satisfies.
        NSSetOf* s = new NSSetOf();
        s->items_ = items_;
        return s;
    }
    NSMutableSetOf<T>* mutableCopy() const;

    Iterator begin() const { return Iterator(this, 0); }
    LQIndexEnd end() const { return {}; }
    // No bounds check: i must be below count().
    T* elementAt(NSUInteger i) const { return items_[i].get(); }

    std::string description() const override {
        std::vector<const NSObject*> raw(items_.begin(), items_.end());
        return lqDescribeList(raw.data(), count());
    }

protected:
    ~NSSetOf() override = default;

    // Linear scan comparing addresses after upcasting to NSObject; answers the index or
    // NSNotFound.
    NSUInteger find(const NSObject* o) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (static_cast<const NSObject*>(items_[i].get()) == o) return static_cast<NSUInteger>(i);
        return NSNotFound;
    }
    void insert(T* o, const char* method) {
        if (!o) lqRaiseNilArgument(method);
        // A duplicate is ignored, so the member keeps its first position.
        if (find(o) == NSNotFound) items_.emplace_back(o);
    }

    std::vector<Ref<T>> items_;
};

template <class T>
class NSMutableSetOf : public NSSetOf<T> {
public:
    static NSMutableSetOf* set() { return lqAutorelease(new NSMutableSetOf()); }
    static NSMutableSetOf* setWithCapacity(NSUInteger n) {
        NSMutableSetOf* s = set();
        // Only preallocates; count() stays 0.
        s->items_.reserve(n);
        return s;
    }

    // Adding a member again keeps its place.
    void addObject(T* o) { this->insert(o, "addObject"); }
    void removeObject(const NSObject* o) {
        NSUInteger i = this->find(o);
        if (i == NSNotFound) return;
        // The reference is moved out before erasing, so the member is released only when old goes
        // out of scope, after the vector no longer holds the slot.
        Ref<T> old = std::move(this->items_[i]);
        this->items_.erase(this->items_.begin() + i);
    }
    void removeAllObjects() {
        std::vector<Ref<T>> gone;
        // Swapping empties items_ first; the members are released when gone is destroyed, with the
        // set already empty.
        gone.swap(this->items_);
    }

protected:
    ~NSMutableSetOf() override = default;
};

template <class T>
NSMutableSetOf<T>* NSSetOf<T>::mutableCopy() const {
    // Built through addObject, so members keep their order; the result is owned by the caller,
    // like copy().
    NSMutableSetOf<T>* s = new NSMutableSetOf<T>();
    for (const Ref<T>& o : items_) s->addObject(o.get());
    return s;
}
