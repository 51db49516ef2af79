// The action model driven by hand: the interval time base, instant actions,
// the composites and wrappers, copies and reverses.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

#include "action_probe.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/core/CCArray.h"
#include "engine/sprites/CCSprite.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSLog.h"

namespace acttest {
// A game's own action class: copies and reverses keep it.
class MyMove : public CCMoveBy {
    // Adds no members; its class name is what the copy and reverse tests look for.
    CC_ACTION_CLASS(MyMove)
};
}  // namespace acttest

namespace {

// Global so that the plain-function sink can reach it; it is cleared before use because it
// outlives each test.
std::vector<std::string> gLines;
void captureLine(const std::string& line) { gLines.push_back(line); }

class ActionModelTest : public ::testing::Test {
protected:
    NSAutoreleasePool pool;
    Log log;
    // A plain node, new for each test, that the actions below move, rotate, show and hide.
    CCNode* node = CCNode::node();

    // The manager's loop for one action: step until done, then stop.
    int runToEnd(CCAction* a, float dt, int limit = 1000) {
        // Counts every step, including the one that finished the action, so a 1 s action stepped
        // by 0.5 returns 3: 0, 0.5, 1.
        int steps = 0;
        while (steps < limit) {
            a->step(dt);
            ++steps;
            if (a->isDone()) break;
        }
        // Stop is sent after the loop whether or not the action finished, so a run cut off by the
        // limit still ends stopped.
        a->stop();
        return steps;
    }
};

// --- Time base ----------------------------------------------------------------

TEST_F(ActionModelTest, IntervalFirstStepGivesZeroAndLastReachesOne) {
    // A 2 s probe is stepped by 0.5 s. The first step's time is dropped and gives 0; then elapsed
    // times of 0.5, 1.0, 1.5 and 2.0 give 0.25 up to 1, and only the fifth step is done.
    Probe* p = Probe::make("p", 2, &log);
    p->startWithTarget(node);
    std::vector<bool> done;
    for (int i = 0; i < 5; ++i) {
        p->step(0.5f);
        done.push_back(p->isDone());
    }
    EXPECT_EQ(p->times, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(done, (std::vector<bool>{false, false, false, false, true}));

    // A restart rewinds: the next step is a first step again.
    p->startWithTarget(node);
    p->step(0.5f);
    EXPECT_EQ(p->times.back(), 0);
    EXPECT_FALSE(p->isDone());
}

TEST_F(ActionModelTest, ZeroDurationIsEpsilonAndEndsAtTheSecondStep) {
    Probe* p = Probe::make("p", 0, &log);
    // A zero duration is replaced by FLT_EPSILON, so dividing by it stays finite.
    EXPECT_EQ(p->duration(), FLT_EPSILON);
    p->startWithTarget(node);
    p->step(0.016f);
    EXPECT_FALSE(p->isDone());
    // The second step's 0.016 s over an FLT_EPSILON duration is far past 1 and is clamped to 1.
    p->step(0.016f);
    EXPECT_TRUE(p->isDone());
    EXPECT_EQ(p->times, (std::vector<float>{0, 1}));
}

TEST_F(ActionModelTest, PlainInitOfIntervalActionsRefuses) {
    // The bare factories of interval actions give null. The base CCAction one succeeds, with an
    // invalid tag, and counts as done.
    EXPECT_EQ(CCActionInterval::action(), nullptr);
    EXPECT_EQ(CCDelayTime::action(), nullptr);
    EXPECT_EQ(CCMoveBy::action(), nullptr);
    CCAction* a = CCAction::action();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tag(), kCCActionTagInvalid);
    EXPECT_TRUE(a->isDone());
}

TEST_F(ActionModelTest, BaseStepAndUpdateAskToBeOverridden) {
    gLines.clear();
    // Routes engine log lines to captureLine; the sink is reset to null afterwards, so later
    // logging no longer lands in gLines.
    lqSetLogSink(captureLine);
    CCAction* a = CCAction::action();
    // The base step and update only log that they should be overridden, one line each.
    a->step(1);
    a->update(1);
    lqSetLogSink(nullptr);
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_NE(gLines[0].find("[Action step]. override me"), std::string::npos);
    EXPECT_NE(gLines[1].find("[Action update]. override me"), std::string::npos);
}

TEST_F(ActionModelTest, StartSetsBothTargetsAndStopClearsOnlyTheTarget) {
    CCMoveBy* m = CCMoveBy::actionWithDuration(1, ccp(1, 1));
    EXPECT_EQ(m->target(), nullptr);
    m->startWithTarget(node);
    EXPECT_EQ(m->target(), node);
    EXPECT_EQ(m->originalTarget(), node);
    // stop clears the target, but originalTarget keeps the node the action was started on.
    m->stop();
    EXPECT_EQ(m->target(), nullptr);
    EXPECT_EQ(m->originalTarget(), node);
}

// --- Instant actions -------------------------------------------------------------

TEST_F(ActionModelTest, InstantActionsActAtStartAndAreDoneAfterOneStep) {
    node->setVisible(false);
    // An instant action does its work in startWithTarget and is done at once, with zero duration.
    CCShow* show = CCShow::action();
    show->startWithTarget(node);
    EXPECT_TRUE(node->visible());
    EXPECT_TRUE(show->isDone());
    EXPECT_EQ(show->duration(), 0);

    CCHide::action()->startWithTarget(node);
    EXPECT_FALSE(node->visible());
    // CCHide hid the node just before, so toggling shows it.
    CCToggleVisibility::action()->startWithTarget(node);
    EXPECT_TRUE(node->visible());
    CCPlace::actionWithPosition(ccp(7, 8))->startWithTarget(node);
    EXPECT_EQ(node->position(), ccp(7, 8));
}

TEST_F(ActionModelTest, FlipsMirrorSpritesAndLeaveOtherNodesAlone) {
    CCSprite* s = CCSprite::node();
    ASSERT_NE(s, nullptr);
    CCFlipX::actionWithFlipX(true)->startWithTarget(s);
    CCFlipY::actionWithFlipY(true)->startWithTarget(s);
    EXPECT_TRUE(s->flipX());
    EXPECT_TRUE(s->flipY());
    // The reverse of a flip to true is a flip to false, which unflips the sprite.
    CCFlipY::actionWithFlipY(true)->reverse()->startWithTarget(s);
    EXPECT_FALSE(s->flipY());
    CCFlipX::actionWithFlipX(true)->startWithTarget(node);  // a plain node: nothing
}

TEST_F(ActionModelTest, CallFamilyCallsWithWhatEachPasses) {
    LogNode* callee = logNode("callee", &log);
    LogNode* on = logNode("on", &log);
    LogNode* obj = logNode("obj", &log);
    // This is the data pointer for CCCallFuncND; the callee logs its text.
    char data[] = "data";
    std::string blockSaw;

    // Each call action fires in startWithTarget. CCCallFunc passes nothing, N passes the node it
    // runs on, ND passes that node and the data, and O passes the object stored at creation; the
    // two blocks match the first two.
    CCCallFunc::actionWithTarget(callee, lq_selector(LogNode, hit))->startWithTarget(on);
    CCCallFuncN::actionWithTarget(callee, lq_selector(LogNode, hitNode))->startWithTarget(on);
    CCCallFuncND::actionWithTarget(callee, lq_selector(LogNode, hitData), data)->startWithTarget(on);
    CCCallFuncO::actionWithTarget(callee, lq_selector(LogNode, hitObject), obj)->startWithTarget(on);
    CCCallBlock::actionWithBlock([&] { blockSaw += "block;"; })->startWithTarget(on);
    CCCallBlockN::actionWithBlock([&](CCNode* n) { blockSaw += LogNode::nameOf(n); })->startWithTarget(on);

    EXPECT_EQ(log, (Log{"callee.hit", "callee.hitNode(on)", "callee.hitData(on,data)", "callee.hitObject(obj)"}));
    EXPECT_EQ(blockSaw, "block;on");
}

TEST_F(ActionModelTest, CallActionsKeepTheirCalleeAndObjectAliveButNotTheData) {
    bool calleeFreed = false, objFreed = false;
    CCCallFuncO* call = nullptr;
    {
        // Inside this pool, callee and obj are autoreleased, so once it drains only the call
        // action's retains keep them.
        NSAutoreleasePool inner;
        LogNode* callee = logNode("callee", &log);
        LogNode* obj = logNode("obj", &log);
        callee->freed = &calleeFreed;
        obj->freed = &objFreed;
        call = CCCallFuncO::actionWithTarget(callee, lq_selector(LogNode, hitObject), obj);
        // The extra retain keeps call itself alive past the inner drain.
        call->retain();
    }
    EXPECT_FALSE(calleeFreed);
    EXPECT_FALSE(objFreed);
    call->startWithTarget(node);
    EXPECT_EQ(log, (Log{"callee.hitObject(obj)"}));
    // Dropping the last owner frees call, and with it its holds on callee and obj.
    call->release();
    EXPECT_TRUE(calleeFreed);
    EXPECT_TRUE(objFreed);
}

TEST_F(ActionModelTest, CallFuncNFactoryMakesACallFuncNAndDescriptionNamesTheCall) {
    LogNode* callee = logNode("callee", &log);
    CCCallFuncN* n = CCCallFuncN::actionWithTarget(callee, lq_selector(LogNode, hitNode));
    EXPECT_EQ(n->className(), "CCCallFuncN");
    std::string d = n->description();
    // The description starts with the class name and address, then shows the tag (-1 when unset),
    // the callee's class and the selector.
    EXPECT_EQ(d.rfind("<CCCallFuncN = 0x", 0), 0u) << d;
    EXPECT_NE(d.find("Tag = -1"), std::string::npos) << d;
    EXPECT_NE(d.find("LogNode"), std::string::npos) << d;
    EXPECT_NE(d.find("hitNode:"), std::string::npos) << d;
}

// --- Sequence ----------------------------------------------------------------------

TEST_F(ActionModelTest, SequenceWithInstantFirstCallsAtTheFirstUpdate) {
    // The call takes zero time, so the split between the children is 0 / (0 + 1) = 0.
    LogNode* callee = logNode("callee", &log);
    Probe* p = Probe::make("move", 1, &log);
    auto* seq = static_cast<CCSequence*>(
        CCSequence::actions(CCCallFunc::actionWithTarget(callee, lq_selector(LogNode, hit)), p));
    seq->startWithTarget(node);
    EXPECT_EQ(seq->split(), 0);
    EXPECT_TRUE(log.empty());  // the sequence's start starts no child
    seq->step(0.25f);
    // The first step's update(0) is at the split. The call runs whole, then the probe starts and
    // gets 0.
    EXPECT_EQ(log, (Log{"callee.hit", "move.start", "move.update(0)"}));
}

TEST_F(ActionModelTest, SequenceWithInstantLastCallsInTheFirstActionsLastFrame) {
    LogNode* callee = logNode("callee", &log);
    Probe* p = Probe::make("move", 1, &log);
    // The split is 1 / (1 + 0) = 1, so the call only runs when the sequence's time reaches 1.
    CCFiniteTimeAction* seq = CCSequence::actions(p, CCCallFunc::actionWithTarget(callee, lq_selector(LogNode, hit)));
    seq->startWithTarget(node);
    // Three steps at 0.5 give 0, 0.5 and 1. At 1 the probe finishes and stops, then the call
    // fires.
    EXPECT_EQ(runToEnd(seq, 0.5f), 3);
    // The sequence's own stop stops both children again.
    EXPECT_EQ(log, (Log{"move.start", "move.update(0)", "move.update(0.5)", "move.update(1)", "move.stop", "callee.hit",
                        "move.stop"}));
}

TEST_F(ActionModelTest, SequenceSplitsTimeAndRunsASkippedFirstActionWhole) {
    Probe* a = Probe::make("a", 1, &log);
    Probe* b = Probe::make("b", 3, &log);
    CCSequence* seq = CCSequence::actionOne(a, b);
    // The durations add up: 1 + 3 = 4, and the split is 1 / 4 = 0.25.
    EXPECT_EQ(seq->duration(), 4);
    seq->startWithTarget(node);
    EXPECT_EQ(seq->split(), 0.25f);

    // A first update already past the split: a runs whole at once.
    seq->update(0.5f);
    // The time past the split, scaled to b's share: (0.5 - 0.25) / 0.75 = 1/3.
    const float expected = (0.5f - 0.25f) / (1 - 0.25f);
    EXPECT_EQ(log, (Log{"a.start", "a.update(1)", "a.stop", "b.start", "b.update(" + fmtTime(expected) + ")"}));
    EXPECT_EQ(b->times.back(), expected);

    // Back below the split (as an ease may go): b ends and a starts over.
    log.clear();
    // 0.125 is below the split, so b is finished with 1 and stopped, and a restarts with 0.125 /
    // 0.25 = 0.5.
    seq->update(0.125f);
    EXPECT_EQ(log, (Log{"b.update(1)", "b.stop", "a.start", "a.update(0.5)"}));

    log.clear();
    seq->stop();  // both children, whether or not they ran
    EXPECT_EQ(log, (Log{"a.stop", "b.stop"}));
}

TEST_F(ActionModelTest, SequenceListsFoldToTheLeft) {
    Probe* a = Probe::make("a", 1, &log);
    Probe* b = Probe::make("b", 1, &log);
    Probe* c = Probe::make("c", 1, &log);
    // A one-element list returns that action itself, and a null first element gives null.
    EXPECT_EQ(CCSequence::actions(a), a);
    EXPECT_EQ(CCSequence::actions(static_cast<CCFiniteTimeAction*>(nullptr), a), nullptr);
    // A null ends the list, as the terminator does.
    EXPECT_EQ(CCSequence::actions(a, static_cast<CCFiniteTimeAction*>(nullptr), b), a);

    // Three actions fold as ((a, b), c), with durations summing to 3.
    auto* abc = dynamic_cast<CCSequence*>(CCSequence::actions(a, b, c));
    ASSERT_NE(abc, nullptr);
    auto* ab = dynamic_cast<CCSequence*>(abc->actionAt(0));
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->actionAt(0), a);
    EXPECT_EQ(ab->actionAt(1), b);
    EXPECT_EQ(abc->actionAt(1), c);
    EXPECT_EQ(abc->duration(), 3);

