/*
 * Tests for CCTouchDispatcher. Each probe delegate writes every callback it gets into a shared
 * Recorder as a "name phase fingers" string. The fixture gives each test a fresh dispatcher, an
 * event and named fingers at window points, and send() feeds a set of them into one of the four
 * entry points. takeCalls() empties the log, so each expectation compares only the calls made
 * since the last drain. The tests cover claiming and swallowing, priority order, optional
 * callbacks, changes asked during a dispatch, nested dispatches, throwing callbacks and switching
 * dispatch off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/CCTouchDispatcher.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSSet.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UITouch.h"
#include "support/log_capture.h"

namespace {

// Indexed by touch type, so its order has to match the kCCTouchType values: began, moved, ended,
// cancelled.
const char* const kPhase[] = {"began", "moved", "ended", "cancelled"};
// Default for probes: all four callbacks are reported as implemented.
constexpr int kAllBits = kCCTouchBitBegan | kCCTouchBitMoved | kCCTouchBitEnded | kCCTouchBitCancelled;

// Fingers with names, and what every delegate saw, in call order.
struct Recorder {
    // Finger pointer to its name. operator[] on a pointer that was never named inserts and yields
    // an empty string.
    std::map<const NSObject*, std::string> names;
    // Every delegate callback, in the order made, as "name phase finger" or "name phase A,B" for a
    // set.
    std::vector<std::string> calls;

    // Joins the names in the set's own iteration order with commas, e.g. a set of A and B gives
    // "A,B" or "B,A" depending on that order.
    std::string setText(NSSet* set) {
        std::string s;
        for (NSObject* t : *set) s += (s.empty() ? "" : ",") + names[t];
        return s;
    }
};

// Standard (set-based) delegate whose four callbacks all record through seen(); what it tells the
// dispatcher it implements comes only from bits.
class StandardProbe : public NSObject, public CCStandardTouchDelegate {
public:
    // bits may be narrower than the overrides: the optional-callback test passes began|ended to
    // check that the dispatcher skips moved even though the method exists.
    StandardProbe(Recorder* r, std::string name, int bits = kAllBits) : rec(r), name(std::move(name)), bits(bits) {}

    void ccTouchesBegan(NSSet* t, UIEvent* e) override { seen(kCCTouchTypeBegan, t, e); }
    void ccTouchesMoved(NSSet* t, UIEvent* e) override { seen(kCCTouchTypeMoved, t, e); }
    void ccTouchesEnded(NSSet* t, UIEvent* e) override { seen(kCCTouchTypeEnded, t, e); }
    void ccTouchesCancelled(NSSet* t, UIEvent* e) override { seen(kCCTouchTypeCancelled, t, e); }
    // The handler copies this into its enabledSelectors, as the optional-callback test checks.
    int ccStandardTouchCallbacks() const override { return bits; }

    Recorder* rec;
    std::string name;
    int bits;
    // The exact set object last delivered; compared by pointer to tell whether the dispatcher
    // passed the caller's set or a copy.
    NSSet* lastSet = nullptr;
    // Run after recording, with the phase; tests use it to change registrations, start a nested
    // dispatch or throw in the middle of a dispatch.
    std::function<void(int)> onCall;

private:
    // Records before running the hook, so the call is logged even when the hook throws.
    void seen(int type, NSSet* t, UIEvent*) {
        lastSet = t;
        rec->calls.push_back(name + " " + kPhase[type] + " " + rec->setText(t));
        if (onCall) onCall(type);
    }
};

// Targeted (per-touch) delegate. Only began returns a value, and that value decides whether the
// touch is claimed.
class TargetedProbe : public NSObject, public CCTargetedTouchDelegate {
public:
    TargetedProbe(Recorder* r, std::string name, int bits = kAllBits) : rec(r), name(std::move(name)), bits(bits) {}

    // The hook runs before the claim is decided; if it throws, began returns nothing and no claim
    // is made. With claims unset, every touch is claimed.
    bool ccTouchBegan(UITouch* t, UIEvent*) override {
        rec->calls.push_back(name + " began " + rec->names[t]);
        if (onCall) onCall(kCCTouchTypeBegan);
        return claims ? claims(t) : true;
    }
    void ccTouchMoved(UITouch* t, UIEvent*) override { seen(kCCTouchTypeMoved, t); }
    void ccTouchEnded(UITouch* t, UIEvent*) override { seen(kCCTouchTypeEnded, t); }
    void ccTouchCancelled(UITouch* t, UIEvent*) override { seen(kCCTouchTypeCancelled, t); }
    int ccTargetedTouchCallbacks() const override { return bits; }

    Recorder* rec;
    std::string name;
    int bits;
    // Decides at began whether a touch is claimed; later phases do not consult it.
    std::function<bool(UITouch*)> claims;
    std::function<void(int)> onCall;

private:
    void seen(int type, UITouch* t) {
        rec->calls.push_back(name + " " + kPhase[type] + " " + rec->names[t]);
        if (onCall) onCall(type);
    }
};

// A dispatcher of its own per test, fingers at given window points, and the
// four entry points fed with named sets of them.
class TouchDispatchTest : public ::testing::Test {
protected:
    // A dispatcher per test rather than the shared one, so registrations and claims never carry
    // over between tests.
    void SetUp() override {
        dispatcher = Ref<CCTouchDispatcher>::adopt(
            lqAllocInit<CCTouchDispatcher>([](CCTouchDispatcher* d) { return d->init(); }));
        event = Ref<UIEvent>::adopt(UIEvent::lqMake());
    }

    // The touch begins at (x, y), which the claims lambdas later read back through
    // locationInView(nullptr). fingers keeps it alive after the raw pointer is handed out.
    UITouch* finger(const std::string& name, float x, float y) {
        Ref<UITouch> t = Ref<UITouch>::adopt(UITouch::lqMake());
        t->lqBegin(nullptr, CGPointMake(x, y), 0, 1);
        fingers.push_back(t);
        rec.names[t.get()] = name;
        return t;
    }
    // A set, so passing the same finger twice yields one entry.
    NSSet* setOf(std::initializer_list<UITouch*> touches) {
        NSMutableSet* s = NSMutableSet::set();
        for (UITouch* t : touches) s->addObject(t);
        return s;
    }
    // Any type other than began, moved or ended goes to touchesCancelled, so out-of-range types
    // are tested by calling touches() directly.
    void send(int type, std::initializer_list<UITouch*> touches) {
        NSSet* s = setOf(touches);
        switch (type) {
            case kCCTouchTypeBegan: dispatcher->touchesBegan(s, event); break;
            case kCCTouchTypeMoved: dispatcher->touchesMoved(s, event); break;
            case kCCTouchTypeEnded: dispatcher->touchesEnded(s, event); break;
            default: dispatcher->touchesCancelled(s, event); break;
        }
    }
    // The Recorder is always the first constructor argument. probes holds each one for the rest of
    // the test.
    template <class P, class... A>
    P* probe(A&&... args) {
        P* p = new P(&rec, std::forward<A>(args)...);
        probes.push_back(Ref<NSObject>::adopt(p));
        return p;
    }
    // Swapping with an empty vector hands back the log and leaves it empty.
    std::vector<std::string> takeCalls() {
        std::vector<std::string> c;
        c.swap(rec.calls);
        return c;
    }
    // Handler priorities in the array's order, to check sorting without caring who is who.
    std::vector<int> priorities(const CCTouchDispatcher::HandlerArray& a) {
        std::vector<int> p;
        for (const auto& h : a) p.push_back(h->priority());
        return p;
    }
    // Handler delegates in array order, for checks that depend on identity.
    std::vector<NSObject*> delegates(const CCTouchDispatcher::HandlerArray& a) {
        std::vector<NSObject*> d;
        for (const auto& h : a) d.push_back(h->delegate());
        return d;
    }

    // Declared first, so it is constructed before and destroyed after every other member.
    NSAutoreleasePool pool;
    Recorder rec;
    Ref<CCTouchDispatcher> dispatcher;
    Ref<UIEvent> event;
    std::vector<Ref<UITouch>> fingers;
    std::vector<Ref<NSObject>> probes;
};

using Calls = std::vector<std::string>;

// The menu claims only touches left of x = 100 and swallows them. A stays with the menu through
// every phase while B reaches both, and the layer never sees A.
TEST_F(TouchDispatchTest, SwallowingMenuHidesItsTouchesFromTheLayerInEveryPhase) {
    // A menu whose "items" cover x < 100, and a layer behind it.
    auto* menu = probe<TargetedProbe>("menu");
    menu->claims = [](UITouch* t) { return t->locationInView(nullptr).x < 100; };
    auto* layer = probe<StandardProbe>("layer");
    dispatcher->addStandardDelegate(layer, 0);
    dispatcher->addTargetedDelegate(menu, -128, true);

    UITouch* onItem = finger("A", 50, 50);
    UITouch* outside = finger("B", 300, 50);
    send(kCCTouchTypeBegan, {onItem, outside});
    // Both targeted began calls come before the layer's: targeted handlers are walked first.
    EXPECT_EQ(takeCalls(), (Calls{"menu began A", "menu began B", "layer began B"}));
    send(kCCTouchTypeMoved, {onItem, outside});
    EXPECT_EQ(takeCalls(), (Calls{"menu moved A", "layer moved B"}));
    send(kCCTouchTypeEnded, {onItem});
    // After A is swallowed the set left for the layer is empty, and no call is made with an empty
    // set.
    EXPECT_EQ(takeCalls(), (Calls{"menu ended A"}));  // nothing left for the layer
    send(kCCTouchTypeCancelled, {outside});
    EXPECT_EQ(takeCalls(), (Calls{"layer cancelled B"}));

    // The cast holds because menu was registered as a targeted delegate.
    auto* h = static_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(menu));
    // A ended and B was never claimed, so nothing is left claimed.
    EXPECT_EQ(h->claimedTouches()->count(), 0u);
}

// Both targeted handlers claim A. first does not swallow, so second still gets it; second
// swallows, so the layer gets nothing.
TEST_F(TouchDispatchTest, ClaimWithoutSwallowSharesTheTouch) {
    auto* first = probe<TargetedProbe>("first");
    auto* second = probe<TargetedProbe>("second");
    auto* layer = probe<StandardProbe>("layer");
    dispatcher->addTargetedDelegate(first, 0, false);
    dispatcher->addTargetedDelegate(second, 1, true);
    dispatcher->addStandardDelegate(layer, 0);
    UITouch* a = finger("A", 0, 0);

    send(kCCTouchTypeBegan, {a});
    EXPECT_EQ(takeCalls(), (Calls{"first began A", "second began A"}));
    // Moved below still reaches second: its claim was made at began and is not asked again.
    second->claims = [](UITouch*) { return false; };  // later claims no longer matter
    send(kCCTouchTypeMoved, {a});
    EXPECT_EQ(takeCalls(), (Calls{"first moved A", "second moved A"}));
}

// t1 and t3 share priority 0, as do s1 and s2, to show that newer registrations run first among
// equals.
TEST_F(TouchDispatchTest, HandlersRunInAscendingPriorityNewestFirstAmongEquals) {
    auto* t1 = probe<TargetedProbe>("t1");
    auto* t2 = probe<TargetedProbe>("t2");
    auto* t3 = probe<TargetedProbe>("t3");
    auto* t4 = probe<TargetedProbe>("t4");
    for (auto* t : {t1, t2, t3, t4}) t->claims = [](UITouch*) { return false; };
    dispatcher->addTargetedDelegate(t1, 0, true);
    dispatcher->addTargetedDelegate(t2, 5, true);
    dispatcher->addTargetedDelegate(t3, 0, true);
    dispatcher->addTargetedDelegate(t4, -3, true);
    auto* s1 = probe<StandardProbe>("s1");
    auto* s2 = probe<StandardProbe>("s2");
    auto* s3 = probe<StandardProbe>("s3");
    dispatcher->addStandardDelegate(s1, 0);
    dispatcher->addStandardDelegate(s2, 0);
    dispatcher->addStandardDelegate(s3, -1);

    EXPECT_EQ(priorities(dispatcher->targetedHandlers()), (std::vector<int>{-3, 0, 0, 5}));
    send(kCCTouchTypeBegan, {finger("A", 0, 0)});
    // Order: t4 (-3), t3 and t1 (0, newer first), t2 (5), then the standard ones s3 (-1), s2, s1.
    // Every targeted handler comes before every standard one even though t2's 5 is above s3's -1.
    EXPECT_EQ(takeCalls(), (Calls{"t4 began A", "t3 began A", "t1 began A", "t2 began A", "s3 began A", "s2 began A",
                                  "s1 began A"}));
}

TEST_F(TouchDispatchTest, SetPriorityResortsAndKeepsEqualsInPlace) {
    auto* a = probe<StandardProbe>("a");
    auto* b = probe<StandardProbe>("b");
    auto* c = probe<StandardProbe>("c");
    dispatcher->addStandardDelegate(a, 1);
    dispatcher->addStandardDelegate(b, 2);
    dispatcher->addStandardDelegate(c, 3);
    // c goes from 3 to 2, level with b, and stays after b. This differs from a fresh add at an
    // equal priority, which goes in front.
    dispatcher->setPriority(2, c);
    EXPECT_EQ(delegates(dispatcher->standardHandlers()), (std::vector<NSObject*>{a, b, c}));
    dispatcher->setPriority(0, c);
    // At 0, c moves to the front.
    EXPECT_EQ(delegates(dispatcher->standardHandlers()), (std::vector<NSObject*>{c, a, b}));
    // An unknown delegate changes nothing.
    auto* stranger = probe<StandardProbe>("x");
    dispatcher->setPriority(-9, stranger);
    // c 0, a 1, b 2, unchanged by the stranger that was never registered.
    EXPECT_EQ(priorities(dispatcher->standardHandlers()), (std::vector<int>{0, 1, 2}));
}

// A is left of x = 100 and claimed by grab; B is not claimed and goes on to the layer.
TEST_F(TouchDispatchTest, MissingOptionalCallbacksAreSkippedButClaimsStillWork) {
    // A layer without moved, and a swallowing targeted handler with began only.
    auto* layer = probe<StandardProbe>("layer", kCCTouchBitBegan | kCCTouchBitEnded);
    auto* grabber = probe<TargetedProbe>("grab", kCCTouchBitBegan);
    grabber->claims = [](UITouch* t) { return t->locationInView(nullptr).x < 100; };
    dispatcher->addStandardDelegate(layer, 0);
    dispatcher->addTargetedDelegate(grabber, 0, true);
    auto* h = static_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(grabber));
    // Each handler keeps exactly the bits its delegate reported.
    EXPECT_EQ(h->enabledSelectors(), kCCTouchBitBegan);
    EXPECT_EQ(dispatcher->findHandler(layer)->enabledSelectors(), kCCTouchBitBegan | kCCTouchBitEnded);

    UITouch* held = finger("A", 10, 0);
    UITouch* free = finger("B", 200, 0);
    send(kCCTouchTypeBegan, {held, free});
    EXPECT_EQ(takeCalls(), (Calls{"grab began A", "grab began B", "layer began B"}));
    EXPECT_EQ(h->claimedTouches()->count(), 1u);
    send(kCCTouchTypeMoved, {held, free});
    // A is swallowed but grab has no moved bit, and the layer declared no moved, so no call is
    // made at all.
    EXPECT_EQ(takeCalls(), Calls{});  // A swallowed unseen, B's moved not implemented
    send(kCCTouchTypeEnded, {held, free});
    EXPECT_EQ(takeCalls(), (Calls{"layer ended B"}));
    // A's claim is dropped at ended even though grab never gets an ended callback.
    EXPECT_EQ(h->claimedTouches()->count(), 0u);  // released all the same
}

// With only standard handlers the layer gets the caller's set object itself. Once a targeted
// handler is also registered, the layer gets another set and the caller's set keeps its one
// finger.
TEST_F(TouchDispatchTest, TouchSetIsCopiedOnlyWhenBothKindsAreRegistered) {
    auto* layer = probe<StandardProbe>("layer");
    dispatcher->addStandardDelegate(layer, 0);
    NSSet* platformSet = setOf({finger("A", 0, 0)});
    dispatcher->touchesBegan(platformSet, event);
    EXPECT_EQ(layer->lastSet, platformSet);

    auto* watcher = probe<TargetedProbe>("watch");
    // watch claims nothing, so A still reaches the layer in moved.
    watcher->claims = [](UITouch*) { return false; };
    dispatcher->addTargetedDelegate(watcher, 0, true);
    dispatcher->touchesMoved(platformSet, event);
    EXPECT_NE(layer->lastSet, platformSet);
    EXPECT_EQ(platformSet->count(), 1u);
}

// The bit helpers read, at compile time, which callbacks a type overrides. PlusMoved inherits
// BeganEnded's two overrides and adds moved. A failure here stops the build; SUCCEED only marks
// that the test ran.
TEST_F(TouchDispatchTest, CompileTimeBitsFollowTheDeclaredOverrides) {
    struct BeganEnded : NSObject, CCStandardTouchDelegate {
        void ccTouchesBegan(NSSet*, UIEvent*) override {}
        void ccTouchesEnded(NSSet*, UIEvent*) override {}
    };
    struct PlusMoved : BeganEnded {
        void ccTouchesMoved(NSSet*, UIEvent*) override {}
    };
    struct Tapper : NSObject, CCTargetedTouchDelegate {
        bool ccTouchBegan(UITouch*, UIEvent*) override { return true; }
        void ccTouchCancelled(UITouch*, UIEvent*) override {}
    };
    static_assert(ccStandardTouchBitsOf<BeganEnded>() == (kCCTouchBitBegan | kCCTouchBitEnded));
    static_assert(ccStandardTouchBitsOf<PlusMoved>() == (kCCTouchBitBegan | kCCTouchBitMoved | kCCTouchBitEnded));
    static_assert(ccTargetedTouchBitsOf<Tapper>() == (kCCTouchBitBegan | kCCTouchBitCancelled));
    SUCCEED();
}

// --- changes during a dispatch ---------------------------------------------

TEST_F(TouchDispatchTest, QueuedChangesApplyInTheOrderAsked) {
    // Each case asks for registration changes from inside the trigger's began callback. The
    // handler list that results afterwards shows whether the queued requests were applied in the
    // order they were asked.
    struct Case {
        const char* name;
        // Run from inside the trigger's callback, with two probes x and y;
        // x is registered before the dispatch when preRegistered.
        bool preRegistered;
        // Runs while the dispatcher is in the middle of the began dispatch.
        std::function<void(CCTouchDispatcher*, StandardProbe*, StandardProbe*)> during;
        // Names of the standard handlers after the dispatch, in walk order; trigger is at priority
        // 1 and x at 2 when preRegistered.
        std::vector<std::string> after;  // standard delegates registered afterwards
    };
    const std::vector<Case> cases = {
        {"add then remove ends removed",
         false,
         [](CCTouchDispatcher* d, StandardProbe* x, StandardProbe*) {
             // Both requests are queued; applied in order, the remove cancels the add.
             d->addStandardDelegate(x, 0);
             d->removeDelegate(x);
         },
         {"trigger"}},
        {"remove then add ends registered",
         true,
         [](CCTouchDispatcher* d, StandardProbe* x, StandardProbe*) {
             // x ends up registered at 0, ahead of trigger at 1.
             d->removeDelegate(x);
             d->addStandardDelegate(x, 0);
         },
         {"x", "trigger"}},
        {"remove-all takes what came before it only",
         true,
         [](CCTouchDispatcher* d, StandardProbe* x, StandardProbe* y) {
             // This add of y at 3 is queued before remove-all, so remove-all drops it along with
             // trigger and x; only the add of x at 7, asked later, remains.
             d->addStandardDelegate(y, 3);
             d->removeAllDelegates();
             d->addStandardDelegate(x, 7);
         },
         {"x"}},
        {"remove-all then remove of a later add",
         false,
         [](CCTouchDispatcher* d, StandardProbe* x, StandardProbe* y) {
             // Remove-all drops trigger. After it, x is added then removed, leaving y.
             d->removeAllDelegates();
             d->addStandardDelegate(x, 0);
             d->addStandardDelegate(y, 0);
             d->removeDelegate(x);
         },
         {"y"}},
        {"priority change of a queued add",
         false,
         [](CCTouchDispatcher* d, StandardProbe* x, StandardProbe*) {
             d->addStandardDelegate(x, 5);
             // The change applies to the queued add, so x sits at -5, ahead of trigger.
             d->setPriority(-5, x);
         },
         {"x", "trigger"}},
        {"priority change before a remove",
         true,
         [](CCTouchDispatcher* d, StandardProbe* x, StandardProbe*) {
             // The priority change is applied and then the remove takes x out, so only trigger
             // remains.
             d->setPriority(-5, x);
             d->removeDelegate(x);
         },
         {"trigger"}},
    };
    // Resetting happens outside any dispatch, so remove-all applies at once. Fresh probes are made
    // each round while the previous ones stay held by the fixture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dispatcher->removeAllDelegates();
        auto* trigger = probe<StandardProbe>("trigger");
        auto* x = probe<StandardProbe>("x");
        auto* y = probe<StandardProbe>("y");
        dispatcher->addStandardDelegate(trigger, 1);
        if (c.preRegistered) dispatcher->addStandardDelegate(x, 2);
        // fired both keeps the change to a single run and proves that the dispatch reached
        // trigger.
        bool fired = false;
        trigger->onCall = [&](int) {
            if (!fired) {
                fired = true;
                c.during(dispatcher, x, y);
            }
        };
        send(kCCTouchTypeBegan, {finger("A", 0, 0)});
        EXPECT_TRUE(fired);
        std::vector<std::string> names;
        // Every standard delegate here is a StandardProbe, so the cast holds.
        for (const auto& h : dispatcher->standardHandlers())
            names.push_back(static_cast<StandardProbe*>(h->delegate())->name);
        EXPECT_EQ(names, c.after);
    }
}

// Changes asked from remover's first callback: removed handlers still get the rest of this
// dispatch and added ones get none of it. The walk is finger by finger, each through all targeted
// handlers.
TEST_F(TouchDispatchTest, DuringADispatchAddedSeeNothingAndRemovedSeeTheRest) {
    auto* remover = probe<TargetedProbe>("remover");
    auto* victim = probe<TargetedProbe>("victim");
    auto* late = probe<StandardProbe>("late");
    auto* layer = probe<StandardProbe>("layer");
    for (auto* t : {remover, victim}) t->claims = [](UITouch*) { return false; };
    dispatcher->addTargetedDelegate(victim, 1, false);
    dispatcher->addTargetedDelegate(remover, 0, false);
    dispatcher->addStandardDelegate(layer, 0);
    bool once = false;
    remover->onCall = [&](int) {
        // The second call, for finger B, must not repeat the changes.
        if (std::exchange(once, true)) return;
        dispatcher->removeDelegate(victim);
        dispatcher->removeDelegate(remover);  // itself, too
        dispatcher->addStandardDelegate(late, -1);
        dispatcher->setPriority(-10, layer);
    };
    // One reference held by the fixture's probes, one by victim's handler.
    EXPECT_EQ(victim->retainCount(), 2u);  // held by its handler

    send(kCCTouchTypeBegan, {finger("A", 0, 0), finger("B", 0, 0)});
    // victim is still called for A and B after its removal was asked, late is not called, and the
    // layer's single call carries both fingers because nothing claimed them.
    EXPECT_EQ(takeCalls(),
              (Calls{"remover began A", "victim began A", "remover began B", "victim began B", "layer began A,B"}));
    EXPECT_FALSE(dispatcher->isLocked());
    EXPECT_TRUE(dispatcher->targetedHandlers().empty());
    // layer now at -10, ahead of late at -1.
    EXPECT_EQ(delegates(dispatcher->standardHandlers()), (std::vector<NSObject*>{layer, late}));
    EXPECT_EQ(victim->retainCount(), 1u);  // released with its handler
}

// A dispatch started from inside a callback leaves the changes asked meanwhile
// to the outermost one: the outer walk goes on over the handlers it began
// with, so a handler after one that removes itself still hears the touch.
TEST_F(TouchDispatchTest, ANestedDispatchLeavesChangesToTheOutermostOne) {
    // The same scenario is run over both handler kinds.
    for (bool targeted : {false, true}) {
        SCOPED_TRACE(targeted ? "targeted handlers" : "standard handlers");
        dispatcher->removeAllDelegates();
        takeCalls();
        std::vector<std::function<void(int)>*> hooks;
        std::vector<NSObject*> handlers;
        for (const char* name : {"a", "b", "c"}) {
            if (targeted) {
                auto* t = probe<TargetedProbe>(name);
                // Priorities 0, 1 and 2 by index put a, b and c in that order.
                dispatcher->addTargetedDelegate(t, static_cast<int>(handlers.size()), false);
                hooks.push_back(&t->onCall);
                handlers.push_back(t);
            } else {
                auto* t = probe<StandardProbe>(name);
                dispatcher->addStandardDelegate(t, static_cast<int>(handlers.size()));
                hooks.push_back(&t->onCall);
                handlers.push_back(t);
            }
        }
        // X was taken by all three before: the nested move reaches each.
        UITouch* x = finger("X", 0, 0);
        // Targeted probes claim by default without swallowing, so all three hold X from here on.
        send(kCCTouchTypeBegan, {x});
        takeCalls();
        bool once = false;
        *hooks[0] = [&](int type) {
            if (type != kCCTouchTypeBegan || std::exchange(once, true)) return;
            send(kCCTouchTypeMoved, {x});
            // The inner dispatch has returned, but the outer one still holds the lock, so the
            // removal asked next is queued.
            EXPECT_TRUE(dispatcher->isLocked()) << "the outer dispatch is still under way";
            dispatcher->removeDelegate(handlers[0]);
        };
        send(kCCTouchTypeBegan, {finger("Y", 0, 0)});
        // The nested move still reaches a because its removal was asked only afterwards; b and c
        // still get Y's began after a removed itself.
        EXPECT_EQ(takeCalls(), (Calls{"a began Y", "a moved X", "b moved X", "c moved X", "b began Y", "c began Y"}));
        EXPECT_FALSE(dispatcher->isLocked());
        const auto& now = targeted ? dispatcher->targetedHandlers() : dispatcher->standardHandlers();
        EXPECT_EQ(delegates(now), (std::vector<NSObject*>{handlers[1], handlers[2]}));

        send(kCCTouchTypeEnded, {x});
        // a's claim on X went with its handler, so only b and c hear X end.
        EXPECT_EQ(takeCalls(), (Calls{"b ended X", "c ended X"}));
    }
}

// a asks to put b ahead of it while the walk is under way; b is still called after a, and the new
// order holds only afterwards.
TEST_F(TouchDispatchTest, PriorityChangeDuringADispatchDoesNotReorderTheWalk) {
    auto* a = probe<StandardProbe>("a");
    auto* b = probe<StandardProbe>("b");
    dispatcher->addStandardDelegate(a, 0);
    dispatcher->addStandardDelegate(b, 1);
    a->onCall = [&](int) { dispatcher->setPriority(-1, b); };
    send(kCCTouchTypeBegan, {finger("A", 0, 0)});
    EXPECT_EQ(takeCalls(), (Calls{"a began A", "b began A"}));
    EXPECT_EQ(delegates(dispatcher->standardHandlers()), (std::vector<NSObject*>{b, a}));
}

// Two swallowing handlers that both take every touch: the one of lower
// priority gets each touch whole, and a change of priority decides who gets
// the next one.
TEST_F(TouchDispatchTest, APriorityChangeDecidesWhichSwallowingHandlerGetsTheTouch) {
    // a and b both claim every touch and swallow it, so whichever of them is walked first gets
    // each touch whole.
    auto* a = probe<TargetedProbe>("a");
    auto* b = probe<TargetedProbe>("b");
    auto* layer = probe<StandardProbe>("layer");
    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->addTargetedDelegate(b, 1, true);
    dispatcher->addStandardDelegate(layer, 0);
    // Each step changes one priority, then runs a full began, moved, ended touch and names who
    // should get all three phases.
    const struct {
        const char* what;
        NSObject* changed;
        int priority;
        const char* gets;
    } steps[] = {
        {"as registered", nullptr, 0, "a"},
        {"a after b", a, 2, "b"},
        {"a level with b stays after it", a, 1, "b"},
        {"a before b again", a, 0, "a"},
        {"b before a", b, -1, "b"},
        {"an unknown delegate changes nothing", layer, 5, "b"},
    };
    // A new finger name per step keeps the expected strings distinct.
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The layer step changes only its standard priority, which has no effect on the targeted
        // order, so b still wins.
        if (step.changed) dispatcher->setPriority(step.priority, step.changed);
        const std::string name = "T" + std::to_string(n++);
        UITouch* t = finger(name, 0, 0);
        send(kCCTouchTypeBegan, {t});
        send(kCCTouchTypeMoved, {t});
        send(kCCTouchTypeEnded, {t});
        const std::string g = step.gets;
        // The layer is absent: every touch is swallowed by g.
        EXPECT_EQ(takeCalls(), (Calls{g + " began " + name, g + " moved " + name, g + " ended " + name}));
    }
}

// Priority changes between the phases of one touch reorder the standard handlers for the very next
// phase.
TEST_F(TouchDispatchTest, APriorityChangeReordersTheStandardHandlers) {
    auto* s1 = probe<StandardProbe>("s1");
    auto* s2 = probe<StandardProbe>("s2");
    dispatcher->addStandardDelegate(s1, 0);
    dispatcher->addStandardDelegate(s2, 1);
    UITouch* t = finger("A", 0, 0);
    send(kCCTouchTypeBegan, {t});
    EXPECT_EQ(takeCalls(), (Calls{"s1 began A", "s2 began A"}));
    // s1 from 0 to 2 puts it after s2 (1).
    dispatcher->setPriority(2, s1);  // between two phases of one touch
    send(kCCTouchTypeMoved, {t});
    EXPECT_EQ(takeCalls(), (Calls{"s2 moved A", "s1 moved A"}));
    dispatcher->setPriority(-3, s1);
    send(kCCTouchTypeEnded, {t});
    EXPECT_EQ(takeCalls(), (Calls{"s1 ended A", "s2 ended A"}));
}

// Asked from a callback, a priority change waits for the dispatch to end:
// the event under way keeps the order it started with (for every touch it
// carries), a touch already claimed stays with its handler, and the next
// touch goes by the new order.
TEST_F(TouchDispatchTest, APriorityChangeAskedDuringADispatchDecidesFromTheNextEvent) {
    // Every case asks for a to move from 0 to 2, behind b at 1, from one callback during the first
    // event.
    const struct {
        const char* what;
        const char* asker;  // who asks to put a after b
        int phase;          // in which phase of the first touch
    } cases[] = {
        {"a handler walked before them, at the beginning", "watcher", kCCTouchTypeBegan},
        {"a itself while claiming", "a", kCCTouchTypeBegan},
        {"a itself in a later phase", "a", kCCTouchTypeMoved},
        {"a standard handler", "layer", kCCTouchTypeBegan},
    };
    // Every case starts from an empty dispatcher with new probes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dispatcher->removeAllDelegates();
        auto* watcher = probe<TargetedProbe>("watcher");
        // watcher at -5 runs before a and b but claims nothing, so it only ever sees began.
        watcher->claims = [](UITouch*) { return false; };
        // Both take every touch but L, which is left to the layer.
        auto notL = [this](UITouch* t) { return rec.names[t] != "L"; };
        auto* a = probe<TargetedProbe>("a");
        a->claims = notL;
        auto* b = probe<TargetedProbe>("b");
        b->claims = notL;
        auto* layer = probe<StandardProbe>("layer");
        dispatcher->addTargetedDelegate(watcher, -5, false);
        dispatcher->addTargetedDelegate(a, 0, true);
        dispatcher->addTargetedDelegate(b, 1, true);
        dispatcher->addStandardDelegate(layer, 0);
        bool asked = false;
        // Asks only once, in the chosen phase.
        auto ask = [&](int phase) {
            if (phase == c.phase && !std::exchange(asked, true)) dispatcher->setPriority(2, a);
        };
        const std::string asker = c.asker;
        (asker == "watcher" ? watcher->onCall : asker == "a" ? a->onCall : layer->onCall) = ask;

        // Three fingers in each event: X and Y for the swallowing pair, L for the layer.
        UITouch* x = finger("X", 0, 0);
        UITouch* y = finger("Y", 0, 0);
        // L is the only finger neither a nor b claims.
        UITouch* l = finger("L", 0, 0);
        send(kCCTouchTypeBegan, {x, y, l});
        send(kCCTouchTypeMoved, {x, y, l});
        send(kCCTouchTypeEnded, {x, y, l});
        EXPECT_TRUE(asked);
        Calls got = takeCalls();
        // Whatever the order the set gives the fingers in, a got X and Y whole.
        EXPECT_EQ(std::count(got.begin(), got.end(), "layer ended L"), 1);
        for (const char* name : {"X", "Y"}) {
            SCOPED_TRACE(name);
            for (const char* phase : {"began", "moved", "ended"}) {
                const std::string mine = std::string("a ") + phase + " " + name;
                const std::string theirs = std::string("b ") + phase + " " + name;
                // Each of X and Y went to a in all three phases and never to b, even when the
                // change was asked at began.
                EXPECT_EQ(std::count(got.begin(), got.end(), mine), 1);
                EXPECT_EQ(std::count(got.begin(), got.end(), theirs), 0);
            }
        }

        UITouch* z = finger("Z", 0, 0);
        send(kCCTouchTypeBegan, {z});
        send(kCCTouchTypeMoved, {z});
        send(kCCTouchTypeEnded, {z});
        // watcher gets only Z's began because it claims nothing. b, now ahead of a, takes Z whole.
        EXPECT_EQ(takeCalls(), (Calls{"watcher began Z", "b began Z", "b moved Z", "b ended Z"}));
        // watcher -5, b 1, a 2.
        EXPECT_EQ(priorities(dispatcher->targetedHandlers()), (std::vector<int>{-5, 1, 2}));
    }
}

// After its handler is removed, a touch the menu claimed is no longer swallowed, so its end
// reaches the layer.
TEST_F(TouchDispatchTest, RemovingAClaimingHandlerHandsLaterPhasesToStandardHandlers) {
    auto* menu = probe<TargetedProbe>("menu");
    auto* layer = probe<StandardProbe>("layer");
    dispatcher->addTargetedDelegate(menu, -128, true);
    dispatcher->addStandardDelegate(layer, 0);
    UITouch* a = finger("A", 0, 0);
    send(kCCTouchTypeBegan, {a});
    EXPECT_EQ(takeCalls(), (Calls{"menu began A"}));
    dispatcher->removeDelegate(menu);
    send(kCCTouchTypeEnded, {a});
    EXPECT_EQ(takeCalls(), (Calls{"layer ended A"}));
}

// The same delegate added twice gets two handlers and is called twice; null and an unregistered
// delegate are ignored by removeDelegate.
TEST_F(TouchDispatchTest, DuplicateRegistrationAndUnknownRemoval) {
    auto* both = probe<StandardProbe>("s");
    dispatcher->addStandardDelegate(both, 0);
    dispatcher->addStandardDelegate(both, 0);
    dispatcher->removeDelegate(nullptr);
    dispatcher->removeDelegate(probe<StandardProbe>("stranger"));
    send(kCCTouchTypeBegan, {finger("A", 0, 0)});
    EXPECT_EQ(takeCalls(), (Calls{"s began A", "s began A"}));
    // One removal takes out a single handler, leaving one.
    dispatcher->removeDelegate(both);  // the first one only
    EXPECT_EQ(dispatcher->standardHandlers().size(), 1u);
}

// The menu claims A without swallowing, so after the bad types the end still goes to both.
TEST_F(TouchDispatchTest, TouchTypeOutOfRangeIsRefusedWithOneLine) {
    auto* menu = probe<TargetedProbe>("menu");
    auto* layer = probe<StandardProbe>("layer");
    dispatcher->addTargetedDelegate(menu, -128, false);
    dispatcher->addStandardDelegate(layer, 0);
    UITouch* a = finger("A", 0, 0);
    send(kCCTouchTypeBegan, {a});
    takeCalls();
    // kCCTouchMax is the first type out of range; 7 and the all-ones value test it further.
    for (unsigned type : {static_cast<unsigned>(kCCTouchMax), 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(type);
        LogCapture logs;
        // Called directly because send() would turn any other type into cancelled.
        EXPECT_NO_THROW(dispatcher->touches(setOf({a}), event, type));
        EXPECT_EQ(takeCalls(), Calls{});
        EXPECT_EQ(logs.count("invalid touch type"), 1u);
        // The single line logged is the refusal and nothing else.
        EXPECT_EQ(logs.count(), 1u);
    }
    // The claim made before is untouched: the end still reaches its owner.
    send(kCCTouchTypeEnded, {a});
    EXPECT_EQ(takeCalls(), (Calls{"menu ended A", "layer ended A"}));
}

// The menu claims A (x = 0) and swallows it; B at x = 500 stays free for the layer.
TEST_F(TouchDispatchTest, SwitchedOffDropsEverythingAndClaimsSurvive) {
    auto* menu = probe<TargetedProbe>("menu");
    menu->claims = [](UITouch* t) { return t->locationInView(nullptr).x < 100; };
    auto* layer = probe<StandardProbe>("layer");
    dispatcher->addTargetedDelegate(menu, -128, true);
    dispatcher->addStandardDelegate(layer, 0);
    auto* h = static_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(menu));
    UITouch* claimed = finger("A", 0, 0);
    UITouch* free = finger("B", 500, 0);
    send(kCCTouchTypeBegan, {claimed, free});
    takeCalls();

    // While switched off, began and ended are dropped whole, so C's began is never seen and A's
    // claim remains.
    dispatcher->setDispatchEvents(false);
    UITouch* during = finger("C", 0, 0);
    send(kCCTouchTypeBegan, {during});
    send(kCCTouchTypeEnded, {claimed});
    EXPECT_EQ(takeCalls(), Calls{});
    EXPECT_EQ(h->claimedTouches()->count(), 1u);  // A's end was never seen

    dispatcher->setDispatchEvents(true);
    send(kCCTouchTypeMoved, {free, during});
    // C's began was dropped, so the menu never claimed it and C goes to the layer with B.
    EXPECT_EQ(takeCalls(), (Calls{"layer moved B,C"}));  // C was never claimed
    send(kCCTouchTypeCancelled, {claimed});
    // The claim made before switching off still routes A's cancel to the menu only and then
    // releases it.
    EXPECT_EQ(takeCalls(), (Calls{"menu cancelled A"}));
    EXPECT_EQ(h->claimedTouches()->count(), 0u);
}

// Each round, one callback queues a removal of doomed and then throws. The dispatcher must end
// unlocked with that removal applied, and still dispatch normally afterwards.
TEST_F(TouchDispatchTest, CallbackThatThrowsLeavesTheDispatcherUnlockedWithItsQueueWorkedOff) {
    // The caller catches; the dispatcher must not stay locked for good.
    for (bool fromTargeted : {true, false}) {
        // The thrower sits either on the targeted menu, which is walked first, or on the standard
        // layer.
        SCOPED_TRACE(fromTargeted ? "targeted" : "standard");
        dispatcher->removeAllDelegates();
        auto* menu = probe<TargetedProbe>("menu");
        menu->claims = [](UITouch*) { return false; };
        auto* layer = probe<StandardProbe>("layer");
        auto* doomed = probe<StandardProbe>("doomed");
        dispatcher->addTargetedDelegate(menu, -128, true);
        dispatcher->addStandardDelegate(layer, 0);
        dispatcher->addStandardDelegate(doomed, 1);
        auto thrower = [&](int) {
            dispatcher->removeDelegate(doomed);
            throw std::runtime_error("callback failed");
        };
        (fromTargeted ? menu->onCall : layer->onCall) = thrower;
        // The exception propagates out of the entry point to the caller.
        EXPECT_THROW(send(kCCTouchTypeBegan, {finger("A", 0, 0)}), std::runtime_error);
        EXPECT_FALSE(dispatcher->isLocked());
        // doomed's removal took effect even though the dispatch did not finish.
        EXPECT_EQ(delegates(dispatcher->standardHandlers()), (std::vector<NSObject*>{layer}));

        menu->onCall = nullptr;
        layer->onCall = nullptr;
        takeCalls();
        send(kCCTouchTypeBegan, {finger("B", 0, 0)});
        // Both hooks are cleared, so the next touch reaches the menu and then the layer as usual.
        EXPECT_EQ(takeCalls(), (Calls{"menu began B", "layer began B"}));
        dispatcher->removeDelegate(layer);  // not queued any more
        // Outside a dispatch the removal applies at once.
        EXPECT_TRUE(dispatcher->standardHandlers().empty());
    }
}

TEST_F(TouchDispatchTest, SharedDispatcherIsOneAndStartsSwitchedOn) {
    // Two calls give the same object.
    CCTouchDispatcher* shared = CCTouchDispatcher::sharedDispatcher();
    EXPECT_EQ(shared, CCTouchDispatcher::sharedDispatcher());
    // The fixture's freshly initialised dispatcher has event dispatch switched on.
    EXPECT_TRUE(dispatcher->dispatchEvents());
}

}  // namespace
