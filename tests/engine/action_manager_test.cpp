// The shared action manager: per-target records, pausing, removal from inside
// a step, and the action-time rules over real frames.
#include <gtest/gtest.h>

#include <functional>

#include "action_probe.h"
#include "director_fixture.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCActionManager.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCScheduler.h"
#include "host/foundation/NSAutoreleasePool.h"

namespace {

// A call action running a piece of test code, given the node it runs on.
CCCallBlockN* doing(std::function<void(CCNode*)> f) { return CCCallBlockN::actionWithBlock(std::move(f)); }

// Each test gets its own autorelease pool and log. TearDown drains the pool, then purges the
// shared manager and scheduler, so no record, paused flag or scheduled update carries into the
// next test.
class ManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        pool.drain();
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
    }
    // The manager is looked up on every call rather than cached, because purgeSharedManager
    // replaces the singleton and later calls must reach the new one, as the purge test relies on.
    CCActionManager* manager() { return CCActionManager::sharedManager(); }
    // A node that is running, as one in the scene would be.
    LogNode* runningNode(const char* name) {
        LogNode* n = logNode(name, &log);
        // Entering marks the node as running. A node that has not entered gets a paused record,
        // and its actions are not stepped, as the first test shows.
        n->onEnter();
        return n;
    }

    NSAutoreleasePool pool;
    Log log;
};

TEST_F(ManagerTest, ActionOnANodeNotRunningStartsAtOnceButWaitsForTheNodeToEnter) {
    LogNode* n = logNode("n", &log);
    n->setVisible(false);
    Probe* p = Probe::make("p", 1, &log);
    // runAction starts each action at once. CCShow makes the hidden node visible and the probe
    // logs its start, both before any update.
    n->runAction(CCShow::action());
    n->runAction(p);
    EXPECT_TRUE(n->visible());  // the instant action acted at runAction
    EXPECT_EQ(log, (Log{"p.start"}));
    // The finished CCShow still counts, because done actions are only found and dropped when the
    // manager steps the record.
    EXPECT_EQ(n->numberOfRunningActions(), 2u);

    // n has not entered, so its record is paused and this update steps nothing.
    manager()->update(0.5f);
    EXPECT_TRUE(p->times.empty());
    // Entering resumes the record. The next update is the probe's first step and gives 0; the one
    // after adds 0.5 s of the 1 s duration and gives 0.5.
    n->onEnter();
    manager()->update(0.5f);
    manager()->update(0.5f);
    EXPECT_EQ(p->times, (std::vector<float>{0, 0.5f}));
    // Leaving pauses the record again, so a further update adds no time.
    n->onExit();
    manager()->update(0.5f);
    EXPECT_EQ(p->times.size(), 2u);
}

TEST_F(ManagerTest, PausedFlagIsSetOnlyWhenTheRecordIsMade) {
    LogNode* n = logNode("n", &log);
    Probe* a = Probe::make("a", 1, &log);
    Probe* b = Probe::make("b", 1, &log);
    // The first action for n makes its record, and that call's flag (true) pauses it. b joins the
    // same record, and its false flag changes nothing.
    manager()->addAction(a, n, true);
    manager()->addAction(b, n, false);  // the record keeps its paused flag
    manager()->update(0.1f);
    EXPECT_TRUE(a->times.empty());
    EXPECT_TRUE(b->times.empty());

    // Only resumeTarget clears the record's flag; after it, the next update steps b.
    manager()->resumeTarget(n);
    manager()->update(0.1f);
    EXPECT_EQ(b->times.size(), 1u);

    // Without a record there is nothing to pause: the next first action decides.
    LogNode* m = logNode("m", &log);
    // m has no record yet, so this pause has nothing to mark. c then makes the record with its own
    // unpaused flag and is stepped.
    manager()->pauseTarget(m);
    Probe* c = Probe::make("c", 1, &log);
    manager()->addAction(c, m, false);
    manager()->update(0.1f);
    EXPECT_EQ(c->times.size(), 1u);
}