    CCArray* arr = CCArray::array();
    EXPECT_EQ(CCSequence::actionsWithArray(arr), nullptr);  // nothing to read, not a crash
    arr->addObject(a);
    arr->addObject(b);
    auto* fromArray = dynamic_cast<CCSequence*>(CCSequence::actionsWithArray(arr));
    ASSERT_NE(fromArray, nullptr);
    EXPECT_EQ(fromArray->actionAt(1), b);
}

TEST_F(ActionModelTest, NullChildrenTakeNoTimeAndDoNothing) {
    Probe* p = Probe::make("p", 1, &log);
    // A null child lasts zero, so the sequence's duration is p's 1 s, and p is stepped at 0, 0.5
    // and 1 as if alone.
    CCSequence* seq = CCSequence::actionOne(nullptr, p);
    EXPECT_EQ(seq->duration(), 1);
    seq->startWithTarget(node);
    EXPECT_EQ(runToEnd(seq, 0.5f), 3);
    EXPECT_EQ(p->times, (std::vector<float>{0, 0.5f, 1}));

    CCSpawn* spawn = CCSpawn::actionOne(Probe::make("q", 2, &log), nullptr);
    EXPECT_EQ(spawn->duration(), 2);
    spawn->startWithTarget(node);
    // 2 s at 0.5 s steps needs 0, 0.5, 1, 1.5 and 2, so five steps.
    EXPECT_EQ(runToEnd(spawn, 0.5f), 5);
}

