/*
 * Checks the object model: reference counts, nested autorelease pools, the Ref holder, the
 * lqCreate factory, class names, selectors and exceptions. Probe counts its calls and keeps their
 * last arguments. On destruction it appends its id to the vector gFreed points to, so tests read
 * the order of frees from that vector and reset gFreed before returning.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

namespace {

// Null outside the tests that set it, so a Probe freed elsewhere records nothing.
std::vector<int>* gFreed = nullptr;

class Probe : public NSObject {
public:
    int id = 0;
    int calls = 0;
    float lastF = -1;
    NSObject* lastO = nullptr;
    void* lastD = nullptr;
    void ping() { ++calls; }
    void tick(float dt) {
        ++calls;
        lastF = dt;
    }
    void tapped(NSObject* sender) {
        ++calls;
        lastO = sender;
    }
    void withData(NSObject* sender, void* d) {
        ++calls;
        lastO = sender;
        lastD = d;
    }

protected:
    // Protected, so a Probe ends through release rather than delete.
    ~Probe() override {
        if (gFreed) gFreed->push_back(id);
    }
};

class Other : public NSObject {
public:
    void tick(float) {}
};

TEST(ObjectModel, RetainReleaseFreesAtZero) {
    std::vector<int> freed;
    gFreed = &freed;
    Probe* p = new Probe();
    p->id = 7;
    // A new object starts at one; the two releases below bring it to zero.
    EXPECT_EQ(p->retainCount(), 1u);
    p->retain();
    EXPECT_EQ(p->retainCount(), 2u);
    p->release();
    EXPECT_TRUE(freed.empty());
    p->release();
    EXPECT_EQ(freed, std::vector<int>{7});
    gFreed = nullptr;
}

TEST(ObjectModel, AutoreleasePoolsNestAndDrainInnermost) {
    std::vector<int> freed;
    gFreed = &freed;
    {
        NSAutoreleasePool outer;
        Probe* a = new Probe();
        a->id = 1;
        a->autorelease();
        {
            NSAutoreleasePool inner;
            Probe* b = new Probe();
            b->id = 2;
            b->autorelease();
            EXPECT_EQ(NSAutoreleasePool::current(), &inner);
        }
        // Ending inner drained only b; a waits for outer, giving the order 2 then 1.
        EXPECT_EQ(freed, std::vector<int>{2});
        EXPECT_EQ(NSAutoreleasePool::current(), &outer);
    }
    EXPECT_EQ(freed, (std::vector<int>{2, 1}));
    gFreed = nullptr;
}

TEST(ObjectModel, RefHoldsOneRetainAndSurvivesSelfAssignment) {
    Probe* p = new Probe();
    {
        Ref<Probe> r(p);
        EXPECT_EQ(p->retainCount(), 2u);
        r = p;  // same object again must not free it
        EXPECT_EQ(p->retainCount(), 2u);
        Ref<Probe> moved(std::move(r));
        EXPECT_EQ(p->retainCount(), 2u);
        // Moving hands the one retain over without adding another, and leaves r empty.
        EXPECT_FALSE(r);
    }
    EXPECT_EQ(p->retainCount(), 1u);
    p->release();
}

TEST(ObjectModel, FactoryReleasesHalfBuiltObjects) {
    std::vector<int> freed;
    gFreed = &freed;
    NSAutoreleasePool pool;
    // The init returns true, so the object comes back at one retain held by pool, and the drain
    // below frees it.
    Probe* ok = lqCreate<Probe>([](Probe* p) {
        p->id = 3;
        return true;
    });
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->retainCount(), 1u);
    Probe* bad = lqCreate<Probe>([](Probe* p) {
        p->id = 4;
        return false;
    });
    // A false init frees the object at once, before any drain, and yields null.
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(freed, std::vector<int>{4});
    pool.drain();
    EXPECT_EQ(freed, (std::vector<int>{4, 3}));
    gFreed = nullptr;
}

TEST(ObjectModel, DescriptionNamesTheDynamicClass) {
    Ref<Probe> p = Ref<Probe>::adopt(new Probe());
    NSObject* base = p.get();
    // The dynamic class is named even though the call goes through an NSObject pointer.
    EXPECT_EQ(base->className(), "(anonymous namespace)::Probe");
    // rfind from position 0 returns 0 only when the string starts with that prefix.
    EXPECT_EQ(base->description().rfind("<(anonymous namespace)::Probe = 0x", 0), 0u);
}

TEST(Selector, ComparesByNameAcrossClassesAndCallsWithWhatItDeclares) {
    SEL a = lq_selector(Probe, tick);
    SEL b = lq_selector(Other, tick);
    EXPECT_STREQ(a.name(), "tick:");
    // Equal because selectors compare by name, not by class.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, lq_selector(Probe, ping));
    EXPECT_EQ(SEL("tick:"), a);

    Ref<Probe> p = Ref<Probe>::adopt(new Probe());
    Ref<Probe> sender = Ref<Probe>::adopt(new Probe());
    int data = 0;
    a(p, 0.25f);
    EXPECT_FLOAT_EQ(p->lastF, 0.25f);
    // A method without arguments ignores what the caller passes.
    lq_selector(Probe, ping)(p, sender.get());
    lq_selector(Probe, tapped)(p, sender.get());
    EXPECT_EQ(p->lastO, sender.get());
    lq_selector(Probe, withData)(p, sender.get(), &data);
    EXPECT_EQ(p->lastD, &data);
    // tick, ping, tapped and withData are each counted once.
    EXPECT_EQ(p->calls, 4);
    // Null target and unbound selectors do nothing, as messages to nil.
    a(nullptr, 1.0f);
    // Built from a name alone, it has no method bound and calls nothing.
    SEL("tick:")(p, 1.0f);
    EXPECT_EQ(p->calls, 4);
}

TEST(Exception, CarriesNameAndReason) {
    try {
        NSException::raise(NSInternalInconsistencyException, "child already added");
        FAIL();
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
        EXPECT_EQ(e.reason(), "child already added");
    }
}

}  // namespace