TEST_F(ManagerTest, DoneActionsAreStoppedAndRemovedAndReleaseTheirNode) {
    LogNode* n = runningNode("n");
    // This is the baseline before n has a record. While the record holds actions, it keeps one
    // extra retain on n.
    uint32_t before = n->retainCount();
    Probe* p = Probe::make("p", 1, &log);
    n->runAction(p);
    EXPECT_EQ(n->retainCount(), before + 1);
    // The 1 s probe gets 0 on its first step, then 0.5 and 1. At 1 it is done, so the manager
    // sends stop and removes it in that same update.
    for (float dt : {0.f, 0.5f, 0.5f}) manager()->update(dt);
    EXPECT_EQ(log, (Log{"p.start", "p.update(0)", "p.update(0.5)", "p.update(1)", "p.stop"}));
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    // The emptied record is dropped and its retain on n is released, back to the baseline.
    EXPECT_EQ(n->retainCount(), before);
}

TEST_F(ManagerTest, RemovalsNeverSendStop) {
    LogNode* n = runningNode("n");
    Probe* a = Probe::make("a", 1, &log);
    Probe* b = Probe::make("b", 1, &log);
    Probe* c = Probe::make("c", 1, &log);
    Probe* d = Probe::make("d", 1, &log);
    // The tag lets stopActionByTag pick b out of the four.
    b->setTag(5);
    for (Probe* p : {a, b, c, d}) n->runAction(p);
    // Each removal path below drops actions without calling their stop; the loop at the end checks
    // that no log line mentions stop.
    n->stopAction(a);
    n->stopActionByTag(5);
    EXPECT_EQ(n->numberOfRunningActions(), 2u);
    n->stopAllActions();
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    n->runAction(Probe::make("e", 1, &log));
    // cleanup removes e as well, again without stop.
    n->cleanup();
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    for (const std::string& line : log) EXPECT_EQ(line.find("stop"), std::string::npos) << line;
}

TEST_F(ManagerTest, LookupsAndRemovalsFindTheFirstWithATag) {
    LogNode* n = runningNode("n");
    Probe* a = Probe::make("a", 1, &log);
    Probe* b = Probe::make("b", 1, &log);
    a->setTag(3);
    b->setTag(3);
    n->runAction(a);
    n->runAction(b);
    // Both carry tag 3. The lookup returns the one added first, and a tag nobody carries gives
    // null.
    EXPECT_EQ(n->getActionByTag(3), a);
    EXPECT_EQ(n->getActionByTag(4), nullptr);
    // Only the first match, a, is removed, so b is found next.
    n->stopActionByTag(3);
    EXPECT_EQ(n->getActionByTag(3), b);

    // Unknown actions and nodes change nothing.
    LogNode* other = logNode("other", &log);
    // None of these names an action or record the manager holds: a never-added action, null, a
    // node without a record and a null node. None fails, and none touches n's remaining action.
    manager()->removeAction(Probe::make("stranger", 1, &log));
    manager()->removeAction(nullptr);
    manager()->removeAllActionsFromTarget(other);
    manager()->removeAllActionsFromTarget(nullptr);
    EXPECT_EQ(other->numberOfRunningActions(), 0u);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    CCActionInterval* started = Probe::make("elsewhere", 1, &log);
    // Starting the action sets n as its target, yet removeAction still leaves n's one action
    // alone, because this action is not in n's record.
    started->startWithTarget(n);  // names n, but was never added
    manager()->removeAction(started);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
}

