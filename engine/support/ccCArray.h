// The plain array record behind CCArray, the scheduler's timer lists, the
// action manager's per-target lists and the parallax node's entries. Other
// classes loop over `count` and `items` directly, so the item block stays a
// plain contiguous run of pointers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

// The platform's not-found index (0x7FFFFFFF).
inline constexpr uint32_t CC_INVALID_INDEX = NSNotFound;

struct ccArray {
    uint32_t count;
    uint32_t capacity;
    NSObject** items;
};

// A new empty record; a capacity of 0 is taken as 1.
inline ccArray* ccArrayNew(uint32_t capacity) {
    if (capacity == 0) capacity = 1;
    auto* arr = static_cast<ccArray*>(std::malloc(sizeof(ccArray)));
    if (!arr) throw std::bad_alloc();
    arr->count = 0;
    arr->capacity = capacity;
    arr->items = static_cast<NSObject**>(std::malloc(capacity * sizeof(NSObject*)));
    if (!arr->items) {
        std::free(arr);
        throw std::bad_alloc();
    }
    return arr;
}

// Drops every item, last first. Count goes down before each release, so an
// item freed by its release is no longer part of the array.
inline void ccArrayRemoveAllObjects(ccArray* arr) {
    while (arr->count > 0) {
        --arr->count;
        arr->items[arr->count]->release();
    }
}

// Releases the items and frees the block and the record. Null: nothing.
inline void ccArrayFree(ccArray* arr) {
    if (!arr) return;
    ccArrayRemoveAllObjects(arr);
    std::free(arr->items);
    std::free(arr);
}

inline void ccArrayDoubleCapacity(ccArray* arr) {
    uint32_t cap = arr->capacity * 2;
    auto* items = static_cast<NSObject**>(std::realloc(arr->items, cap * sizeof(NSObject*)));
    if (!items) throw std::bad_alloc();
    arr->items = items;
    arr->capacity = cap;
}

// Doubles until `extra` more items fit.
inline void ccArrayEnsureExtraCapacity(ccArray* arr, uint32_t extra) {
    while (arr->capacity < arr->count + extra) ccArrayDoubleCapacity(arr);
}

// Shrinks the block to the count (1 for an empty array).
inline void ccArrayShrink(ccArray* arr) {
    if (arr->capacity > arr->count && !(arr->count == 0 && arr->capacity == 1)) {
        uint32_t cap = arr->count ? arr->count : 1;
        auto* items = static_cast<NSObject**>(std::realloc(arr->items, cap * sizeof(NSObject*)));
        if (!items) throw std::bad_alloc();
        arr->items = items;
        arr->capacity = cap;
    }
}

// Index of the first identical item, CC_INVALID_INDEX when absent.
inline uint32_t ccArrayGetIndexOfObject(const ccArray* arr, const NSObject* object) {
    for (uint32_t i = 0; i < arr->count; ++i)
        if (arr->items[i] == object) return i;
    return CC_INVALID_INDEX;
}

inline bool ccArrayContainsObject(const ccArray* arr, const NSObject* object) {
    return ccArrayGetIndexOfObject(arr, object) != CC_INVALID_INDEX;
}

// Appends without growing: the caller has made room.
inline void ccArrayAppendObject(ccArray* arr, NSObject* object) {
    object->retain();
    arr->items[arr->count++] = object;
}

inline void ccArrayAppendObjectWithResize(ccArray* arr, NSObject* object) {
    ccArrayEnsureExtraCapacity(arr, 1);
    ccArrayAppendObject(arr, object);
}

// `plus` may be `arr` itself: its count is taken before it grows, so the
// items go in twice over.
inline void ccArrayAppendArray(ccArray* arr, const ccArray* plus) {
    const uint32_t n = plus->count;
    for (uint32_t i = 0; i < n; ++i) ccArrayAppendObject(arr, plus->items[i]);
}

// Grows once for the whole other array, then appends its items in order.
inline void ccArrayAppendArrayWithResize(ccArray* arr, const ccArray* plus) {
    ccArrayEnsureExtraCapacity(arr, plus->count);
    ccArrayAppendArray(arr, plus);
}