// --- Spawn -------------------------------------------------------------------------

TEST_F(ActionModelTest, SpawnPadsTheShorterActionSoBothShareItsTime) {
    Probe* shortOne = Probe::make("short", 1, &log);
    Probe* longOne = Probe::make("long", 3, &log);
    // The longer duration, 3, becomes the spawn's. The shorter child is wrapped in a sequence with
    // a 2 s delay, so both children span the whole spawn.
    CCSpawn* spawn = CCSpawn::actionOne(shortOne, longOne);
    EXPECT_EQ(spawn->duration(), 3);
    auto* padded = dynamic_cast<CCSequence*>(spawn->one());
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->actionAt(0), shortOne);
    EXPECT_EQ(padded->actionAt(1)->className(), "CCDelayTime");
    EXPECT_EQ(padded->actionAt(1)->duration(), 2);
    EXPECT_EQ(spawn->two(), longOne);

    spawn->startWithTarget(node);
    spawn->update(0);
    // At a third of the spawn, the padded side reaches its split of 1 / 3, so short gets 1 and is
    // stopped while long goes on.
    spawn->update(1.0f / 3);
    EXPECT_EQ(shortOne->times.back(), 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "short.stop"), log.end());
    spawn->update(1);
    EXPECT_EQ(longOne->times.back(), 1);
}