TEST_F(ManagerTest, ActionRemovingAllActionsOfItsNodeIsReleasedAfterItsStepWithoutStop) {
    LogNode* n = runningNode("n");
    uint32_t before = n->retainCount();
    bool tailFreed = false;
    {
        // The inner pool drains the sequence's and tail's autoreleases at the block's end. After
        // that only the manager owns the sequence, so tailFreed tells when the manager lets go.
        NSAutoreleasePool inner;
        Probe* tail = Probe::make("tail", 1, &log);
        tail->freed = &tailFreed;
        // The sequence starts with an instant call, so its first update runs the block. The block
        // empties n's record while the sequence is mid-step.
        n->runAction(CCSequence::actions(doing([](CCNode* self) { self->stopAllActions(); }), tail));
    }
    manager()->update(0.1f);
    // The sequence went on with its step, then was let go; nobody stopped it.
    EXPECT_EQ(log, (Log{"tail.start", "tail.update(0)"}));
    // tail is freed along with the sequence, so the manager released the sequence once its step
    // had returned rather than while it ran.
    EXPECT_TRUE(tailFreed);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    // The record went with its last action and released its retain on n.
    EXPECT_EQ(n->retainCount(), before);
}

TEST_F(ManagerTest, RecordEmptiedDuringItsStepIsKeptWhenTheStepAddsAnAction) {
    LogNode* n = runningNode("n");
    Probe* next = Probe::make("next", 1, &log);
    // The block removes every action of n, the running sequence included, and then adds next to
    // the same record, all within the one step.
    n->runAction(CCSequence::actions(doing([&](CCNode* self) {
                                         self->stopAllActions();
                                         self->runAction(next);
                                     }),
                                     CCDelayTime::actionWithDuration(1)));
    manager()->update(0.1f);
    // The record survives because it holds next; the sequence itself was removed.
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    EXPECT_TRUE(next->times.empty());  // it took the emptied slot the walk had passed
    // The following frame is next's first step, which gives 0.
    manager()->update(0.1f);
    EXPECT_EQ(next->times, (std::vector<float>{0}));
}

TEST_F(ManagerTest, RemovingOtherActionsOfTheSameNodeDuringAStepSkipsNothing) {
    LogNode* n = runningNode("n");
    Probe* a = Probe::make("a", 1, &log);
    Probe* b = Probe::make("b", 1, &log);
    Probe* c = Probe::make("c", 1, &log);
    // [a, remover, b, c]: the remover takes out a (before it) and b (after it).
    n->runAction(a);
    n->runAction(CCSequence::actions(doing([&](CCNode* self) {
                                         self->stopAction(a);
                                         self->stopAction(b);
                                     }),
                                     CCDelayTime::actionWithDuration(1)));
    n->runAction(b);
    n->runAction(c);
    // Clearing drops the start lines, so only this frame's updates are compared.
    log.clear();
    manager()->update(0.1f);
    // a was stepped before the remover took it out, and b was taken out before its turn. c still
    // gets its step, even though the removals shift the positions behind the walk.
    EXPECT_EQ(log, (Log{"a.update(0)", "c.update(0)"}));
    // The remover and c remain.
    EXPECT_EQ(n->numberOfRunningActions(), 2u);
}

TEST_F(ManagerTest, ActionRemovingItselfFirstInItsRecordLetsTheNextOneRun) {
    LogNode* n = runningNode("n");
    Probe* b = Probe::make("b", 1, &log);
    Probe* self = Probe::make("self", 1, &log);
    // self is first in the record and removes itself during its own update. b, which moves into
    // that place, must still be stepped in this frame.
    self->onUpdate = [&](float) { n->stopAction(self); };
    n->runAction(self);
    n->runAction(b);
    manager()->update(0.1f);
    EXPECT_EQ(b->times, (std::vector<float>{0}));
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
}