// The index must be at most count.
inline void ccArrayInsertObjectAtIndex(ccArray* arr, NSObject* object, uint32_t index) {
    ccArrayEnsureExtraCapacity(arr, 1);
    for (uint32_t i = arr->count; i > index; --i) arr->items[i] = arr->items[i - 1];
    object->retain();
    arr->items[index] = object;
    ++arr->count;
}

inline void ccArraySwapObjectsAtIndexes(ccArray* arr, uint32_t index1, uint32_t index2) {
    NSObject* t = arr->items[index1];
    arr->items[index1] = arr->items[index2];
    arr->items[index2] = t;
}

// The single removals release first and only then close the gap, so the
// leaving item still sits in its slot while it is released.
inline void ccArrayRemoveObjectAtIndex(ccArray* arr, uint32_t index) {
    arr->items[index]->release();
    --arr->count;
    for (uint32_t i = index; i < arr->count; ++i) arr->items[i] = arr->items[i + 1];
}

// Moves the last item into the freed slot: order is not kept.
inline void ccArrayFastRemoveObjectAtIndex(ccArray* arr, uint32_t index) {
    arr->items[index]->release();
    uint32_t last = --arr->count;
    arr->items[index] = arr->items[last];
}

inline void ccArrayFastRemoveObject(ccArray* arr, NSObject* object) {
    uint32_t index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX) ccArrayFastRemoveObjectAtIndex(arr, index);
}

// Removes the first occurrence only; absent: nothing.
inline void ccArrayRemoveObject(ccArray* arr, NSObject* object) {
    uint32_t index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX) ccArrayRemoveObjectAtIndex(arr, index);
}

// One occurrence removed per item of `minus`, in its order. Given itself, every
// item goes, first to last: walking `minus` while it shrinks would skip half.
inline void ccArrayRemoveArray(ccArray* arr, const ccArray* minus) {
    if (arr == minus) {
        while (arr->count > 0) ccArrayRemoveObjectAtIndex(arr, 0);
        return;
    }
    for (uint32_t i = 0; i < minus->count; ++i) ccArrayRemoveObject(arr, minus->items[i]);
}

// Count is read again after every call: a callee may change the array. Each
// item is kept alive for its own call even if the call removes it.
inline void ccArrayMakeObjectsPerformSelector(const ccArray* arr, const SEL& sel) {
    for (uint32_t i = 0; i < arr->count; ++i) {
        NSObject* o = arr->items[i];
        o->retain();
        sel(o);
        o->release();
    }
}

inline void ccArrayMakeObjectsPerformSelectorWithObject(const ccArray* arr, const SEL& sel, NSObject* object) {
    for (uint32_t i = 0; i < arr->count; ++i) {
        NSObject* o = arr->items[i];
        o->retain();
        sel(o, object);
        o->release();
    }
}

// --- Plain values ---------------------------------------------------------------
// The tile-map layer keeps plain integers in the same record: each value sits in
// an item slot by itself, never retained or released. Use these, not the object
// functions above, on such a record.

inline uintptr_t ccArrayValueAtIndex(const ccArray* arr, uint32_t index) {
    return reinterpret_cast<uintptr_t>(arr->items[index]);
}

inline void ccArrayAppendValueWithResize(ccArray* arr, uintptr_t value) {
    ccArrayEnsureExtraCapacity(arr, 1);
    arr->items[arr->count++] = reinterpret_cast<NSObject*>(value);
}

// The index must be at most count.
inline void ccArrayInsertValueAtIndex(ccArray* arr, uintptr_t value, uint32_t index) {
    ccArrayEnsureExtraCapacity(arr, 1);
    for (uint32_t i = arr->count; i > index; --i) arr->items[i] = arr->items[i - 1];
    arr->items[index] = reinterpret_cast<NSObject*>(value);
    ++arr->count;
}

// The index must be below count.
inline void ccArrayRemoveValueAtIndex(ccArray* arr, uint32_t index) {
    --arr->count;
    for (uint32_t i = index; i < arr->count; ++i) arr->items[i] = arr->items[i + 1];
}

// Frees the block and the record without touching the values. Null: nothing.
inline void ccArrayFreeValues(ccArray* arr) {
    if (!arr) return;
    std::free(arr->items);
    std::free(arr);
}
