#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/foundation/LQWeak.h"

namespace {

class Listener {
public:
    virtual ~Listener() = default;
    virtual void heard() = 0;
};

// An object that notes its own end, as a delegate of the game would be.
class Watched : public NSObject, public Listener {
public:
    explicit Watched(std::atomic<int>* ended = nullptr) : ended_(ended) {}
    void heard() override { ++calls; }
    std::atomic<int> calls{0};

protected:
    ~Watched() override {
        if (ended_) ++*ended_;
    }

private:
    std::atomic<int>* ended_;
};

// A delegate that is not an object of the host's: nothing can watch it.
struct Plain : Listener {
    void heard() override { ++calls; }
    int calls = 0;
};

TEST(WeakReference, AnswersTheObjectWhileItLivesAndNothingOnceItIsGone) {
    std::atomic<int> ended{0};
    auto* object = new Watched(&ended);
    LQWeak<Listener> asDelegate(object);  // through the interface it is called by
    LQWeak<Watched> asItself(object);
    LQWeak<Listener> copy = asDelegate;
    EXPECT_EQ(object->retainCount(), 1u) << "a weak reference must not keep its object";

    ASSERT_TRUE(asDelegate.lock());
    asDelegate.lock()->heard();
    EXPECT_EQ(object->calls, 1);
    EXPECT_EQ(asItself.get(), object);
    EXPECT_EQ(object->retainCount(), 1u) << "a lock that ended gave its hold back";

    object->release();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(asDelegate.lock());
    EXPECT_FALSE(copy.lock());
    EXPECT_EQ(asItself.get(), nullptr);

    // Set again to a new object (the allocator may hand out the same address).
    auto* next = new Watched(&ended);
    asDelegate = next;
    EXPECT_EQ(asDelegate.get(), next);
    EXPECT_FALSE(copy.lock()) << "a reference to the old object stays empty";
    asDelegate = nullptr;
    EXPECT_FALSE(asDelegate.lock());
    next->release();
    EXPECT_EQ(ended, 2);
}

TEST(WeakReference, AHeldObjectOutlivesItsLastOwnerUntilTheCallEnds) {
    std::atomic<int> ended{0};
    auto* object = new Watched(&ended);
    LQWeak<Listener> weak(object);
    {
        auto held = weak.lock();
        object->release();  // the owner lets go during the call
        EXPECT_EQ(ended, 0);
        held->heard();
    }
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(weak.lock());
}

TEST(WeakReference, ADelegateThatIsNotAnObjectIsKeptAsGiven) {
    Plain plain;
    LQWeak<Listener> weak(&plain);
    ASSERT_TRUE(weak.lock());
    weak.lock()->heard();
    EXPECT_EQ(plain.calls, 1);
    EXPECT_EQ(weak.get(), &plain);
}

// Another thread calls through the reference while the owner lets go: every
// call lands on a live object and none after its end (the sanitizers see any
// read of freed memory).
TEST(WeakReference, CallsFromAnotherThreadNeverReachAnObjectThatWent) {
    for (int round = 0; round < 300; ++round) {
        std::atomic<int> ended{0};
        auto* object = new Watched(&ended);
        LQWeak<Listener> weak(object);
        std::atomic<bool> started{false};
        std::atomic<int> callsAfterEnd{0};
        std::thread caller([&] {
            started = true;
            for (;;) {
                auto held = weak.lock();
                if (!held) break;
                int before = ended.load();
                held->heard();
                if (before) ++callsAfterEnd;
            }
        });
        while (!started) std::this_thread::yield();
        object->release();
        caller.join();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(callsAfterEnd, 0);
    }
}

}  // namespace