TEST_F(ActionModelTest, SpawnReverseStartsWithTheShorterOnesDelay) {
    CCSpawn* spawn =
        CCSpawn::actionOne(CCMoveBy::actionWithDuration(1, ccp(10, 0)), CCRotateBy::actionWithDuration(3, 90));
    // Each child is reversed and the delay now comes first, so the shorter reverse runs at the end
    // and both finish together at 3 s.
    auto* rev = dynamic_cast<CCSpawn*>(spawn->reverse());
    ASSERT_NE(rev, nullptr);
    EXPECT_EQ(rev->duration(), 3);
    auto* first = dynamic_cast<CCSequence*>(rev->one());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->actionAt(0)->className(), "CCDelayTime");
    EXPECT_EQ(first->actionAt(1)->className(), "CCMoveBy");
    EXPECT_EQ(rev->two()->className(), "CCRotateBy");

    node->setPosition(ccp(0, 0));
    rev->startWithTarget(node);
    runToEnd(rev, 0.5f);
    // MoveBy 10 reversed is -10, and RotateBy 90 reversed is -90.
    EXPECT_EQ(node->position(), ccp(-10, 0));
    EXPECT_EQ(node->rotation(), -90);
}

// --- Repeat ---------------------------------------------------------------------------

TEST_F(ActionModelTest, RepeatRunsItsInnerActionEachTimeAndEndsAtOne) {
    Probe* p = Probe::make("p", 1, &log);
    CCRepeat* r = CCRepeat::actionWithAction(p, 3);
    // The duration is the inner 1 s times the count of 3.
    EXPECT_EQ(r->duration(), 3);
    r->startWithTarget(node);
    EXPECT_EQ(runToEnd(r, 0.75f), 5);  // 0, 0.75, 1.5, 2.25, 3
    EXPECT_EQ(r->total(), 3u);
    EXPECT_TRUE(r->isDone());
    // Each crossing finishes the pass with 1, restarts and gives the remainder.
    EXPECT_EQ(log, (Log{"p.start", "p.update(0)", "p.update(0.75)",           //
                        "p.update(1)", "p.stop", "p.start", "p.update(0.5)",  //
                        "p.update(1)", "p.stop", "p.start", "p.update(0.25)", "p.update(1)", "p.stop"}));
}

