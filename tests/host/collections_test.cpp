/*
 * Tests the reference-counted containers (arrays, sets and dictionaries) along with numbers and
 * data. Item reports its id into gFreed when it is destroyed, so a test can see exactly when a
 * container's release or a pool drain frees an object. Items are made autoreleased, so each one is
 * held once by the innermost pool and once more per container slot; the retainCount expectations
 * count exactly that. Tests that check freeing point gFreed at a local vector and set it back to
 * null before returning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSSet.h"

namespace {

// Null outside the freeing test, so destructors that run elsewhere record nothing.
std::vector<int>* gFreed = nullptr;

class Item : public NSObject {
public:
    int id = 0;
    // The result is autoreleased and the caller does not own it. It lives until its pool drains
    // unless something retains it.
    static Item* make(int id) {
        Item* i = lqAutorelease(new Item());
        i->id = id;
        return i;
    }

protected:
    // The destructor is protected, so an Item cannot live on the stack or be deleted from outside;
    // it goes only through release.
    ~Item() override {
        if (gFreed) gFreed->push_back(id);
    }
};

// Collects ids in iteration order from any container whose elements are Item*.
template <class C>
std::vector<int> ids(const C* c) {
    std::vector<int> out;
    for (Item* i : *c) out.push_back(i->id);
    return out;
}

TEST(Collections, ArrayRetainsItsItemsAndReleasesThemOnRemoval) {
    std::vector<int> freed;
    gFreed = &freed;
    // Made with new rather than autoreleased, so the pool never frees it; only the release at the
    // end of the test does.
    auto* a = new NSMutableArrayOf<Item>();  // owned
    {
        NSAutoreleasePool pool;
        Item* one = Item::make(1);
        a->addObject(one);
        a->addObject(Item::make(2));
        a->insertObject(Item::make(3), 0);
        a->addObject(one);  // the same object twice
        EXPECT_EQ(ids(a), (std::vector<int>{3, 1, 2, 1}));
        // The count is 1 for the pool plus 2 for the two slots that hold `one`.
        EXPECT_EQ(one->retainCount(), 3u);
        EXPECT_EQ(a->indexOfObject(one), 1u);
        // The probe is a different Item with the same id. Only the pool holds it, so the drain
        // frees it and it supplies the first 1 in freed.
        EXPECT_EQ(a->indexOfObject(Item::make(1)), NSNotFound);  // identity, not value
        pool.drain();
        EXPECT_EQ(freed, std::vector<int>{1});  // only the unheld probe

        // After the drain, `one` was held only by its two slots. Releasing both slots frees it.
        a->removeObject(one);  // every occurrence
        EXPECT_EQ(ids(a), (std::vector<int>{3, 2}));
        EXPECT_EQ(freed, (std::vector<int>{1, 1}));  // now `one` too
        a->removeObjectAtIndex(0);
        EXPECT_EQ(freed.back(), 3);
        // Replacing releases item 2 and retains item 4. Item 4 outlives this block's pool because
        // the array still holds it.
        a->replaceObjectAtIndex(0, Item::make(4));
        EXPECT_EQ(freed.back(), 2);
        EXPECT_EQ(a->lastObject()->id, 4);
        // Cleared so that the check after the block shows the pool's destruction freed nothing
        // more.
        freed.clear();
    }
    EXPECT_TRUE(freed.empty());
    a->release();
    EXPECT_EQ(freed, std::vector<int>{4});
    gFreed = nullptr;
}

TEST(Collections, ArrayRaisesOnBadIndexAndNil) {
    NSAutoreleasePool pool;
    NSMutableArray* a = NSMutableArray::array();
    a->addObject(Item::make(1));
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* name;
    };
    // The array holds one item. Insertion at index 1 would append, so index 2 is past the end.
    std::vector<Case> cases = {
        {"read past end", [&] { a->objectAtIndex(1); }, NSRangeException},
        {"insert past end", [&] { a->insertObject(Item::make(2), 2); }, NSRangeException},
        {"remove past end", [&] { a->removeObjectAtIndex(5); }, NSRangeException},
        {"add nil", [&] { a->addObject(nullptr); }, NSInvalidArgumentException},
        {"replace with nil", [&] { a->replaceObjectAtIndex(0, nullptr); }, NSInvalidArgumentException},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << c.what << " did not raise";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), c.name) << c.what;
        }
    }
    // The throwing calls left the single item in place.
    EXPECT_EQ(a->count(), 1u);
    a->removeLastObject();
    a->removeLastObject();  // empty: nothing
    EXPECT_EQ(a->lastObject(), nullptr);
}

TEST(Collections, WalkEndsEarlyWhenTheArrayShrinksUnderIt) {
    NSAutoreleasePool pool;
    NSMutableArrayOf<Item>* a = NSMutableArrayOf<Item>::array();
    for (int i = 0; i < 4; ++i) a->addObject(Item::make(i));
    std::vector<int> seen;
    // The array is cleared mid-walk, and the iteration stops after the current element: ids 0 and
    // 1 are seen, and 2 and 3 are not.
    for (Item* i : *a) {
        seen.push_back(i->id);
        if (i->id == 1) a->removeAllObjects();
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

TEST(Collections, SetIteratesInInsertionOrderWithIdentityMembership) {
    NSAutoreleasePool pool;
    // Capacity 2 with three members: the capacity does not limit the size.
    NSMutableSetOf<Item>* s = NSMutableSetOf<Item>::setWithCapacity(2);
    Item* a = Item::make(30);
    Item* b = Item::make(10);
    Item* c = Item::make(20);
    s->addObject(a);
    s->addObject(b);
    s->addObject(c);
    s->addObject(a);  // already a member: keeps its place, no second retain
    EXPECT_EQ(s->count(), 3u);
    // The count is 1 for the pool plus 1 for the set. The duplicate add retained nothing.
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_EQ(ids(s), (std::vector<int>{30, 10, 20}));
    // anyObject returns the earliest inserted member. After a is removed it returns b.
    EXPECT_EQ(s->anyObject(), a);
    // Membership is by identity, so a new Item with a's id is not found.
    EXPECT_FALSE(s->containsObject(Item::make(30)));

    // A mutable copy keeps the order and is independent of the original.
    NSMutableSetOf<Item>* m = s->mutableCopy();
    m->removeObject(b);
    EXPECT_EQ(ids(m), (std::vector<int>{30, 20}));
    EXPECT_EQ(ids(s), (std::vector<int>{30, 10, 20}));
    m->release();

    s->removeObject(a);
    EXPECT_EQ(s->anyObject(), b);
    NSArrayOf<Item>* all = s->allObjects();
    EXPECT_EQ(ids(all), (std::vector<int>{10, 20}));
    // The owned snapshot keeps 10 and 20 after s is emptied.
    NSSetOf<Item>* frozen = s->copy();
    s->removeAllObjects();
    EXPECT_EQ(s->anyObject(), nullptr);
    EXPECT_EQ(ids(frozen), (std::vector<int>{10, 20}));
    frozen->release();
}

// Given themselves: an array adds what it held at the call once more; a
// dictionary's own entries change nothing.
TEST(Collections, CollectionsGivenThemselves) {
    NSAutoreleasePool pool;
    for (int n : {0, 1, 3, 8}) {
        SCOPED_TRACE(n);
        NSMutableArrayOf<Item>* a = NSMutableArrayOf<Item>::array();
        std::vector<int> held;
        for (int id = 0; id < n; ++id) {
            a->addObject(Item::make(id));
            held.push_back(id);
        }
        // When n > 1, item 0 appears twice, so the self-append must also copy duplicates.
        if (n > 1) a->addObject(a->objectAtIndex(0));  // an item held twice
        std::vector<int> before = ids(a);
        // Only the items present at the call are appended, so the contents double once instead of
        // growing without end.
        a->addObjectsFromArray(a);
        std::vector<int> twice = before;
        twice.insert(twice.end(), before.begin(), before.end());
        EXPECT_EQ(ids(a), twice);
        // The pool holds one reference; each occurrence one more.
        for (Item* i : *a)
            EXPECT_EQ(i->retainCount(), 1 + static_cast<NSUInteger>(std::count(twice.begin(), twice.end(), i->id)));
    }

    NSMutableDictionary* d = NSMutableDictionary::dictionary();
    NSNumber* one = NSNumber::numberWithInt(1);
    d->setObject(one, "one");
    d->setObject(NSNumber::numberWithInt(2), "two");
    // Merging the dictionary into itself rewrites the same values under the same keys. Neither
    // order nor retains change.
    d->addEntriesFromDictionary(d);
    EXPECT_EQ(d->allKeys(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(d->objectForKey("one"), one);
    EXPECT_EQ(one->retainCount(), 2u);  // the pool's and the dictionary's
}

TEST(Collections, DictionaryKeepsFirstInsertionOrder) {
    NSAutoreleasePool pool;
    NSMutableDictionary* d = NSMutableDictionary::dictionary();
    d->setObject(NSNumber::numberWithInt(1), "zeta");
    d->setObject(NSNumber::numberWithInt(2), "alpha");
    d->setObject(NSNumber::numberWithInt(3), "mid");
    d->setObject(NSNumber::numberWithInt(4), "zeta");  // replaced in place
    d->removeObjectForKey("alpha");
    // A removed key that is set again goes to the end.
    d->setObject(NSNumber::numberWithInt(5), "alpha");  // comes back last
    EXPECT_EQ(d->allKeys(), (std::vector<std::string>{"zeta", "mid", "alpha"}));
    std::vector<int> values;
    for (const auto& [key, value] : *d) values.push_back(static_cast<NSNumber*>(value.get())->intValue());
    EXPECT_EQ(values, (std::vector<int>{4, 3, 5}));
    EXPECT_EQ(d->objectForKeyOfClass<NSNumber>("mid")->intValue(), 3);
    EXPECT_EQ(d->objectForKeyOfClass<NSData>("mid"), nullptr);
    EXPECT_EQ(d->objectForKey("missing"), nullptr);
    EXPECT_THROW(d->setObject(nullptr, "x"), NSException);
}

TEST(Collections, NumbersConvertAndCompareAcrossKinds) {
    NSAutoreleasePool pool;
    EXPECT_TRUE(NSNumber::numberWithBool(true)->isEqualToNumber(NSNumber::numberWithInt(1)));
    EXPECT_TRUE(NSNumber::numberWithInt(2)->isEqualToNumber(NSNumber::numberWithDouble(2.0)));
    // The float is compared by value, not truncated: 0.5 is not 0.
    EXPECT_FALSE(NSNumber::numberWithFloat(0.5f)->isEqualToNumber(NSNumber::numberWithInt(0)));
    // Conversion to int truncates toward zero, so -2.75 becomes -2.
    EXPECT_EQ(NSNumber::numberWithFloat(-2.75f)->intValue(), -2);
    EXPECT_FALSE(NSNumber::numberWithDouble(0.0)->boolValue());
    EXPECT_EQ(NSNumber::numberWithDouble(1e300)->longLongValue(), INT64_MAX);  // pinned, not undefined
    EXPECT_EQ(NSNumber::numberWithBool(true)->kind(), NSNumber::Kind::Bool);
    EXPECT_EQ(NSNumber::numberWithInt(-7)->description(), "-7");
}

TEST(Collections, DataReadsFilesAndReportsMissingOnes) {
    NSAutoreleasePool pool;
    std::string path = ::testing::TempDir() + "lq_data_test.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Includes a zero byte, so the file read must not stop at a NUL.
    const unsigned char bytes[] = {0xde, 0xad, 0x00, 0xbe, 0xef};
    std::fwrite(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    NSData* d = NSData::dataWithContentsOfFile(path);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isEqualToData(NSData::dataWithBytes(bytes, sizeof bytes)));
    // Hex digits are grouped by four bytes with a space between groups: "dead00be", then "ef".
    EXPECT_EQ(d->description(), "<dead00be ef>");
    std::remove(path.c_str());
    // A file that does not exist yields null, not empty data.
    EXPECT_EQ(NSData::dataWithContentsOfFile(path), nullptr);
}

}  // namespace