TEST_F(ManagerTest, StepsRemovingTheNextNodesActionsOrAddingToOthers) {
    LogNode* first = runningNode("first");
    LogNode* second = runningNode("second");
    LogNode* third = runningNode("third");
    // fresh is running but has no record until the block below gives it one.
    LogNode* fresh = runningNode("fresh");
    Probe* onFirst = Probe::make("onFirst", 1, &log);
    Probe* onFresh = Probe::make("onFresh", 1, &log);
    first->runAction(Probe::make("f", 1, &log));
    // second's step runs this block mid-frame. It empties third's record, adds to first's
    // already-walked record and makes a new record for fresh.
    second->runAction(CCSequence::actions(doing([&](CCNode*) {
                                              third->stopAllActions();
                                              first->runAction(onFirst);
                                              fresh->runAction(onFresh);
                                          }),
                                          CCDelayTime::actionWithDuration(1)));
    third->runAction(Probe::make("t", 1, &log));
    // This count includes the extra retain from third's record. Removal mid-frame releases it at
    // once, not at the frame's end.
    uint32_t thirdCount = third->retainCount();
    log.clear();
    manager()->update(0.1f);
    // third's record went at once and was skipped; the new record is walked at the end.
    EXPECT_EQ(log, (Log{"f.update(0)", "onFirst.start", "onFresh.start", "onFresh.update(0)"}));
    EXPECT_EQ(third->retainCount(), thirdCount - 1);
    // onFirst was started by runAction, as its start line shows, but first's record had already
    // been walked, so its first step waits for the next frame.
    EXPECT_TRUE(onFirst->times.empty());
    manager()->update(0.1f);
    // The next frame gives onFirst its first step, with time 0.
    EXPECT_EQ(onFirst->times, (std::vector<float>{0}));
}

TEST_F(ManagerTest, ActionAddedDuringAStepToALaterNodeRunsInThatFrame) {
    LogNode* first = runningNode("first");
    // later's record is walked after first's within the same frame.
    LogNode* later = runningNode("later");
    Probe* added = Probe::make("added", 1, &log);
    first->runAction(
        CCSequence::actions(doing([&](CCNode*) { later->runAction(added); }), CCDelayTime::actionWithDuration(1)));
    // l gives later a record before the frame, so added joins a record the walk has not reached
    // yet.
    later->runAction(Probe::make("l", 1, &log));
    manager()->update(0.1f);
    EXPECT_EQ(added->times, (std::vector<float>{0}));
}

// Removes itself from the manager when it is stopped.
class LeavesOnStop : public CCActionInterval {
    // Its stop runs while the manager is stopping it after it is done, and that stop removes it
    // from the manager from inside.
    CC_ACTION_CLASS(LeavesOnStop)
public:
    // Set by the test; the destructor writes true so the test can see that the action was freed.
    bool* freed = nullptr;
    void update(ccTime) override {}
    void stop() override {
        // target_ must be read before the base stop runs, because that stop clears the target.
        if (target_) target_->stopAction(this);
        CCActionInterval::stop();
    }

protected:
    ~LeavesOnStop() override {
        if (freed) *freed = true;
    }
};

TEST_F(ManagerTest, ActionThatRemovesItselfWhileBeingStoppedIsFreed) {
    LogNode* n = runningNode("n");
    bool freed = false;
    {
        // The inner pool leaves the manager as the action's only owner, so freed shows whether the
        // manager let go of it.
        NSAutoreleasePool inner;
        auto* a = CCActionInterval::actionWithDuration<LeavesOnStop>(0.1f);
        a->freed = &freed;
        n->runAction(a);
    }
    // The first step only sets the time base; its elapsed time is 0.
    manager()->update(0);
    // 0.2 s passes the 0.1 s duration, so the manager stops the done action, and its stop removes
    // it again from inside. The action must still be freed and leave n with no actions.
    manager()->update(0.2f);
    EXPECT_TRUE(freed);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ManagerTest, PurgeReleasesEveryTargetAndTheNextManagerIsFresh) {
    LogNode* n = runningNode("n");
    uint32_t before = n->retainCount();
    n->runAction(Probe::make("p", 1, &log));
    EXPECT_EQ(n->retainCount(), before + 1);
    // Purging drops every record, releasing their retains on nodes and the actions they held.
    CCActionManager::purgeSharedManager();
    EXPECT_EQ(n->retainCount(), before);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);

    // The new one is ticked by the scheduler.
    Probe* p = Probe::make("q", 1, &log);
    // This runAction goes to a new shared manager that the scheduler ticks. The first tick gives 0
    // and the second gives 0.25 of the 1 s probe.
    n->runAction(p);
    CCScheduler::sharedScheduler()->tick(0.25f);
    CCScheduler::sharedScheduler()->tick(0.25f);
    EXPECT_EQ(p->times, (std::vector<float>{0, 0.25f}));
}