TEST_F(ActionModelTest, RepeatLandingOnAWholeNumberCrossesAtTheNextFrame) {
    Probe* p = Probe::make("p", 1, &log);
    CCRepeat* r = CCRepeat::actionWithAction(p, 2);
    r->startWithTarget(node);
    r->update(0.5f);  // T = 1 exactly: the remainder 0, no crossing yet
    // At exactly 1 the remainder is 0, and it goes to p unchanged.
    EXPECT_EQ(p->times.back(), 0);
    EXPECT_EQ(r->total(), 0u);
    r->update(0.75f);  // T = 1.5: now the first pass is counted
    EXPECT_EQ(r->total(), 1u);
    EXPECT_EQ(p->times.back(), 0.5f);
}

TEST_F(ActionModelTest, RepeatCountsOneCrossingPerFrame) {
    Probe* p = Probe::make("p", 1, &log);
    CCRepeat* r = CCRepeat::actionWithAction(p, 3);
    r->startWithTarget(node);
    r->step(0);
    // One step covers the whole 3 s, yet only one crossing is counted per frame, so the repeat is
    // not done yet.
    r->step(3);  // one frame over the whole run
    EXPECT_EQ(r->total(), 1u);
    EXPECT_FALSE(r->isDone());
    // Each later frame counts one more crossing, until the third crossing makes it done.
    r->step(0.1f);
    EXPECT_EQ(r->total(), 2u);
    r->step(0.1f);
    EXPECT_EQ(r->total(), 3u);
    EXPECT_TRUE(r->isDone());
    // The inner action is never given more than 1.
    for (float t : p->times) EXPECT_LE(t, 1.0f);
}

