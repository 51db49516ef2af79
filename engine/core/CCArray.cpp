/*
 * Wraps a ccArray record in a reference-counted object. The factories either autorelease the new
 * array or hand it to the caller, every init sizes the record, and nearly every member passes its
 * work to one ccArray routine on `data`. Adding skips null objects so that readers of `items` can
 * rely on each slot. Appends from another array reserve room first. The read methods that could
 * index past the end return null on an empty array instead.
 */
#include "engine/core/CCArray.h"

#include "host/foundation/LQRandom.h"
#include "host/foundation/NSArray.h"

CCArray* CCArray::array() {
    return lqCreate<CCArray>([](CCArray* a) { return a->init(); });
}

CCArray* CCArray::arrayWithCapacity(uint32_t capacity) {
    return lqCreate<CCArray>([capacity](CCArray* a) { return a->initWithCapacity(capacity); });
}

CCArray* CCArray::arrayWithArray(CCArray* other) {
    return lqCreate<CCArray>([other](CCArray* a) { return a->initWithArray(other); });
}

CCArray* CCArray::arrayWithNSArray(NSArray* other) {
    return lqCreate<CCArray>([other](CCArray* a) { return a->initWithNSArray(other); });
}

CCArray* CCArray::alloc_initWithCapacity(uint32_t capacity) {
    return lqAllocInit<CCArray>([capacity](CCArray* a) { return a->initWithCapacity(capacity); });
}

// Starts with room for two items; appends beyond that grow the record through the resize routines.
bool CCArray::init() { return initWithCapacity(2); }

bool CCArray::initWithCapacity(uint32_t capacity) {
    data = ccArrayNew(capacity);
    return true;
}

bool CCArray::initWithArray(CCArray* other) {
    // A null source gives an empty array: the capacity is 0 and addObjectsFromArray returns at
    // once. Sizing to the source's count lets the append run without growing.
    if (!initWithCapacity(other ? other->count() : 0)) return false;
    addObjectsFromArray(other);
    return true;
}

bool CCArray::initWithNSArray(NSArray* other) {
    // As in initWithArray, a null source leaves the array empty; otherwise the array is sized to
    // fit every item.
    if (!initWithCapacity(other ? other->count() : 0)) return false;
    addObjectsFromNSArray(other);
    return true;
}

// Frees the record made in initWithCapacity, which every init path goes through.
CCArray::~CCArray() { ccArrayFree(data); }

uint32_t CCArray::indexOfObject(const NSObject* object) const { return ccArrayGetIndexOfObject(data, object); }

bool CCArray::containsObject(const NSObject* object) const { return ccArrayContainsObject(data, object); }

NSObject* CCArray::lastObject() const { return data->count > 0 ? data->items[data->count - 1] : nullptr; }

NSObject* CCArray::randomObject() const {
    if (data->count == 0) return nullptr;
    // Scales the draw into [0, 1]; for example, with 5 items and r = 0.5 the index is 2.
    float r = static_cast<float>(lqRandom()) * (1.0f / 2147483648.0f);
    // random() near 2^31 rounds up to 1.0f in single precision: keep the index in range.
    auto index = static_cast<uint32_t>(static_cast<int>(static_cast<float>(data->count) * r));
    if (index >= data->count) index = data->count - 1;
    return data->items[index];
}

// A null object is ignored rather than stored: the loops over `items` assume
// every slot holds an object.
void CCArray::addObject(NSObject* object) {
    if (!object) return;
    ccArrayAppendObjectWithResize(data, object);
}

void CCArray::addObjectsFromArray(CCArray* other) {
    if (!other) return;
    ccArrayAppendArrayWithResize(data, other->data);
}

void CCArray::addObjectsFromNSArray(NSArray* other) {
    if (!other) return;
    // Room for every item is reserved once, so the loop can append with the call that does not
    // grow the record.
    ccArrayEnsureExtraCapacity(data, other->count());
    for (NSObject* o : *other) ccArrayAppendObject(data, o);
}

NSArray* CCArray::getNSArray() const {
    auto* items = new NSMutableArray();
    for (uint32_t i = 0; i < data->count; ++i) items->addObject(data->items[i]);
    // The mutable builder is released once it is copied. The immutable copy goes to the
    // autorelease pool, so the caller does not own it.
    NSArray* result = items->copy();
    items->release();
    return lqAutorelease(result);
}

void CCArray::insertObject(NSObject* object, uint32_t index) {
    if (!object) return;
    ccArrayInsertObjectAtIndex(data, object, index);
}

void CCArray::removeObject(NSObject* object) { ccArrayRemoveObject(data, object); }

void CCArray::removeObjectAtIndex(uint32_t index) { ccArrayRemoveObjectAtIndex(data, index); }

void CCArray::fastRemoveObject(NSObject* object) { ccArrayFastRemoveObject(data, object); }

void CCArray::fastRemoveObjectAtIndex(uint32_t index) { ccArrayFastRemoveObjectAtIndex(data, index); }

void CCArray::removeObjectsInArray(CCArray* other) {
    if (!other) return;
    ccArrayRemoveArray(data, other->data);
}

void CCArray::removeLastObject() { ccArrayRemoveObjectAtIndex(data, data->count - 1); }

void CCArray::removeAllObjects() { ccArrayRemoveAllObjects(data); }

void CCArray::exchangeObject(NSObject* object1, NSObject* object2) {
    uint32_t i1 = ccArrayGetIndexOfObject(data, object1);
    // If either object is absent, nothing moves; the second lookup is skipped when the first one
    // fails.
    if (i1 == CC_INVALID_INDEX) return;
    uint32_t i2 = ccArrayGetIndexOfObject(data, object2);
    if (i2 == CC_INVALID_INDEX) return;
    ccArraySwapObjectsAtIndexes(data, i1, i2);
}

void CCArray::exchangeObjectAtIndex(uint32_t index1, uint32_t index2) {
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::reverseObjects() {
    // Swaps mirrored pairs up to the middle: with 5 items, half is 2, so (0,4) and (1,3) swap and
    // item 2 stays.
    if (data->count < 2) return;
    uint32_t half = data->count / 2;
    for (uint32_t i = 0; i < half; ++i) ccArraySwapObjectsAtIndexes(data, i, data->count - 1 - i);
}

void CCArray::reduceMemoryFootprint() { ccArrayShrink(data); }

void CCArray::makeObjectsPerformSelector(const SEL& sel) { ccArrayMakeObjectsPerformSelector(data, sel); }

void CCArray::makeObjectsPerformSelector(const SEL& sel, NSObject* object) {
    ccArrayMakeObjectsPerformSelectorWithObject(data, sel, object);
}

CCArray* CCArray::copy() const {
    // Same result as going through getNSArray and initWithNSArray, without
    // the intermediate array.
    return lqAllocInit<CCArray>([this](CCArray* a) { return a->initWithArray(const_cast<CCArray*>(this)); });
}
