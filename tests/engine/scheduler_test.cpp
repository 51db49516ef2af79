/*
 * Tests the scheduler's two kinds of work: per-target update calls ordered by priority, and
 * interval timers grouped in one record per target. Callbacks on a small Target class append
 * "name.method(dt)" to a shared log and can run hooks that reschedule, unschedule or throw. This
 * shows how each walk behaves when its lists change mid-tick. Each test gets a fresh scheduler,
 * and tick clears the log, advances the scheduler and returns the calls made. At tear-down every
 * target made through make must hold only its own reference, which proves every record released
 * its retain.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/actions/CCActionManager.h"
#include "engine/core/CCScheduler.h"
#include "host/foundation/NSAutoreleasePool.h"

namespace {

// Shared by all targets, so one vector records calls from every target in order; cleared in SetUp
// and by each tick.
std::vector<std::string> gLog;

// A target whose callbacks log "name.method(dt)" and then run an optional hook.
class Target : public NSObject {
public:
    explicit Target(std::string n) : name(std::move(n)) {}
    std::string name;
    // Keyed by method name; a hook may replace or clear itself, since call looks it up only after
    // logging.
    std::map<std::string, std::function<void()>> hooks;

    void update(ccTime dt) { call("update", dt); }
    void a(ccTime dt) { call("a", dt); }
    void b(ccTime dt) { call("b", dt); }
    void c(ccTime dt) { call("c", dt); }

private:
    void call(const std::string& m, ccTime dt) {
        char buf[32];
        // %g prints 0.5 as "0.5" and 1 as "1", the form the expected strings use.
        std::snprintf(buf, sizeof buf, "(%g)", static_cast<double>(dt));
        gLog.push_back(name + "." + m + buf);
        auto it = hooks.find(m);
        // The emptiness check lets a test turn a hook off by assigning nullptr.
        if (it != hooks.end() && it->second) it->second();
    }
};

// Selectors bound to a, b and c for interval timers; update calls go to the update method.
const SEL selA = lq_selector(Target, a);
const SEL selB = lq_selector(Target, b);
const SEL selC = lq_selector(Target, c);

class SchedulerTest : public ::testing::Test {
protected:
    NSAutoreleasePool pool;
    CCScheduler* s = nullptr;
    std::vector<Target*> targets;

    void SetUp() override {
        gLog.clear();
        s = lqAllocInit<CCScheduler>([](CCScheduler* x) { return x->init(); });
    }
    void TearDown() override {
        // Releasing the scheduler first drops the retains its records hold, so each target should
        // be back to its one reference from new.
        if (s) s->release();
        // Every record let go of its target.
        for (Target* t : targets) {
            EXPECT_EQ(t->retainCount(), 1u) << t->name;
            // Balances the new in make.
            t->release();
        }
    }
    Target* make(const std::string& name) {
        targets.push_back(new Target(name));
        return targets.back();
    }
    std::vector<std::string> tick(ccTime dt) {
        gLog.clear();
        // Returns a copy of this tick's calls only.
        s->tick(dt);
        return gLog;
    }
    using L = std::vector<std::string>;
};

TEST_F(SchedulerTest, UpdatesRunNegativeThenZeroThenPositiveAscending) {
    struct {
        const char* name;
        int priority;
    } order[] = {
        {"A", -1}, {"B", -1}, {"C", 5}, {"D", 0}, {"E", -3}, {"F", 0}, {"G", 5}, {"H", 2},
    };
    for (auto& o : order) s->scheduleUpdateForTarget(make(o.name), o.priority, false);
    // Negative priorities come first (E at -3, then A and B at -1), then the zero list, then
    // positives ascending (H at 2, then C and G at 5). Equal priorities keep scheduling order.
    EXPECT_EQ(tick(0.5f), (L{"E.update(0.5)", "A.update(0.5)", "B.update(0.5)", "D.update(0.5)", "F.update(0.5)",
                             "H.update(0.5)", "C.update(0.5)", "G.update(0.5)"}));
}

TEST_F(SchedulerTest, SchedulingAnExistingUpdateKeepsItsPriorityAndPausedState) {
    Target* a = make("A");
    Target* b = make("B");
    s->scheduleUpdateForTarget(b, 0, false);
    s->scheduleUpdateForTarget(a, 5, true);
    s->scheduleUpdateForTarget(a, -5, false);  // ignored: A keeps 5 and stays paused
    EXPECT_EQ(tick(1), (L{"B.update(1)"}));
    s->resumeTarget(a);
    EXPECT_EQ(tick(1), (L{"B.update(1)", "A.update(1)"}));
    // The second call added no record, so the target is retained only once beyond its own
    // reference.
    EXPECT_EQ(a->retainCount(), 2u);  // one record, one retain
}

TEST_F(SchedulerTest, NameOnlyAndBoundSelectorForms) {
    Target* a = make("A");
    // A selector built from a name and a member pointer is called through that member.
    s->scheduleUpdateForTarget(a, SEL("c", &Target::c), 0, false);
    EXPECT_EQ(tick(1), (L{"A.c(1)"}));
    s->unscheduleUpdateForTarget(a);
    // A name-only selector with no member registers but calls nothing.
    s->scheduleUpdateForTarget(a, SEL("update:"), 0, false);  // not callable: skipped quietly
    EXPECT_EQ(tick(1), L{});
}

TEST_F(SchedulerTest, TimerFiringFollowsAccumulatedTime) {
    struct Case {
        float interval;
        std::vector<std::string> fired;  // per tick of 0.25 s, "" = no call
    } cases[] = {
        {0.0f, {"0", "0.25", "0.25", "0.25", "0.25"}},
        {1.0f, {"", "", "", "", "1"}},
        {0.3f, {"", "", "0.5", "", "0.5"}},  // the excess is not carried over
    };
    for (const Case& c : cases) {
        Target* t = make("T");
        s->scheduleSelector(selA, t, c.interval, false);
        for (size_t i = 0; i < c.fired.size(); ++i) {
            L expect = c.fired[i].empty() ? L{} : L{"T.a(" + c.fired[i] + ")"};
            EXPECT_EQ(tick(0.25f), expect) << "interval " << c.interval << " tick " << i + 1;
        }
        // Clearing this target's timers lets the next case start empty; each case makes a fresh
        // target.
        s->unscheduleAllSelectorsForTarget(t);
    }
}

TEST_F(SchedulerTest, ReschedulingATimerOnlyChangesItsInterval) {
    Target* t = make("T");
    s->scheduleSelector(selA, t, 1.0f, false);
    tick(0.25f);  // starts the count
    tick(0.25f);
    tick(0.25f);                               // 0.5 accumulated
    s->scheduleSelector(selA, t, 0.6f, true);  // existing record: paused ignored
    // The accumulated time keeps counting: 0.75 has passed the new interval of 0.6, so the timer
    // fires with 0.75.
    EXPECT_EQ(tick(0.25f), (L{"T.a(0.75)"}));
    // Only the one record retains the target.
    EXPECT_EQ(t->retainCount(), 2u);
}

TEST_F(SchedulerTest, PausingSkipsUpdatesAndTimersWithoutLosingTime) {
    Target* both = make("B");
    Target* onlyUpdate = make("U");
    s->scheduleUpdateForTarget(both, 0, false);
    s->scheduleSelector(selA, both, 1.0f, false);
    s->scheduleUpdateForTarget(onlyUpdate, 0, false);
    tick(0.5f);  // starts the timer's count
    tick(0.5f);  // 0.5
    s->pauseTarget(both);
    s->pauseTarget(onlyUpdate);
    EXPECT_TRUE(s->isTargetPaused(both));
    // isTargetPaused answers from the timer record only, so U reports false even though its update
    // is skipped below.
    EXPECT_FALSE(s->isTargetPaused(onlyUpdate));  // no interval timers
    // A target the scheduler has never seen is not paused.
    EXPECT_FALSE(s->isTargetPaused(make("X")));
    EXPECT_EQ(tick(0.5f), L{});
    EXPECT_EQ(tick(0.5f), L{});
    s->resumeTarget(both);
    EXPECT_FALSE(s->isTargetPaused(both));
    // The timer had 0.5 before the pause and gains only this tick's 0.5, firing with 1: the paused
    // ticks added nothing.
    EXPECT_EQ(tick(0.5f), (L{"B.update(0.5)", "B.a(1)"}));
}

TEST_F(SchedulerTest, TargetRegisteredPausedWaitsForResume) {
    Target* t = make("T");
    s->scheduleSelector(selA, t, 0, true);
    s->scheduleSelector(selB, t, 0, false);  // the record is already paused
    EXPECT_EQ(tick(1), L{});
    s->resumeTarget(t);
    // Both timers have interval 0, so their first calls pass 0, in scheduling order.
    EXPECT_EQ(tick(1), (L{"T.a(0)", "T.b(0)"}));
}

TEST_F(SchedulerTest, TimeScaleMultipliesEveryStep) {
    Target* t = make("T");
    s->scheduleUpdateForTarget(t, 0, false);
    s->scheduleSelector(selA, t, 0, false);
    // After the first tick starts the timer, each step is scaled: 1 * 0.5 = 0.5 for the update and
    // the timer alike.
    s->setTimeScale(0.5f);
    tick(1);
    EXPECT_EQ(tick(1), (L{"T.update(0.5)", "T.a(0.5)"}));
}

TEST_F(SchedulerTest, TimersRunPerTargetInFirstScheduledOrder) {
    Target* x = make("X");
    Target* y = make("Y");
    s->scheduleSelector(selB, x, 0, false);
    s->scheduleSelector(selA, y, 0, false);
    s->scheduleSelector(selA, x, 0, false);
    s->scheduleSelector(selB, x, 0, false);  // already there: keeps its place
    // Records run in the order their targets first got a timer (X, then Y); within a record, in
    // the order selectors were first added.
    EXPECT_EQ(tick(1), (L{"X.b(0)", "X.a(0)", "Y.a(0)"}));
}

// --- Callbacks that change the scheduler during a tick -----------------------

TEST_F(SchedulerTest, TimerUnschedulingItselfFinishesAndTheNextTimerStillRuns) {
    Target* t = make("T");
    s->scheduleSelector(selA, t, 0, false);
    s->scheduleSelector(selB, t, 0, false);
    s->scheduleSelector(selC, t, 0, false);
    t->hooks["a"] = [&] {
        s->unscheduleSelector(selA, t);
        gLog.push_back("after");  // still inside a's call
    };
    // a finishes its call after removing itself, and b and c still run in this tick.
    EXPECT_EQ(tick(1), (L{"T.a(0)", "after", "T.b(0)", "T.c(0)"}));
    // b and c pass 1 because their first call passed 0.
    EXPECT_EQ(tick(1), (L{"T.b(1)", "T.c(1)"}));
}

TEST_F(SchedulerTest, UnschedulingAnEarlierTimerDoesNotSkipTheNextOne) {
    Target* t = make("T");
    s->scheduleSelector(selA, t, 0, false);
    s->scheduleSelector(selB, t, 0, false);
    s->scheduleSelector(selC, t, 0, false);
    // b removes a, which comes before it in the record; c must still run although the list shifted
    // under the running index.
    t->hooks["b"] = [&] { s->unscheduleSelector(selA, t); };
    EXPECT_EQ(tick(1), (L{"T.a(0)", "T.b(0)", "T.c(0)"}));
    EXPECT_EQ(tick(1), (L{"T.b(1)", "T.c(1)"}));
}

TEST_F(SchedulerTest, EmptiedCurrentRecordGoesAfterItsPassAndReleasesTheTargetOnce) {
    Target* t = make("T");
    Target* next = make("N");
    s->scheduleSelector(selA, t, 0, false);
    s->scheduleSelector(selA, next, 0, false);
    uint32_t countInside = 0;
    t->hooks["a"] = [&] {
        s->unscheduleSelector(selA, t);
        // Read inside the callback to show the record still retains the target during its pass.
        countInside = t->retainCount();
    };
    EXPECT_EQ(tick(1), (L{"T.a(0)", "N.a(0)"}));
    EXPECT_EQ(countInside, 2u);  // the record still holds it during the pass
    EXPECT_EQ(t->retainCount(), 1u);
    // Removing T's record after its pass does not disturb N's record, which follows it.
    EXPECT_EQ(tick(1), (L{"N.a(1)"}));
}

TEST_F(SchedulerTest, EmptiedCurrentRecordRefilledDuringItsPassIsKept) {
    Target* t = make("T");
    s->scheduleSelector(selA, t, 0, false);
    s->scheduleSelector(selC, t, 0, false);
    t->hooks["a"] = [&] {
        s->unscheduleAllSelectorsForTarget(t);
        // Emptying leaves the running index alone, so the new timer, now in the
        // slot just run, waits for the next tick.
        s->scheduleSelector(selB, t, 0, false);
        // Cleared so the next tick does not run this hook again.
        t->hooks["a"] = nullptr;
    };
    EXPECT_EQ(tick(1), (L{"T.a(0)"}));
    // The refilled record is kept and still retains the target.
    EXPECT_EQ(t->retainCount(), 2u);
    EXPECT_EQ(tick(1), (L{"T.b(0)"}));
}

TEST_F(SchedulerTest, UnscheduleAllFromATimerStopsTheRestOfTheRecordAndTheUpdate) {
    Target* t = make("T");
    s->scheduleUpdateForTarget(t, 0, false);
    s->scheduleSelector(selA, t, 0, false);
    s->scheduleSelector(selB, t, 0, false);
    t->hooks["a"] = [&] {
        s->unscheduleAllSelectorsForTarget(t);
        gLog.push_back("after");
    };
    // Updates run before timers, so the update had already run; emptying the record during its
    // pass stops b.
    EXPECT_EQ(tick(1), (L{"T.update(1)", "T.a(0)", "after"}));
    // By the end of the tick both the update entry and the timer record have let go of the target.
    EXPECT_EQ(t->retainCount(), 1u);
    EXPECT_EQ(tick(1), L{});
}

TEST_F(SchedulerTest, RemovingTheNextRecordDuringAPassSkipsIt) {
    Target* x = make("X");
    Target* y = make("Y");
    Target* z = make("Z");
    for (Target* t : {x, y, z}) s->scheduleSelector(selA, t, 0, false);
    x->hooks["a"] = [&] { s->unscheduleAllSelectorsForTarget(y); };
    // Y's record is not the one being walked, so it goes at once and never runs.
    EXPECT_EQ(tick(1), (L{"X.a(0)", "Z.a(0)"}));
    EXPECT_EQ(y->retainCount(), 1u);  // removed at once, not deferred
}

TEST_F(SchedulerTest, TimersAddedDuringATick) {
    Target* early = make("E");
    Target* late = make("L");
    Target* fresh = make("F");
    s->scheduleSelector(selA, early, 0, false);
    s->scheduleSelector(selA, late, 0, false);
    late->hooks["a"] = [&] {
        s->scheduleSelector(selB, early, 0, false);     // its record's pass is over: next tick
        s->scheduleSelector(selB, late, 0, false);      // current record: this tick
        s->scheduleSelector(selA, fresh, 5.0f, false);  // new record: this tick, starts its count
        s->scheduleSelector(selB, fresh, 0, false);
        late->hooks["a"] = nullptr;
    };
    // Only the current record and a new one pick up additions in the same tick; F's a, at interval
    // 5, is still counting.
    EXPECT_EQ(tick(1), (L{"E.a(0)", "L.a(0)", "L.b(0)", "F.b(0)"}));
    // E's new b makes its first call with 0, and F's a has not yet reached 5.
    EXPECT_EQ(tick(1), (L{"E.a(1)", "E.b(0)", "L.a(1)", "L.b(1)", "F.b(1)"}));
}

TEST_F(SchedulerTest, UpdateUnschedulingTheNextEntryDefersItsRemoval) {
    Target* a = make("A");
    Target* b = make("B");
    Target* c = make("C");
    for (Target* t : {a, b, c}) s->scheduleUpdateForTarget(t, 0, false);
    uint32_t bCountInTick = 0;
    // B is the next entry in the walk when A removes it.
    a->hooks["update"] = [&] { s->unscheduleUpdateForTarget(b); };
    c->hooks["update"] = [&] { bCountInTick = b->retainCount(); };
    // B's update is skipped at once, though its removal is deferred.
    EXPECT_EQ(tick(1), (L{"A.update(1)", "C.update(1)"}));
    EXPECT_EQ(bCountInTick, 2u);  // still linked until the end of the tick
    EXPECT_EQ(b->retainCount(), 1u);
}

TEST_F(SchedulerTest, UpdateUnscheduledAndRescheduledInOneTickKeepsItsPlace) {
    Target* a = make("A");
    Target* b = make("B");
    s->scheduleUpdateForTarget(a, -1, false);
    s->scheduleUpdateForTarget(b, 0, false);
    a->hooks["update"] = [&] {
        s->unscheduleUpdateForTarget(a);
        // Rescheduled before the tick ends, A keeps its place at -1, so the second tick still
        // calls A before B.
        s->scheduleUpdateForTarget(a, 7, false);
        a->hooks["update"] = nullptr;
    };
    EXPECT_EQ(tick(1), (L{"A.update(1)", "B.update(1)"}));
    EXPECT_EQ(tick(1), (L{"A.update(1)", "B.update(1)"}));
    // One entry, one retain.
    EXPECT_EQ(a->retainCount(), 2u);
}

TEST_F(SchedulerTest, UpdatesScheduledDuringATick) {
    Target* n = make("N");
    Target* z1 = make("Z1");
    Target* z2 = make("Z2");
    Target* p = make("P");
    s->scheduleUpdateForTarget(n, -1, false);
    s->scheduleUpdateForTarget(z1, 0, false);
    s->scheduleUpdateForTarget(z2, 0, false);
    Target* inLaterList = make("later");
    Target* behindSuccessor = make("behind");
    Target* inFinishedList = make("finished");
    Target* afterLast = make("afterLast");
    z1->hooks["update"] = [&] {
        s->scheduleUpdateForTarget(inLaterList, 3, false);      // positive list not walked yet
        s->scheduleUpdateForTarget(behindSuccessor, 0, false);  // behind Z2, the successor taken
        s->scheduleUpdateForTarget(inFinishedList, -5, false);  // negative list already walked
        z1->hooks["update"] = nullptr;
    };
    s->scheduleUpdateForTarget(p, 1, false);
    Target* between = make("between");
    p->hooks["update"] = [&] {
        s->scheduleUpdateForTarget(between, 2, false);  // between P and its successor, already taken
        p->hooks["update"] = nullptr;
    };
    inLaterList->hooks["update"] = [&] {
        s->scheduleUpdateForTarget(afterLast, 9, false);  // behind the last entry while it is called
        inLaterList->hooks["update"] = nullptr;
    };
    // Entries added ahead of the walk run in this tick (behind, later). Those added to a list
    // already walked, between the current entry and its successor already taken, or behind the
    // entry being called wait for the next tick.
    EXPECT_EQ(tick(1),
              (L{"N.update(1)", "Z1.update(1)", "Z2.update(1)", "behind.update(1)", "P.update(1)", "later.update(1)"}));
    // On the next tick finished, at -5, comes first, and between and afterLast take their places
    // by priority.
    EXPECT_EQ(tick(1), (L{"finished.update(1)", "N.update(1)", "Z1.update(1)", "Z2.update(1)", "behind.update(1)",
                          "P.update(1)", "between.update(1)", "later.update(1)", "afterLast.update(1)"}));
}

TEST_F(SchedulerTest, UpdateUnscheduledFromATimerIsRemovedAtTheEndOfTheTick) {
    Target* t = make("T");
    s->scheduleUpdateForTarget(t, 0, false);
    s->scheduleSelector(selA, t, 0, false);
    t->hooks["a"] = [&] { s->unscheduleUpdateForTarget(t); };
    // The update had already run when the timer unscheduled it.
    EXPECT_EQ(tick(1), (L{"T.update(1)", "T.a(0)"}));
    EXPECT_EQ(t->retainCount(), 2u);  // the timer record only
    EXPECT_EQ(tick(1), (L{"T.a(1)"}));
}

TEST_F(SchedulerTest, UnscheduleAllDuringATickDefersOnlyWhatIsBeingWalked) {
    Target* a = make("A");
    Target* b = make("B");
    s->scheduleUpdateForTarget(a, 0, false);
    s->scheduleUpdateForTarget(b, 2, false);
    s->scheduleSelector(selA, a, 0, false);
    s->scheduleSelector(selA, b, 0, false);
    // Clears every target's updates and timers from inside A's timer.
    a->hooks["a"] = [&] { s->unscheduleAllSelectors(); };
    // A's record is being walked and goes after its pass; B's record, not yet reached, is removed
    // and never runs.
    EXPECT_EQ(tick(1), (L{"A.update(1)", "B.update(1)", "A.a(0)"}));
    // By the end of the tick every entry and record has released both targets.
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 1u);
    EXPECT_EQ(tick(1), L{});
}

TEST_F(SchedulerTest, CallbackThatThrowsLeavesTheSchedulerUnlockedAndItsRecordsIntact) {
    // The caller of the tick catches; nothing may stay marked as in a tick.
    for (const char* from : {"update", "a"}) {
        // Each pass makes new targets, so the tear-down check covers both runs.
        SCOPED_TRACE(from);
        Target* t = make("T");
        Target* other = make("O");
        s->scheduleUpdateForTarget(t, 0, false);
        s->scheduleSelector(selA, t, 0, false);
        s->scheduleUpdateForTarget(other, 1, false);
        t->hooks[from] = [&] {
            s->unscheduleUpdateForTarget(other);  // deferred inside the tick
            s->unscheduleAllSelectorsForTarget(t);
            // Throws after both removals, so the tick unwinds while one removal is still deferred.
            throw std::runtime_error("callback failed");
        };
        // EXPECT_THROW acts as the caller that catches.
        EXPECT_THROW(s->tick(1), std::runtime_error);
        // What the callback unscheduled is gone, and the running timer with it.
        EXPECT_EQ(t->retainCount(), 1u);
        EXPECT_EQ(other->retainCount(), 1u);

        // Out of the tick again: a new update is removed at once.
        t->hooks.clear();
        // Scheduling and then unscheduling outside a tick must remove the entry at once, showing
        // the in-tick state was cleared during unwinding.
        s->scheduleUpdateForTarget(t, 0, false);
        s->unscheduleUpdateForTarget(t);
        EXPECT_EQ(t->retainCount(), 1u);
        s->scheduleSelector(selB, t, 0, false);
        // A new timer on the same target runs normally.
        EXPECT_EQ(tick(1), (L{"T.b(0)"}));
        s->unscheduleAllSelectorsForTarget(t);
        EXPECT_EQ(t->retainCount(), 1u);
    }
}

TEST_F(SchedulerTest, UnschedulingUnknownsIsQuiet) {
    Target* t = make("T");
    s->unscheduleSelector(selA, t);
    // A default selector with a null target has no effect.
    s->unscheduleSelector(SEL(), nullptr);
    s->unscheduleUpdateForTarget(t);
    s->unscheduleAllSelectorsForTarget(nullptr);
    s->pauseTarget(t);
    s->resumeTarget(nullptr);
    s->scheduleSelector(selA, t, 0, false);
    s->unscheduleSelector(selB, t);  // other selector of a known target
    // Only a ran: the earlier calls left nothing behind and did not pause T.
    EXPECT_EQ(tick(1), (L{"T.a(0)"}));
}

TEST_F(SchedulerTest, SharedSchedulerIsMadeAgainAfterPurge) {
    CCScheduler* first = CCScheduler::sharedScheduler();
    // Repeated calls return the same instance.
    EXPECT_EQ(CCScheduler::sharedScheduler(), first);
    Target* t = make("T");
    first->scheduleSelector(selA, t, 0, false);
    EXPECT_EQ(t->retainCount(), 2u);
    CCScheduler::purgeSharedScheduler();
    // Purging releases the shared scheduler, and with it the timer record's retain.
    EXPECT_EQ(t->retainCount(), 1u);
    CCScheduler* second = CCScheduler::sharedScheduler();
    // The new shared scheduler starts empty: it neither pauses nor calls T.
    EXPECT_FALSE(second->isTargetPaused(t));
    gLog.clear();
    second->tick(1);
    EXPECT_TRUE(gLog.empty());
    // Another scheduler going away leaves the shared one in place.
    s->release();
    // Set to null so TearDown does not release it again.
    s = nullptr;
    EXPECT_EQ(CCScheduler::sharedScheduler(), second);
    CCScheduler::purgeSharedScheduler();
    // The shared action manager registered with a scheduler now gone: dropped
    // too, so the next one registers with the next scheduler, as after an end.
    CCActionManager::purgeSharedManager();
}

TEST(Timer, PlainInitRefusesAndDescriptionNamesTargetAndSelector) {
    NSAutoreleasePool pool;
    CCTimer* t = lqAllocInit<CCTimer>([](CCTimer* x) { return x->init(); });
    // A timer made by plain init is refused, so the helper yields null.
    EXPECT_EQ(t, nullptr);
    Target* target = new Target("T");
    CCTimer* timer = CCTimer::timerWithTarget(target, selB, 2.5f);
    // The interval is kept as given.
    EXPECT_EQ(timer->interval(), 2.5f);
    std::string d = timer->description();
    EXPECT_NE(d.find("CCTimer"), std::string::npos) << d;
    EXPECT_NE(d.find("Target"), std::string::npos) << d;
    // Selector b appears as "b:" in the description.
    EXPECT_NE(d.find("b:"), std::string::npos) << d;
    EXPECT_EQ(target->retainCount(), 1u);  // timers do not retain their target
    // The target holds only its own reference, so this release ends it.
    target->release();
}

}  // namespace