TEST_F(ActionModelTest, RepeatNeverCarriesItsInnerActionPastTheEnd) {
    // A long frame over two passes finishes one and holds the next at its end,
    // so the node only moves forward.
    CCRepeat* r = CCRepeat::actionWithAction(CCMoveBy::actionWithDuration(1, ccp(100, 0)), 3);
    r->startWithTarget(node);
    std::vector<float> xs;
    for (float dt : {0.0f, 2.7f, 0.1f, 0.2f}) {
        r->step(dt);
        xs.push_back(node->position().x);
    }
    EXPECT_TRUE(r->isDone());
    // At 2.7 s the first pass ends at 100 and the second is held at its end, 200. The 0.1 s step
    // gives T = 2.8, counts that pass and starts the third at 0.8, so 280. The 0.2 s step reaches
    // 3 and ends at 300.
    EXPECT_EQ(xs, (std::vector<float>{0, 200, 280, 300}));
}

TEST_F(ActionModelTest, RepeatZeroTimesStartsGivesZeroAndIsDoneAtOnce) {
    Probe* p = Probe::make("p", 1, &log);
    CCRepeat* r = CCRepeat::actionWithAction(p, 0);
    // Zero times gives a zero duration, which becomes FLT_EPSILON.
    EXPECT_EQ(r->duration(), FLT_EPSILON);
    r->startWithTarget(node);
    // p starts with the repeat, its one step gives 0 and ends the repeat, and the repeat's stop
    // reaches p.
    EXPECT_EQ(runToEnd(r, 0.016f), 1);
    EXPECT_EQ(log, (Log{"p.start", "p.update(0)", "p.stop"}));
}

// --- Wrappers ---------------------------------------------------------------------------

TEST_F(ActionModelTest, RepeatForeverRestartsInTheFrameThatEndedACycle) {
    Probe* p = Probe::make("p", 1, &log);
    CCRepeatForever* f = CCRepeatForever::actionWithAction(p);
    f->startWithTarget(node);
    for (int i = 0; i < 5; ++i) {
        f->step(0.5f);
        EXPECT_FALSE(f->isDone());
    }
    // The probe is stepped at 0, 0.5 and 1. On reaching 1 it is restarted in that frame with the
    // leftover 0, so each cycle ends 1 then 0, and five steps give seven times.
    EXPECT_EQ(p->times, (std::vector<float>{0, 0.5f, 1, 0, 0.5f, 1, 0}));
    f->stop();  // not sent on to the inner action
    EXPECT_EQ(std::count(log.begin(), log.end(), "p.stop"), 0);
}

TEST_F(ActionModelTest, SpeedScalesTheStepsOfItsInnerAction) {
    Probe* p = Probe::make("p", 1, &log);
    CCSpeed* s = CCSpeed::actionWithAction(p, 2);
    s->startWithTarget(node);
    // Steps of 0.25 s are doubled to 0.5 s for the probe.
    EXPECT_EQ(runToEnd(s, 0.25f), 3);  // the first step, then 0.5 s of frame time
    EXPECT_EQ(p->times, (std::vector<float>{0, 0.5f, 1}));
    EXPECT_EQ(log.back(), "p.stop");

    s->setSpeed(0.5f);
    s->startWithTarget(node);
    // At 0.5 speed, each 0.5 s step becomes 0.25 s: 0, 0.25, 0.5, 0.75 and 1, so five steps.
    EXPECT_EQ(runToEnd(s, 0.5f), 5);
}

TEST_F(ActionModelTest, ReverseTimeRunsItsActionFromOneToZero) {
    Probe* p = Probe::make("p", 1, &log);
    CCReverseTime* r = CCReverseTime::actionWithAction(p);
    r->startWithTarget(node);
    runToEnd(r, 0.5f);
    // The inner action gets 1 - t: 1 at the first step and 0 at the last.
    EXPECT_EQ(p->times, (std::vector<float>{1, 0.5f, 0}));
    EXPECT_EQ(log.back(), "p.stop");
    EXPECT_EQ(r->reverse()->className(), "acttest::Probe");  // a copy of the action
}