// --- Over real frames --------------------------------------------------------------------

// Notes the frame time of every step.
class TimedProbe : public Probe {
    // Records the dt of each step before the probe's own step turns it into a time.
    CC_ACTION_CLASS(TimedProbe)
public:
    std::vector<float> dts;
    void step(ccTime dt) override {
        dts.push_back(dt);
        Probe::step(dt);
    }
};

class ManagerFrameTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        // The scene is run and one frame refreshed before any test adds its nodes, so that frame
        // steps none of their actions.
        scene = CCScene::node();
        director->runWithScene(scene);
        refresh(1);
    }
    CCScene* scene = nullptr;
    Log log;
};

TEST_F(ManagerFrameTest, ActionEndsInTheFrameItsSummedTimeReachesItsDuration) {
    LogNode* n = logNode("n", &log);
    scene->addChild(n);
    // The duration is 0.1 s, so the loop below takes several refreshes; the 100-frame cap ends the
    // loop if the action never finishes.
    auto* p = CCActionInterval::actionWithDuration<TimedProbe>(0.1f);
    p->name = "p";
    p->log = &log;
    n->runAction(p);
    int frames = 0;
    while (n->numberOfRunningActions() > 0 && frames < 100) {
        refresh(1);
        ++frames;
    }
    ASSERT_GE(p->dts.size(), 2u);
    // The first step's dt is left out of the elapsed time, so the first time is 0 whatever that
    // frame's length.
    EXPECT_EQ(p->times.front(), 0);  // the first frame's time is ignored
    EXPECT_EQ(p->times.back(), 1);
    // There is one step per refresh, so the number of steps equals the frames the loop counted.
    EXPECT_EQ(static_cast<int>(p->dts.size()), frames);
    // The same sum the action kept: below the duration until the last frame.
    float sum = 0;
    // Sums the dts from the second step up to the one before last, which is the elapsed time the
    // action held before its final frame.
    for (size_t i = 1; i + 1 < p->dts.size(); ++i) sum += p->dts[i];
    EXPECT_LT(sum, 0.1f);
    EXPECT_GE(sum + p->dts.back(), 0.1f);
    // The manager stops the action in the frame in which it reached 1.
    EXPECT_EQ(log.back(), "p.stop");
}

TEST_F(ManagerFrameTest, ActionRunOnANodeOutsideTheSceneStartsWhenTheNodeEnters) {
    LogNode* n = logNode("n", &log);
    Probe* p = Probe::make("p", 1, &log);
    n->runAction(p);
    // n is outside the scene and has not entered, so its paused record gets no steps in these
    // frames.
    refresh(3);
    EXPECT_TRUE(p->times.empty());
    // Adding n to the running scene makes it enter and resumes its record. The next two frames
    // give 0, then a positive time.
    scene->addChild(n);
    refresh(2);
    ASSERT_EQ(p->times.size(), 2u);
    EXPECT_EQ(p->times[0], 0);
    EXPECT_GT(p->times[1], 0);

    // Taken out without cleanup: paused where it was, going on once back.
    n->retain();
    scene->removeChild(n, false);
    refresh(3);
    EXPECT_EQ(p->times.size(), 2u);
    // Re-entering resumes the same record; the extra retain is given back once the scene holds n
    // again.
    scene->addChild(n);
    n->release();
    refresh(1);
    ASSERT_EQ(p->times.size(), 3u);
    // The probe goes on from its old time instead of starting over at 0.
    EXPECT_GT(p->times[2], p->times[1]);
}

}  // namespace
