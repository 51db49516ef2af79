/*
 * Tests CCArray, an ordered array that retains each object it holds, once per occurrence. Capacity
 * starts at 2, is never below 1, and grows as items are added. The tests cover removal in order or
 * by moving the last item into the gap, lookups, insert, exchange, reverse, shrinking, an array
 * added to or removed from itself, the order objects are released in, random picks, broadcasting a
 * selector, copying, and conversion to and from NSArray. Item is a counting NSObject whose hooks
 * run during a call or when it is freed. Items keeps one reference to each item, so an item's
 * retainCount is 1 plus its occurrences in arrays.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/CCArray.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSArray.h"
#include "host/foundation/NSAutoreleasePool.h"

namespace {

// Test object with an id, a ping counter, the last argument passed to pingWith, and optional
// callbacks run on ping and on destruction.
class Item : public NSObject {
public:
    explicit Item(int i = 0) : id(i) {}
    int id;
    int pings = 0;
    NSObject* lastArg = nullptr;
    std::function<void(Item*)> onPing;
    std::function<void()> onFree;
    void ping() {
        ++pings;
        if (onPing) onPing(this);
    }
    void pingWith(NSObject* o) {
        ++pings;
        lastArg = o;
    }

protected:
    // The destructor is protected, so an Item ends only through release. onFree reports the moment
    // it is freed, which the order tests record.
    ~Item() override {
        if (onFree) onFree();
    }
};

// Owns a handful of items for the duration of a test.
struct Items {
    std::vector<Item*> v;
    // Each item starts with one reference, owned here and released by the destructor.
    explicit Items(int n) {
        for (int i = 0; i < n; ++i) v.push_back(new Item(i));
    }
    ~Items() {
        for (Item* i : v) i->release();
    }
    Item* operator[](size_t i) const { return v[i]; }
};

// as<Item>() views the elements as Item pointers, so the ids come back in array order.
std::vector<int> ids(const CCArray* a) {
    std::vector<int> out;
    for (Item* i : a->as<Item>()) out.push_back(i->id);
    return out;
}

class ArrayTest : public ::testing::Test {
protected:
    // Autoreleased arrays from the factories live until this pool drains when the fixture ends.
    NSAutoreleasePool pool;
};

TEST_F(ArrayTest, CapacityStartsAtTwoNeverBelowOneAndDoubles) {
    Items it(5);
    CCArray* a = CCArray::array();
    EXPECT_EQ(a->capacity(), 2u);
    // A requested capacity of 0 is raised to 1.
    EXPECT_EQ(CCArray::arrayWithCapacity(0)->capacity(), 1u);
    a->addObject(it[0]);
    a->addObject(it[1]);
    EXPECT_EQ(a->capacity(), 2u);
    // The third add overflows capacity 2 and doubles it to 4; the fifth doubles it to 8.
    a->addObject(it[2]);
    EXPECT_EQ(a->capacity(), 4u);
    a->addObject(it[3]);
    a->addObject(it[4]);
    EXPECT_EQ(a->capacity(), 8u);
    EXPECT_EQ(ids(a), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ArrayTest, AddingAnArrayGrowsOnceToFitBoth) {
    Items it(11);
    CCArray* other = CCArray::array();
    for (int i = 1; i <= 10; ++i) other->addObject(it[i]);
    CCArray* a = CCArray::array();
    a->addObject(it[0]);
    // 1 + 10 items need 11 slots, and the capacity ends at 16.
    a->addObjectsFromArray(other);
    EXPECT_EQ(a->capacity(), 16u);
    EXPECT_EQ(a->count(), 11u);
    EXPECT_EQ(it[5]->retainCount(), 3u);  // ours, other's, a's
    CCArray* copy = CCArray::arrayWithArray(a);
    // arrayWithArray sizes the new array to the source count exactly, so 11, or 1 for an empty
    // source.
    EXPECT_EQ(copy->capacity(), 11u);
    EXPECT_EQ(ids(copy), ids(a));
    EXPECT_EQ(CCArray::arrayWithArray(CCArray::array())->capacity(), 1u);
}

TEST_F(ArrayTest, EachOccurrenceHoldsOneRetainAndRemovalKeepsOrder) {
    Items it(3);
    CCArray* a = CCArray::array();
    a->addObject(it[0]);
    a->addObject(it[1]);
    // A duplicate adds a second retain, so it[0] has 1 + 2 = 3.
    a->addObject(it[0]);
    a->addObject(it[2]);
    EXPECT_EQ(it[0]->retainCount(), 3u);
    a->removeObject(it[0]);  // first occurrence only
    EXPECT_EQ(ids(a), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(it[0]->retainCount(), 2u);
    a->removeObjectAtIndex(1);
    EXPECT_EQ(ids(a), (std::vector<int>{1, 2}));
    a->removeLastObject();
    EXPECT_EQ(ids(a), (std::vector<int>{1}));
    EXPECT_EQ(it[0]->retainCount(), 1u);
    EXPECT_EQ(it[2]->retainCount(), 1u);
    a->removeObject(it[2]);  // absent: nothing
    EXPECT_EQ(a->count(), 1u);
}

// Fast removal moves the last item into the gap: removing 0 from [0,1,2,3] moves 3 into slot 0,
// giving [3,1,2]. Removing index 2 takes the last slot itself, so nothing moves.
TEST_F(ArrayTest, FastRemovalMovesTheLastItemIntoTheGap) {
    Items it(4);
    CCArray* a = CCArray::array();
    for (Item* i : it.v) a->addObject(i);
    a->fastRemoveObject(it[0]);
    EXPECT_EQ(ids(a), (std::vector<int>{3, 1, 2}));
    a->fastRemoveObjectAtIndex(2);
    EXPECT_EQ(ids(a), (std::vector<int>{3, 1}));
    // it[0] is already gone, so this does nothing. Its retainCount of 1 shows it was released
    // exactly once.
    a->fastRemoveObject(it[0]);
    EXPECT_EQ(ids(a), (std::vector<int>{3, 1}));
    EXPECT_EQ(it[0]->retainCount(), 1u);
}

TEST_F(ArrayTest, LookupsAnswerNotFoundForAbsentObjects) {
    Items it(2);
    CCArray* a = CCArray::array();
    EXPECT_EQ(a->lastObject(), nullptr);
    EXPECT_EQ(a->randomObject(), nullptr);
    a->addObject(it[0]);
    // An absent object and a null pointer both get the same not-found index.
    EXPECT_EQ(a->indexOfObject(it[1]), 0x7FFFFFFFu);
    EXPECT_EQ(a->indexOfObject(nullptr), 0x7FFFFFFFu);
    EXPECT_FALSE(a->containsObject(it[1]));
    EXPECT_TRUE(a->containsObject(it[0]));
    EXPECT_EQ(a->lastObjectAs<Item>(), it[0]);
}

TEST_F(ArrayTest, InsertShiftsTheTail) {
    Items it(4);
    CCArray* a = CCArray::array();
    a->addObject(it[0]);
    a->addObject(it[2]);
    a->insertObject(it[1], 1);
    // Inserting at index == count appends, and the fourth item grows the capacity from 2 to 4.
    a->insertObject(it[3], 3);  // at count: appends
    EXPECT_EQ(ids(a), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(a->capacity(), 4u);
    EXPECT_EQ(it[1]->retainCount(), 2u);
}

TEST_F(ArrayTest, ExchangeSwapsFirstOccurrencesOnlyWhenBothPresent) {
    Items it(4);
    CCArray* a = CCArray::array();
    for (int i : {0, 1, 2, 0}) a->addObject(it[i]);
    // it[3] is not in the array, so the exchange does nothing in either argument order.
    a->exchangeObject(it[0], it[3]);
    EXPECT_EQ(ids(a), (std::vector<int>{0, 1, 2, 0}));
    a->exchangeObject(it[3], it[0]);
    EXPECT_EQ(ids(a), (std::vector<int>{0, 1, 2, 0}));
    // Only the first 0, at index 0, trades places with the 2 at index 2, giving [2,1,0,0]. Swaps
    // move items without retaining or releasing them, so the counts are unchanged.
    a->exchangeObject(it[0], it[2]);
    EXPECT_EQ(ids(a), (std::vector<int>{2, 1, 0, 0}));
    a->exchangeObjectAtIndex(0, 1);
    EXPECT_EQ(ids(a), (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(it[0]->retainCount(), 3u);
    EXPECT_EQ(it[2]->retainCount(), 2u);
}

TEST_F(ArrayTest, ReverseKeepsTheMiddleOfAnOddCount) {
    // The counts cover empty, single, even and odd. The expected order is built by prepending each
    // id.
    for (int n : {0, 1, 2, 4, 5}) {
        Items it(n);
        CCArray* a = CCArray::array();
        std::vector<int> expect;
        for (int i = 0; i < n; ++i) {
            a->addObject(it[i]);
            expect.insert(expect.begin(), i);
        }
        a->reverseObjects();
        EXPECT_EQ(ids(a), expect) << n << " items";
    }
}

// Shrinking sets the capacity to the count but never below 1. For example, capacity 8 with 0 items
// becomes 1, and capacity 8 with 3 items becomes 3.
TEST_F(ArrayTest, ReduceMemoryFootprint) {
    struct Case {
        uint32_t capacity;
        int count;
        uint32_t after;
    } cases[] = {
        {8, 0, 1},
        {1, 0, 1},
        {8, 3, 3},
        {4, 4, 4},
    };
    for (const Case& c : cases) {
        Items it(c.count);
        CCArray* a = CCArray::arrayWithCapacity(c.capacity);
        for (Item* i : it.v) a->addObject(i);
        a->reduceMemoryFootprint();
        EXPECT_EQ(a->capacity(), c.after) << "capacity " << c.capacity << " count " << c.count;
        EXPECT_EQ(a->count(), static_cast<uint32_t>(c.count));
        // Adding again after shrinking must grow from the reduced capacity.
        for (Item* i : it.v) a->addObject(i);  // still growable afterwards
        EXPECT_EQ(a->count(), 2u * c.count);
    }
}

TEST_F(ArrayTest, RemoveObjectsInArrayTakesOneOccurrencePerItem) {
    Items it(3);
    CCArray* a = CCArray::array();
    for (int i : {0, 1, 0, 2, 0}) a->addObject(it[i]);
    CCArray* minus = CCArray::array();
    minus->addObject(it[0]);
    minus->addObject(it[0]);
    minus->addObject(it[1]);
    // One occurrence is removed per entry of minus, each time the first match. [0,1,0,2,0] loses a
    // 0 to give [1,0,2,0], another 0 to give [1,2,0], then the 1 to give [2,0].
    a->removeObjectsInArray(minus);
    EXPECT_EQ(ids(a), (std::vector<int>{2, 0}));
}

// Given itself, an array adds its contents twice over and removes everything,
// one release per occurrence, whether or not the block has to grow.
TEST_F(ArrayTest, AnArrayGivenItselfDoublesOrEmpties) {
    struct Case {
        std::vector<int> held;
        uint32_t capacity;
    } cases[] = {
        {{}, 1}, {{0}, 1}, {{0, 1, 2}, 3}, {{0, 1, 2}, 64}, {{0, 1, 0, 3}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.held) + " capacity " + std::to_string(c.capacity));
        Items it(4);
        CCArray* a = CCArray::arrayWithCapacity(c.capacity);
        for (int i : c.held) a->addObject(it[i]);
        auto occurrences = [&](int id) { return static_cast<uint32_t>(std::count(c.held.begin(), c.held.end(), id)); };

        // Only the original contents are appended once. For [0,1,0,3], the array ends with 8
        // entries and item 0 has retainCount 1 + 2 * 2 = 5.
        a->addObjectsFromArray(a);
        std::vector<int> twice = c.held;
        twice.insert(twice.end(), c.held.begin(), c.held.end());
        EXPECT_EQ(ids(a), twice);
        for (int id = 0; id < 4; ++id) EXPECT_EQ(it[id]->retainCount(), 1 + 2 * occurrences(id)) << "item " << id;

        a->removeObjectsInArray(a);
        EXPECT_EQ(a->count(), 0u);
        for (int id = 0; id < 4; ++id) EXPECT_EQ(it[id]->retainCount(), 1u) << "item " << id;
    }

    // Items held by the array alone are freed first to last, as the walk goes.
    std::vector<int> freed;
    CCArray* a = CCArray::array();
    for (int id = 0; id < 4; ++id) {
        Item* i = new Item(id);
        i->onFree = [&freed, id] { freed.push_back(id); };
        a->addObject(i);
        // After this release the array is the item's only owner, so removing the item frees it.
        i->release();
    }
    a->removeObjectsInArray(a);
    EXPECT_EQ(freed, (std::vector<int>{0, 1, 2, 3}));
}

// A single removal releases the item while it still sits in its slot; removing
// everything drops the item from the count before releasing it.
TEST_F(ArrayTest, RemovalOrderSeenFromTheReleasedItem) {
    CCArray* a = CCArray::array();
    struct Seen {
        int id;
        uint32_t count;
        bool inArray;
    };
    std::vector<Seen> seen;
    for (int id = 1; id <= 3; ++id) {
        Item* i = new Item(id);
        // Records the array's count and whether it still contains the item at the moment the item
        // is freed.
        i->onFree = [&seen, a, i] { seen.push_back({i->id, a->count(), a->containsObject(i)}); };
        a->addObject(i);
        i->release();
    }
    // Item 1 is freed while the count is still 3 and it still sits in slot 0.
    a->removeObjectAtIndex(0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].count, 3u);
    EXPECT_TRUE(seen[0].inArray);
    seen.clear();
    // The remaining items [2,3] are freed last first. Item 3 goes when the count is already 1 and
    // it is gone from the array; then item 2 goes at count 0.
    a->removeAllObjects();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, 3);
    EXPECT_EQ(seen[0].count, 1u);
    EXPECT_FALSE(seen[0].inArray);
    EXPECT_EQ(seen[1].id, 2);
    EXPECT_EQ(seen[1].count, 0u);
}

TEST_F(ArrayTest, DeallocReleasesLastFirst) {
    std::vector<int> freed;
    // Built with new and init rather than a factory, so this test holds the only reference and the
    // release below runs the array's destruction.
    CCArray* a = new CCArray();
    ASSERT_TRUE(a->init());
    for (int id = 0; id < 3; ++id) {
        Item* i = new Item(id);
        i->onFree = [&freed, id] { freed.push_back(id); };
        a->addObject(i);
        i->release();
    }
    a->release();
    EXPECT_EQ(freed, (std::vector<int>{2, 1, 0}));
}

TEST_F(ArrayTest, RandomObjectDrawsOnceFromRandom) {
    Items it(7);
    CCArray* a = CCArray::array();
    for (Item* i : it.v) a->addObject(i);
    for (unsigned seed : {1u, 42u, 1234u}) {
        lqSrandom(seed);
        std::vector<NSObject*> expect;
        for (int k = 0; k < 50; ++k) {
            // This is the same arithmetic randomObject is expected to use: one lqRandom draw
            // scaled by 1 / 2^31, then the index int(7 * r). Reseeding before the real calls only
            // matches if each randomObject consumes exactly one draw.
            float r = static_cast<float>(lqRandom()) * (1.0f / 2147483648.0f);
            expect.push_back(a->objectAtIndex(static_cast<uint32_t>(static_cast<int>(7.0f * r))));
        }
        lqSrandom(seed);
        for (int k = 0; k < 50; ++k) EXPECT_EQ(a->randomObject(), expect[k]) << "seed " << seed << " draw " << k;
    }
}

TEST_F(ArrayTest, MakeObjectsPerformSelectorRereadsCountAndSurvivesSelfRemoval) {
    CCArray* a = CCArray::array();
    Items it(3);
    for (Item* i : it.v) a->addObject(i);
    // The first item removes itself; the second appends a new one that is also reached.
    Item* extra = new Item(9);
    it[0]->onPing = [a](Item* self) { a->removeObject(self); };
    it[1]->onPing = [a, extra](Item*) { a->addObject(extra); };
    // The count is re-read at each index. Index 0 pings it[0], which removes itself, so [1,2]
    // remains and index 1 now holds it[2]. it[1] is skipped in slot 0 and never pinged, so extra
    // is never added.
    a->makeObjectsPerformSelector(lq_selector(Item, ping));
    EXPECT_EQ(it[0]->pings, 1);
    EXPECT_EQ(it[1]->pings, 0);  // moved into slot 0 after the first call returned
    EXPECT_EQ(it[2]->pings, 1);
    EXPECT_EQ(extra->pings, 0);
    // Runs over [1,2], passing extra to each item.
    a->makeObjectsPerformSelector(lq_selector(Item, pingWith), extra);
    EXPECT_EQ(it[2]->lastArg, extra);
    EXPECT_EQ(it[1]->pings, 1);
    // Balances the new that created extra.
    extra->release();
}

TEST_F(ArrayTest, CopyHoldsTheSameObjectsWithCapacityCount) {
    Items it(3);
    CCArray* a = CCArray::arrayWithCapacity(10);
    for (Item* i : it.v) a->addObject(i);
    CCArray* c = a->copy();
    // copy returns an object owned by the caller, with capacity equal to the count (3, not 10).
    // Each item gains a retain from the copy.
    EXPECT_EQ(c->retainCount(), 1u);
    EXPECT_EQ(c->capacity(), 3u);
    EXPECT_EQ(ids(c), ids(a));
    EXPECT_EQ(it[0]->retainCount(), 3u);
    c->release();
    EXPECT_EQ(it[0]->retainCount(), 2u);
}

TEST_F(ArrayTest, ConvertsToAndFromNSArray) {
    Items it(3);
    CCArray* a = CCArray::array();
    for (int i : {2, 0, 2, 1}) a->addObject(it[i]);
    NSArray* ns = a->getNSArray();
    ASSERT_EQ(ns->count(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ns->objectAtIndex(i), a->objectAtIndex(i));
    CCArray* back = CCArray::arrayWithNSArray(ns);
    // arrayWithNSArray sizes the capacity to the NSArray count.
    EXPECT_EQ(back->capacity(), 4u);
    EXPECT_EQ(ids(back), (std::vector<int>{2, 0, 2, 1}));
    EXPECT_EQ(it[2]->retainCount(), 7u);  // ours, two each in a, ns and back
    CCArray* small = CCArray::array();
    small->addObject(it[0]);
    small->addObjectsFromNSArray(ns);
    // One item at capacity 2 plus four more need 5 slots, which ends at capacity 8.
    EXPECT_EQ(small->capacity(), 8u);
    EXPECT_EQ(ids(small), (std::vector<int>{0, 2, 0, 2, 1}));
    EXPECT_EQ(CCArray::arrayWithNSArray(NSArray::array())->capacity(), 1u);
    EXPECT_EQ(CCArray::array()->getNSArray()->count(), 0u);
}

TEST_F(ArrayTest, NullArgumentsAreIgnored) {
    CCArray* a = CCArray::array();
    a->addObject(nullptr);
    a->insertObject(nullptr, 0);
    a->addObjectsFromArray(nullptr);
    a->removeObjectsInArray(nullptr);
    a->removeObject(nullptr);
    a->addObjectsFromNSArray(nullptr);
    EXPECT_EQ(a->count(), 0u);
    // A null source still yields an empty array with capacity 1.
    EXPECT_EQ(CCArray::arrayWithArray(nullptr)->capacity(), 1u);
}

}  // namespace