TEST_F(ActionModelTest, DelayOnlyTakesTime) {
    CCDelayTime* d = CCDelayTime::actionWithDuration(1);
    node->setPosition(ccp(3, 4));
    d->startWithTarget(node);
    // 1 s at 0.25 s steps takes five steps: 0, 0.25, 0.5, 0.75 and 1.
    EXPECT_EQ(runToEnd(d, 0.25f), 5);
    EXPECT_EQ(node->position(), ccp(3, 4));
    // The reverse is a new delay of the same length.
    CCActionInterval* r = d->reverse();
    EXPECT_EQ(r->className(), "CCDelayTime");
    EXPECT_EQ(r->duration(), 1);
}

// --- Copies and reverses ---------------------------------------------------------------------

TEST_F(ActionModelTest, CopiesCarryNoTagExceptTheBaseActions) {
    LogNode* callee = logNode("callee", &log);
    std::vector<CCAction*> actions = {
        CCShow::action(),
        CCFlipX::actionWithFlipX(true),
        CCPlace::actionWithPosition(ccp(1, 2)),
        CCCallFunc::actionWithTarget(callee, lq_selector(LogNode, hit)),
        CCCallBlock::actionWithBlock([] {}),
        CCDelayTime::actionWithDuration(2),
        CCSequence::actionOne(CCShow::action(), CCHide::action()),
        CCSpawn::actionOne(CCShow::action(), CCHide::action()),
        CCRepeat::actionWithAction(CCShow::action(), 2),
        CCReverseTime::actionWithAction(CCDelayTime::actionWithDuration(1)),
        CCRepeatForever::actionWithAction(CCDelayTime::actionWithDuration(1)),
        CCSpeed::actionWithAction(CCDelayTime::actionWithDuration(1), 2),
    };
    for (CCAction* a : actions) {
        // Tag 7 is set on each action, and none of these copies keeps it; each copy is a distinct
        // object of the same class.
        a->setTag(7);
        Ref<CCAction> c = Ref<CCAction>::adopt(a->copy());
        ASSERT_TRUE(c) << a->className();
        EXPECT_NE(c.get(), a);
        EXPECT_EQ(c->className(), a->className());
        EXPECT_EQ(c->tag(), kCCActionTagInvalid) << a->className();
    }
    // Only the base CCAction copy carries the tag over.
    CCAction* base = CCAction::action();
    base->setTag(7);
    Ref<CCAction> c = Ref<CCAction>::adopt(base->copy());
    EXPECT_EQ(c->tag(), 7);
}

TEST_F(ActionModelTest, CompositeCopiesAreDeep) {
    Probe* p = Probe::make("p", 1, &log);
    CCSequence* seq = CCSequence::actionOne(p, CCDelayTime::actionWithDuration(2));
    // The copied sequence holds a new copy of p, of p's own class, and keeps the 1 + 2 duration.
    Ref<CCSequence> c = Ref<CCSequence>::adopt(seq->copy());
    EXPECT_NE(c->actionAt(0), p);
    EXPECT_EQ(c->actionAt(0)->className(), "acttest::Probe");
    EXPECT_EQ(c->duration(), 3);

    // Copying a repeat or a speed copies its inner action too, and keeps the count or the speed.
    Ref<CCRepeat> r = Ref<CCRepeat>::adopt(CCRepeat::actionWithAction(p, 4)->copy());
    EXPECT_NE(r->innerAction(), p);
    EXPECT_EQ(r->times(), 4u);

    Ref<CCSpeed> s = Ref<CCSpeed>::adopt(CCSpeed::actionWithAction(p, 3)->copy());
    EXPECT_NE(s->innerAction(), p);
    EXPECT_EQ(s->speed(), 3);
}

