// The engine's growable array of retained objects. Items are compared by
// identity; each stored occurrence holds one retain. Callers that loop over it
// often read `data->count` and `data->items` directly.
#pragma once

#include <cstdint>

#include "engine/support/ccCArray.h"
#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

// Range over a ccArray's items as T*. The array must not change while it is
// walked this way (as with fast enumeration).
template <class T>
class ccArrayRange {
public:
    class iterator {
    public:
        explicit iterator(NSObject* const* p) : p_(p) {}
        T* operator*() const { return static_cast<T*>(*p_); }
        iterator& operator++() {
            ++p_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return p_ != o.p_; }
        bool operator==(const iterator& o) const { return p_ == o.p_; }

    private:
        NSObject* const* p_;
    };

    explicit ccArrayRange(const ccArray* arr) : arr_(arr) {}
    iterator begin() const { return iterator(arr_ ? arr_->items : nullptr); }
    iterator end() const { return iterator(arr_ ? arr_->items + arr_->count : nullptr); }

private:
    const ccArray* arr_;
};

class CCArray : public NSObject {
public:
    // Factories: autoreleased arrays.
    static CCArray* array();
    static CCArray* arrayWithCapacity(uint32_t capacity);
    static CCArray* arrayWithArray(CCArray* other);
    static CCArray* arrayWithNSArray(NSArray* other);
    // Owned by the caller.
    static CCArray* alloc_initWithCapacity(uint32_t capacity);

    virtual bool init();
    // Designated initialiser; a capacity of 0 is taken as 1.
    virtual bool initWithCapacity(uint32_t capacity);
    virtual bool initWithArray(CCArray* other);
    virtual bool initWithNSArray(NSArray* other);

    uint32_t count() const { return data->count; }
    uint32_t capacity() const { return data->capacity; }

    // CC_INVALID_INDEX when absent.
    uint32_t indexOfObject(const NSObject* object) const;
    // Not retained; the index must be below count.
    NSObject* objectAtIndex(uint32_t index) const { return data->items[index]; }
    template <class T>
    T* objectAtIndexAs(uint32_t index) const {
        return static_cast<T*>(data->items[index]);
    }
    bool containsObject(const NSObject* object) const;
    NSObject* lastObject() const;
    template <class T>
    T* lastObjectAs() const {
        return static_cast<T*>(lastObject());
    }
    // One draw from the process-wide random() generator; null when empty.
    NSObject* randomObject() const;
    // A new autoreleased immutable array of the items in order.
    NSArray* getNSArray() const;

    void addObject(NSObject* object);
    void addObjectsFromArray(CCArray* other);
    void addObjectsFromNSArray(NSArray* other);
    // The index must be at most count.
    void insertObject(NSObject* object, uint32_t index);

    void removeObject(NSObject* object);
    void removeObjectAtIndex(uint32_t index);
    void fastRemoveObject(NSObject* object);
    void fastRemoveObjectAtIndex(uint32_t index);
    void removeObjectsInArray(CCArray* other);
    void removeLastObject();
    void removeAllObjects();

    void exchangeObject(NSObject* object1, NSObject* object2);
    void exchangeObjectAtIndex(uint32_t index1, uint32_t index2);
    void reverseObjects();
    void reduceMemoryFootprint();

    void makeObjectsPerformSelector(const SEL& sel);
    void makeObjectsPerformSelector(const SEL& sel, NSObject* object);

    // A new array of the same objects (each retained again), capacity = count;
    // the caller owns it.
    virtual CCArray* copy() const;

    // Range-for over the items: `for (NSObject* o : *array)` or
    // `for (CCNode* n : array->as<CCNode>())`.
    NSObject* const* begin() const { return data->items; }
    NSObject* const* end() const { return data->items + data->count; }
    template <class T>
    ccArrayRange<T> as() const {
        return ccArrayRange<T>(data);
    }

    // The plain record; other classes loop over its count and items.
    ccArray* data = nullptr;

protected:
    ~CCArray() override;
};
