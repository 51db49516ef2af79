/*
 * Tests the notification center by registering Listener observers that append "tag:name" strings
 * to a log, posting, and comparing the log with the expected order. The cases cover filtering by
 * name and sender, passing the object and user info, registration changes made from inside a
 * delivery, and a post from a second thread. The last two scenarios drop an observer's final
 * reference on another thread during a post, and expect that observer to be passed over and freed
 * once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/foundation/NSNumber.h"
#include "support/end_gate.h"
#include "support/in_child.h"

namespace {

// Observer whose heard method logs "tag:name" and then runs the optional then hook, which lets a
// test act from inside a delivery.
class Listener : public NSObject {
public:
    std::string tag;
    // Not owned; it must be set before the listener is registered, because heard writes through it
    // with no check.
    std::vector<std::string>* log = nullptr;
    std::function<void(NSNotification*)> then;

    // Returns an autoreleased listener, so the innermost open pool frees it when that pool drains,
    // and callers take no reference of their own.
    static Listener* make(const std::string& tag, std::vector<std::string>* log) {
        Listener* l = lqAutorelease(new Listener());
        l->tag = tag;
        l->log = log;
        return l;
    }
    void heard(NSNotification* n) {
        log->push_back(tag + ":" + n->name());
        if (then) then(n);
    }

protected:
    // Observers remove themselves before they go, as the platform requires.
    ~Listener() override { NSNotificationCenter::defaultCenter()->removeObserver(this); }
};

const SEL kHeard = lq_selector(Listener, heard);

// pool is the first member, so it is destroyed last and frees the autoreleased listeners only
// after the test body and log are done.
class NotificationTest : public ::testing::Test {
protected:
    NSAutoreleasePool pool;
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    std::vector<std::string> log;
};

TEST_F(NotificationTest, DeliversInRegistrationOrderFilteredByNameAndSender) {
    NSObject* sender = lqAutorelease(new NSObject());
    NSObject* other = lqAutorelease(new NSObject());
    Listener* c = Listener::make("c", &log);
    Listener* a = Listener::make("a", &log);
    Listener* any = Listener::make("any", &log);
    Listener* fromSender = Listener::make("fromSender", &log);
    center->addObserver(c, kHeard, "go", nullptr);
    center->addObserver(a, kHeard, "go", nullptr);
    // An empty name matches every name, which is why any also hears stop below.
    center->addObserver(any, kHeard, "", nullptr);
    center->addObserver(fromSender, kHeard, "go", sender);

    // Posted by other, so fromSender is skipped while the three with no sender filter hear it, in
    // the order they were added: c before a.
    center->postNotificationName("go", other);
    EXPECT_EQ(log, (std::vector<std::string>{"c:go", "a:go", "any:go"}));
    log.clear();
    center->postNotificationName("go", sender);
    EXPECT_EQ(log, (std::vector<std::string>{"c:go", "a:go", "any:go", "fromSender:go"}));
    log.clear();
    center->postNotificationName("stop", sender);
    EXPECT_EQ(log, std::vector<std::string>{"any:stop"});
    log.clear();

    // Removal by name leaves the observer's other registrations.
    center->addObserver(a, kHeard, "stop", nullptr);
    // Only a's go entry goes, so a now comes after any for stop, because that registration was
    // added last.
    center->removeObserver(a, "go", nullptr);
    center->postNotificationName("go", nullptr);
    center->postNotificationName("stop", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"c:go", "any:go", "any:stop", "a:stop"}));
    for (Listener* l : {a, c, any, fromSender}) center->removeObserver(l);
}

TEST_F(NotificationTest, PassesObjectAndUserInfoAndKeepsThemAlive) {
    Listener* l = Listener::make("l", &log);
    NSObject* sender = lqAutorelease(new NSObject());
    NSMutableDictionary* info = NSMutableDictionary::dictionary();
    info->setObject(NSNumber::numberWithInt(7), "seed");
    int seed = 0;
    // Captures by reference; the post calls it before returning, so seed is set by the time the
    // next check runs.
    l->then = [&](NSNotification* n) {
        EXPECT_EQ(n->object(), sender);
        seed = n->userInfo()->objectForKeyOfClass<NSNumber>("seed")->intValue();
    };
    center->addObserver(l, kHeard, "start", nullptr);
    center->postNotificationName("start", sender, info);
    EXPECT_EQ(seed, 7);
    center->removeObserver(l);
}

TEST_F(NotificationTest, RemovalDuringAPostIsSafe) {
    // The first observer removes itself, frees the second, and adds a third;
    // the freed one is not called, the new one only from the next post.
    Listener* first = Listener::make("first", &log);
    // Made with new rather than make, so it is outside the pool and the release in the hook drops
    // its only reference.
    Listener* doomed = new Listener();  // owned here, freed by the first observer
    doomed->tag = "doomed";
    doomed->log = &log;
    Listener* last = Listener::make("last", &log);
    Listener* added = Listener::make("added", &log);
    first->then = [&](NSNotification*) {
        center->removeObserver(first);
        if (doomed) {
            doomed->release();  // its destructor removes it
            doomed = nullptr;
        }
        center->addObserver(added, kHeard, "tick", nullptr);
    };
    center->addObserver(first, kHeard, "tick", nullptr);
    center->addObserver(doomed, kHeard, "tick", nullptr);
    center->addObserver(last, kHeard, "tick", nullptr);

    center->postNotificationName("tick", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"first:tick", "last:tick"}));
    log.clear();
    center->postNotificationName("tick", nullptr);
    // first removed itself, so only last and then added remain, in registration order.
    EXPECT_EQ(log, (std::vector<std::string>{"last:tick", "added:tick"}));
    center->removeObserver(last);
    center->removeObserver(added);
}

TEST_F(NotificationTest, PostsFromAnotherThreadAreDeliveredThere) {
    Listener* l = Listener::make("l", &log);
    std::thread::id heardOn;
    l->then = [&](NSNotification*) { heardOn = std::this_thread::get_id(); };
    center->addObserver(l, kHeard, "loaded", nullptr);
    std::thread::id poster;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        center->postNotificationName("loaded", nullptr);  // no pool on this thread: must not need one
    });
    // Joined before the checks, so log and heardOn are read only after the thread has written
    // them.
    t.join();
    EXPECT_EQ(log, std::vector<std::string>{"l:loaded"});
    // Delivery runs synchronously on the posting thread, not on the thread that registered the
    // observer.
    EXPECT_EQ(heardOn, poster);
    center->removeObserver(l);
}

using HeldListener = EndHeld<Listener>;
using CountedListener = EndCounted<Listener>;

// The observer's last release comes on another thread while a notice is
// posted here: it is passed over, its neighbours are called, and it is freed
// once.
void postWhileAnObserverEnds() {
    NSAutoreleasePool pool;
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    std::vector<std::string> log;
    Listener* before = Listener::make("before", &log);
    Listener* after = Listener::make("after", &log);
    EndGate gate;
    // Built with new, not make, so it is outside the pool and its end comes only from the
    // reference ending carries.
    Ref<HeldListener> ending = Ref<HeldListener>::adopt(new HeldListener());
    ending->tag = "ending";
    ending->log = &log;
    ending->gate = &gate;
    center->addObserver(before, kHeard, "tick", nullptr);
    center->addObserver(ending.get(), kHeard, "tick", nullptr);
    center->addObserver(after, kHeard, "tick", nullptr);

    // ending is moved in, so nothing here keeps the listener; the lambda is the post made while it
    // ends, and the call must report true.
    ASSERT_TRUE(gate.endElsewhereDuring(std::move(ending), [&] { center->postNotificationName("tick", nullptr); }));
    EXPECT_EQ(log, (std::vector<std::string>{"before:tick", "after:tick"}));
    EXPECT_EQ(gate.ends(), 1);
    log.clear();
    center->postNotificationName("tick", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"before:tick", "after:tick"}));
    center->removeObserver(before);
    center->removeObserver(after);
}

// No end held open: batches of observers let go of on another thread while
// this one posts without pause. Each is freed once.
void postWhileObserversEndUnheld() {
    NSAutoreleasePool pool;
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    constexpr int kRounds = 200;
    constexpr int kBatch = 32;
    std::vector<std::string> log;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<Ref<CountedListener>> batch;
        for (int i = 0; i < kBatch; ++i) {
            batch.push_back(Ref<CountedListener>::adopt(new CountedListener()));
            batch.back()->log = &log;
            center->addObserver(batch.back().get(), kHeard, "tick", nullptr);
        }
        // ends is a static count across rounds, so each round checks only its own increase.
        const int endsBefore = CountedListener::ends.load();
        letGoElsewhereWhile(std::move(batch), [&] { center->postNotificationName("tick", nullptr); });
        ASSERT_EQ(CountedListener::ends.load() - endsBefore, kBatch) << "round " << round;
        log.clear();
    }
}

}  // namespace

// The scenarios are free functions with their own pool and log, handed to LQ_EXPECT_CLEAN_IN_CHILD
// rather than run in the test body.
TEST(NotificationObserverEnding, OneEndingOnAnotherThreadDuringAPostIsPassedOverAndFreedOnce) {
    LQ_EXPECT_CLEAN_IN_CHILD(postWhileAnObserverEnds);
}

TEST(NotificationObserverEnding, ObserversEndingOnAnotherThreadWithNoEndHeldAreEachFreedOnce) {
    LQ_EXPECT_CLEAN_IN_CHILD(postWhileObserversEndUnheld);
}