TEST_F(ActionModelTest, InstantReverses) {
    // A flip's reverse flips the other way.
    auto* fx = dynamic_cast<CCFlipX*>(CCFlipX::actionWithFlipX(true)->reverse());
    ASSERT_NE(fx, nullptr);
    EXPECT_FALSE(fx->flipX());
    auto* fy = dynamic_cast<CCFlipY*>(CCFlipY::actionWithFlipY(false)->reverse());
    ASSERT_NE(fy, nullptr);
    EXPECT_TRUE(fy->flipY());
    // Show and hide reverse to each other.
    EXPECT_EQ(CCShow::action()->reverse()->className(), "CCHide");
    EXPECT_EQ(CCHide::action()->reverse()->className(), "CCShow");

    CCToggleVisibility* t = CCToggleVisibility::action();
    // A toggle reverses to a new toggle, and a place reverses to a place at the same position.
    CCActionInstant* tr = t->reverse();
    EXPECT_EQ(tr->className(), "CCToggleVisibility");
    EXPECT_NE(tr, t);
    auto* pr = dynamic_cast<CCPlace*>(CCPlace::actionWithPosition(ccp(5, 6))->reverse());
    ASSERT_NE(pr, nullptr);
    EXPECT_EQ(pr->position(), ccp(5, 6));
}

TEST_F(ActionModelTest, CompositeReversesReverseTheirChildren) {
    CCSequence* seq =
        CCSequence::actionOne(CCMoveBy::actionWithDuration(1, ccp(10, 0)), CCMoveBy::actionWithDuration(1, ccp(0, 20)));
    node->setPosition(ccp(100, 100));
    // The reverse plays the second move reversed, (0, -20), then the first move reversed, (-10,
    // 0).
    CCActionInterval* rev = seq->reverse();
    rev->startWithTarget(node);
    // Half the total time ends the first child: (100, 100) + (0, -20) = (100, 80).
    rev->update(0.5f);  // the first half is the second action reversed
    EXPECT_EQ(node->position(), ccp(100, 80));
    rev->update(1);
    // Then adding (-10, 0) gives (90, 80).
    EXPECT_EQ(node->position(), ccp(90, 80));

    auto* rr = dynamic_cast<CCRepeat*>(CCRepeat::actionWithAction(CCRotateBy::actionWithDuration(1, 30), 2)->reverse());
    ASSERT_NE(rr, nullptr);
    // The count is kept, and each of the two passes rotates by -30, so -60 in all.
    EXPECT_EQ(rr->times(), 2u);
    node->setRotation(0);
    rr->startWithTarget(node);
    runToEnd(rr, 0.5f);
    EXPECT_EQ(node->rotation(), -60);

    // RepeatForever and Speed reverse their inner action, and Speed keeps its speed.
    CCRepeatForever* fr = CCRepeatForever::actionWithAction(CCRotateBy::actionWithDuration(1, 30))->reverse();
    EXPECT_EQ(fr->innerAction()->className(), "CCRotateBy");
    CCSpeed* sr = CCSpeed::actionWithAction(CCRotateBy::actionWithDuration(1, 30), 3)->reverse();
    EXPECT_EQ(sr->speed(), 3);
    EXPECT_EQ(sr->innerAction()->className(), "CCRotateBy");

    // An action without a reverse leaves a hole that does nothing.
    CCActionInterval* holey =
        CCSequence::actionOne(CCMoveTo::actionWithDuration(1, ccp(0, 0)), CCMoveBy::actionWithDuration(1, ccp(5, 0)))
            ->reverse();
    node->setPosition(ccp(0, 0));
    holey->startWithTarget(node);
    runToEnd(holey, 0.5f);
    // The reversed order is MoveBy (-5, 0) followed by the hole, so the node ends at (-5, 0).
    EXPECT_EQ(node->position(), ccp(-5, 0));
}

TEST_F(ActionModelTest, CopiesAndReversesAreOfTheReceiversClass) {
    // The template factory builds a MyMove from CCMoveBy's duration and offset.
    MyMove* m = CCMoveBy::actionWithDuration<MyMove>(1, ccp(3, 4));
    ASSERT_NE(m, nullptr);
    Ref<CCMoveBy> c = Ref<CCMoveBy>::adopt(m->copy());
    EXPECT_EQ(c->className(), "acttest::MyMove");
    CCActionInterval* r = m->reverse();
    // reverse keeps the subclass and negates the offset: (3, 4) becomes (-3, -4).
    EXPECT_EQ(r->className(), "acttest::MyMove");
    node->setPosition(ccp(0, 0));
    r->startWithTarget(node);
    r->update(1);
    EXPECT_EQ(node->position(), ccp(-3, -4));
}

}  // namespace
