// Property actions, progress, tween, follow and the orbit camera.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "action_probe.h"
#include "director_fixture.h"
#include "engine/actions/CCActionCamera.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCActionManager.h"
#include "engine/actions/CCActionProgressTimer.h"
#include "engine/actions/CCActionTween.h"
#include "engine/core/CCCamera.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/render/CCProgressTimer.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSException.h"

namespace {

// A node with colour, opacity and a percentage, as sprites and progress timers have.
class Paint : public CCNode, public CCRGBAProtocol, public CCProgressTimerProtocol {
public:
    void setColor(_ccColor3B c) override { color_ = c; }
    _ccColor3B color() const override { return color_; }
    GLubyte opacity() const override { return opacity_; }
    void setOpacity(GLubyte o) override { opacity_ = o; }
    float percentage() const override { return percentage_; }
    // Clamps to 0..100, so 120 is stored as 100 and -5 as 0.
    void setPercentage(float p) override { percentage_ = p < 0 ? 0 : p > 100 ? 100 : p; }

    // Everything the actions here can change, for comparing two nodes.
    std::string state() const {
        // Uses %g for every float, so two nodes with equal values give equal text, and a mismatch
        // prints the whole state in the failure message.
        char buf[256];
        std::snprintf(buf, sizeof buf, "pos(%g,%g) rot %g scale(%g,%g) skew(%g,%g) vis %d op %d rgb(%d,%d,%d) pct %g",
                      double(position_.x), double(position_.y), double(rotation_), double(scaleX_), double(scaleY_),
                      double(skewX_), double(skewY_), int(visible_), int(opacity_), int(color_.r), int(color_.g),
                      int(color_.b), double(percentage_));
        return buf;
    }

private:
    // The node starts white, fully opaque and at 0 percent.
    _ccColor3B color_{255, 255, 255};
    GLubyte opacity_ = 255;
    float percentage_ = 0;
};

class PropertyTest : public ::testing::Test {
protected:
    // Drains the pool first, which releases the nodes and actions the test autoreleased. It then
    // purges the shared manager and scheduler so the next test gets fresh ones.
    void TearDown() override {
        pool.drain();
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
    }
    Paint* paint() { return CCNode::node<Paint>(); }
    // Start, then the given updates.
    static void drive(CCActionInterval* a, CCNode* n, std::initializer_list<float> ts) {
        // Bypasses step and elapsed time: each value is passed to update as the finished fraction.
        // startWithTarget reads the node's current state, so every call starts from wherever the
        // node now is.
        a->startWithTarget(n);
        for (float t : ts) a->update(t);
    }
    // As the manager runs it: start, step until done, stop.
    static void runToEnd(CCAction* a, CCNode* n, float dt) {
        a->startWithTarget(n);
        // The cap of 1000 steps keeps an action that never reports done from hanging the test.
        // With dt 0.25, a two-second repeat finishes in 8 steps.
        for (int i = 0; i < 1000; ++i) {
            a->step(dt);
            if (a->isDone()) break;
        }
        // stop is called once, whether the loop ended on isDone or on the cap.
        a->stop();
    }

    NSAutoreleasePool pool;
    Log log;
};

// --- Rotation, position, skew, scale -----------------------------------------------

TEST_F(PropertyTest, RotateToTurnsTheShortWayFromTheFoldedStart) {
    struct Case {
        float from, to, atStart, atEnd;
    };
    // Each case expects the start folded by whole turns, then the shortest turn to the target. 350
    // to 10 goes +20 and ends at 370. -350 to 10 is a difference of 360, which folds to 0, so it
    // stays at -350. 720 folds to 0. 0 to 270 becomes -90, and 0 to -190 becomes +170.
    for (Case c : {Case{350, 10, 350, 370}, Case{-350, 10, -350, -350}, Case{720, 90, 0, 90}, Case{0, 270, 0, -90},
                   Case{0, -190, 0, 170}}) {
        Paint* n = paint();
        n->setRotation(c.from);
        CCRotateTo* r = CCRotateTo::actionWithDuration(1, c.to);
        // At t 0 the node already shows the folded start, so the first check reads the fold
        // itself.
        drive(r, n, {0});
        EXPECT_EQ(n->rotation(), c.atStart) << c.from << " -> " << c.to;
        r->update(1);
        EXPECT_EQ(n->rotation(), c.atEnd) << c.from << " -> " << c.to;
    }
}

TEST_F(PropertyTest, RelativeActionsAddToWhereTheNodeIsAtEachStart) {
    Paint* n = paint();
    n->setRotation(400);
    // 400 + 30 × 0.5 = 415. The start rotation is used as it stands.
    drive(CCRotateBy::actionWithDuration(1, 30), n, {0.5f});
    EXPECT_EQ(n->rotation(), 415);  // not folded

    n->setPosition(ccp(0, 0));
    // Each of the two runs starts where the last ended, 0 → 100 → 200. Two seconds at 0.25 per
    // step is 8 steps.
    runToEnd(CCRepeat::actionWithAction(CCMoveBy::actionWithDuration(1, ccp(100, 0)), 2), n, 0.25f);
    EXPECT_EQ(n->position(), ccp(200, 0));

    n->setScale(1.5f);
    // 1.5 × 2 = 3 on both axes.
    drive(CCScaleBy::actionWithDuration(1, 2), n, {1});
    EXPECT_EQ(n->scaleX(), 3);
    EXPECT_EQ(n->scaleY(), 3);
    // From 3 towards (2, 4) at half: x is 3 + (2 − 3)/2 = 2.5, and y is 3 + (4 − 3)/2 = 3.5.
    drive(CCScaleTo::actionWithDuration(1, 2, 4), n, {0.5f});
    EXPECT_EQ(n->scaleX(), 2.5f);
    EXPECT_EQ(n->scaleY(), 3.5f);

    n->setPosition(ccp(10, 10));
    drive(CCMoveTo::actionWithDuration(1, ccp(20, 30)), n, {0.5f});
    // 10 + (20 − 10)/2 = 15 and 10 + (30 − 10)/2 = 20.
    EXPECT_EQ(n->position(), ccp(15, 20));
}

TEST_F(PropertyTest, SkewFoldsXByHalfATurnAndYByAWholeOne) {
    Paint* n = paint();
    n->setSkewX(200);
    n->setSkewY(200);
    // At t 0, a skewX of 200 shows as 20, folded by 180, while a skewY of 200 stays 200 because it
    // folds only by 360.
    drive(CCSkewTo::actionWithDuration(1, 20, 200), n, {0});
    EXPECT_EQ(n->skewX(), 20);
    EXPECT_EQ(n->skewY(), 200);

    n->setSkewX(190);
    n->setSkewY(10);
    CCSkewBy* by = CCSkewBy::actionWithDuration(1, 30, -20);
    drive(by, n, {1});
    EXPECT_EQ(n->skewX(), 40);  // 190 folds to 10
    // 10 − 20 = −10 on y, which needs no fold.
    EXPECT_EQ(n->skewY(), -10);

    // A copy made after a run keeps the amounts, not the run's end skews.
    Ref<CCSkewBy> c = Ref<CCSkewBy>::adopt(by->copy());
    n->setSkewX(0);
    n->setSkewY(0);
    // From zero, the copy adds exactly the stored 30 and −20.
    drive(c, n, {1});
    EXPECT_EQ(n->skewX(), 30);
    EXPECT_EQ(n->skewY(), -20);
}

TEST_F(PropertyTest, JumpsHopAlongTheLineAndJumpToKeepsItsDestination) {
    Paint* n = paint();
    CCJumpTo* j = CCJumpTo::actionWithDuration(1, ccp(100, 0), 50, 2);
    // A quarter of the way with two jumps is the top of the first hop: x is 100 × 0.25 = 25, and y
    // reaches the full height of 50.
    drive(j, n, {0.25f});
    EXPECT_EQ(n->position(), ccp(25, 50));
    j->update(1);
    EXPECT_EQ(n->position(), ccp(100, 0));

    // Repeated, every later run hops in place on the destination.
    n->setPosition(ccp(0, 0));
    // Each of the four runs takes a quarter of the repeat's time.
    CCRepeat* four = CCRepeat::actionWithAction(CCJumpTo::actionWithDuration(1, ccp(100, 0), 50, 2), 4);
    four->startWithTarget(n);
    four->update(0);
    // 0.375 is 1.5 runs. Halfway through a two-jump run, the node is between hops and sits on the
    // destination.
    four->update(0.375f);  // the second run has begun
    EXPECT_EQ(n->position(), ccp(100, 0));
    // The time moves backwards here. 0.3125 is 1.25 runs, a quarter into the second run, so the
    // node is at full height above the destination.
    four->update(0.3125f);  // a quarter into the second run: the top of a hop
    EXPECT_EQ(n->position(), ccp(100, 50));
    four->update(1);
    EXPECT_EQ(n->position(), ccp(100, 0));

    n->setPosition(ccp(10, 10));
    Ref<CCJumpTo> c = Ref<CCJumpTo>::adopt(j->copy());
    // Starting from (10, 10), the copy still lands on (100, 0), the absolute destination.
    drive(c, n, {1});
    EXPECT_EQ(n->position(), ccp(100, 0));
    EXPECT_EQ(j->reverse(), nullptr);

    n->setPosition(ccp(0, 0));
    // With zero jumps the height of 10 has no effect: halfway along 40 is 20.
    drive(CCJumpBy::actionWithDuration(1, ccp(40, 0), 10, 0), n, {0.5f});  // no jumps: the straight line
    EXPECT_EQ(n->position(), ccp(20, 0));
}

TEST_F(PropertyTest, BezierFollowsTheCurveAndBezierToKeepsItsPoints) {
    Paint* n = paint();
    _ccBezierConfig c{ccp(100, 0), ccp(0, 100), ccp(0, 100)};
    drive(CCBezierBy::actionWithDuration(1, c), n, {0.5f});
    // The end is listed first and both controls are (0, 100). At t 0.5 the weights are 3/8 for
    // each control and 1/8 for the end, so x = 100/8 = 12.5 and y = 3/8·100 + 3/8·100 = 75.
    EXPECT_EQ(n->position(), ccp(12.5f, 75));

    // Absolute points: a second run from elsewhere ends on the same point.
    _ccBezierConfig abs{ccp(50, 50), ccp(0, 80), ccp(50, 80)};
    CCBezierTo* to = CCBezierTo::actionWithDuration(1, abs);
    n->setPosition(ccp(0, 0));
    drive(to, n, {1});
    EXPECT_EQ(n->position(), ccp(50, 50));
    n->setPosition(ccp(-20, 10));
    drive(to, n, {1});
    EXPECT_EQ(n->position(), ccp(50, 50));
    // The copy keeps the absolute points, so from (5, 5) it still ends on (50, 50).
    Ref<CCBezierTo> copy = Ref<CCBezierTo>::adopt(to->copy());
    n->setPosition(ccp(5, 5));
    drive(copy, n, {1});
    EXPECT_EQ(n->position(), ccp(50, 50));
    EXPECT_EQ(to->reverse(), nullptr);
}

// --- Visibility, opacity, colour --------------------------------------------------------

TEST_F(PropertyTest, BlinkShowsTheSecondHalfOfEachSlice) {
    Paint* n = paint();
    // Five blinks in one second make slices of 0.2. The node shows only in the second half of each
    // slice: 0 is hidden, 0.15 is shown, and 0.25 (0.05 into a slice) is hidden.
    CCBlink* b = CCBlink::actionWithDuration(1, 5);
    drive(b, n, {0});
    EXPECT_FALSE(n->visible());
    b->update(0.15f);
    EXPECT_TRUE(n->visible());
    b->update(0.25f);
    EXPECT_FALSE(n->visible());

    // Run as the manager runs it, its last step changes nothing.
    b->startWithTarget(n);
    b->step(0);
    // Elapsed time 0.55 is 0.15 into a slice, so the node is shown.
    b->step(0.55f);
    EXPECT_TRUE(n->visible());
    // The node is hidden by hand just before the last step, so the check below shows that this
    // step leaves visibility untouched.
    n->setVisible(false);
    b->step(0.45f);
    EXPECT_TRUE(b->isDone());
    EXPECT_FALSE(n->visible());
}

TEST_F(PropertyTest, FadesTruncateAndKeepTheLowByte) {
    Paint* n = paint();
    drive(CCFadeTo::actionWithDuration(1, 0), n, {0.5f});
    // 255 + (0 − 255) × 0.5 = 127.5, which is stored as 127.
    EXPECT_EQ(n->opacity(), 127);  // 127.5 truncated

    CCFadeIn* in = CCFadeIn::actionWithDuration(1);
    drive(in, n, {0.5f});
    EXPECT_EQ(n->opacity(), 127);
    // 255 × 1.1 = 280.5, truncated to 280. Keeping the low 8 bits gives 280 − 256 = 24.
    in->update(1.1f);  // an overshooting ease: 280.5 keeps its low 8 bits
    EXPECT_EQ(n->opacity(), 24);
    drive(CCFadeOut::actionWithDuration(1), n, {0.25f});
    // 255 × 0.75 = 191.25, stored as 191.
    EXPECT_EQ(n->opacity(), 191);

    CCActionInterval* rin = in->reverse();
    EXPECT_EQ(rin->className(), "CCFadeOut");
    EXPECT_EQ(rin->duration(), 1);
    EXPECT_EQ(CCFadeOut::actionWithDuration(2)->reverse()->className(), "CCFadeIn");
}

TEST_F(PropertyTest, TintsSetAllChannelsTogether) {
    Paint* n = paint();
    n->setColor(ccc3(255, 0, 100));
    CCTintBy* by = CCTintBy::actionWithDuration(1, -255, 0, 50);
    // Red 255 − 255 = 0, green stays 0, and blue 100 + 50 = 150.
    drive(by, n, {1});
    EXPECT_EQ(n->color(), ccc3(0, 0, 150));
    drive(by->reverse(), n, {1});
    EXPECT_EQ(n->color(), ccc3(255, 0, 100));

    drive(CCTintTo::actionWithDuration(1, 0, 255, 0), n, {0.5f});
    // From (255, 0, 100) to (0, 255, 0) at half: 127.5, 127.5 and 50, each truncated.
    EXPECT_EQ(n->color(), ccc3(127, 127, 50));

    // A channel driven past its range stays at the end of it instead of wrapping.
    n->setColor(ccc3(200, 10, 0));
    drive(CCTintBy::actionWithDuration(1, 100, -20, 0), n, {1});
    // 200 + 100 = 300 is held at 255, and 10 − 20 = −10 is held at 0.
    EXPECT_EQ(n->color(), ccc3(255, 0, 0));
}

TEST_F(PropertyTest, ColourLayerTakesFadesAndTints) {
    CCLayerColor* layer = CCLayerColor::layerWithColor(ccc4(10, 20, 30, 255), 10, 10);
    // 255 + (55 − 255)/2 = 155.
    drive(CCFadeTo::actionWithDuration(1, 55), layer, {0.5f});
    EXPECT_EQ(layer->opacity(), 155);
    drive(CCTintTo::actionWithDuration(1, 110, 20, 30), layer, {0.5f});
    EXPECT_EQ(layer->color(), ccc3(60, 20, 30));
    // The first corner colour carries both the tint (red 10 + 50 = 60) and the opacity of 155.
    EXPECT_EQ(layer->squareColors()[0], ccc4(60, 20, 30, 155));
}

TEST_F(PropertyTest, NodesWithoutTheDrivenPropertyAreLeftAlone) {
    CCNode* plain = CCNode::node();
    // A plain node has neither colour nor percentage. The test fails if any of these actions
    // throws while running on it to the end.
    for (CCActionInterval* a : std::initializer_list<CCActionInterval*>{
             CCFadeIn::actionWithDuration(1), CCFadeOut::actionWithDuration(1), CCFadeTo::actionWithDuration(1, 3),
             CCTintTo::actionWithDuration(1, 1, 2, 3), CCTintBy::actionWithDuration(1, 1, 2, 3),
             CCProgressTo::actionWithDuration(1, 50), CCProgressFromTo::actionWithDuration(1, 0, 50)})
        runToEnd(a, plain, 0.5f);
    EXPECT_EQ(plain->position(), CGPointZero);
}

// --- Progress and tween ---------------------------------------------------------------------

TEST_F(PropertyTest, ProgressActionsDriveThePercentage) {
    Paint* n = paint();
    n->setPercentage(100);
    drive(CCProgressTo::actionWithDuration(1, 100), n, {0.25f});
    // The node starts at 100 and goes to 100: it restarts from 0, so a quarter gives 25.
    EXPECT_EQ(n->percentage(), 25);  // a full timer runs again from empty

    n->setPercentage(40);
    drive(CCProgressTo::actionWithDuration(1, 60), n, {0.5f});
    // 40 + (60 − 40)/2 = 50.
    EXPECT_EQ(n->percentage(), 50);

    auto* ft = CCProgressFromTo::actionWithDuration(2, 100, 0);
    // Duration does not matter to update: 100 − 100 × 0.75 = 25.
    drive(ft, n, {0.75f});
    EXPECT_EQ(n->percentage(), 25);
    // The reverse swaps from and to and keeps the two-second duration.
    auto* rev = dynamic_cast<CCProgressFromTo*>(ft->reverse());
    ASSERT_NE(rev, nullptr);
    EXPECT_EQ(rev->from(), 0);
    EXPECT_EQ(rev->to(), 100);
    EXPECT_EQ(rev->duration(), 2);
}

class Dial : public CCNode, public CCKeyValueProtocol {
public:
    float needle = 0;
    // Any key other than "needle" returns false and leaves the dial unchanged.
    bool setFloatValueForKey(const std::string& key, float value) override {
        if (key != "needle") return false;
        needle = value;
        return true;
    }
};

TEST_F(PropertyTest, TweenSetsAFloatPropertyByName) {
    Paint* n = paint();
    CCActionTween* tw = CCActionTween::actionWithDuration(1, "rotation", 0, 90);
    drive(tw, n, {0.5f});
    EXPECT_EQ(n->rotation(), 45);
    drive(CCActionTween::actionWithDuration(1, "opacity", 255, 0), n, {0.5f});
    // 255 − 127.5 is truncated to 127, as with fades.
    EXPECT_EQ(n->opacity(), 127);
    drive(CCActionTween::actionWithDuration(1, "scaleY", 1, 3), n, {1});
    EXPECT_EQ(n->scaleY(), 3);

    auto* rev = dynamic_cast<CCActionTween*>(tw->reverse());
    ASSERT_NE(rev, nullptr);
    EXPECT_EQ(rev->key(), "rotation");
    EXPECT_EQ(rev->from(), 90);
    EXPECT_EQ(rev->to(), 0);
    Ref<CCActionTween> copy = Ref<CCActionTween>::adopt(tw->copy());
    EXPECT_EQ(copy->key(), "rotation");
    EXPECT_EQ(copy->to(), 90);

    Dial* dial = CCNode::node<Dial>();
    drive(CCActionTween::actionWithDuration(1, "needle", 10, 20), dial, {0.5f});
    // 10 + (20 − 10)/2 = 15, set through the key-value protocol.
    EXPECT_EQ(dial->needle, 15);

    CCActionTween* bad = CCActionTween::actionWithDuration(1, "wobble", 0, 1);
    // Starting with an unknown key does not throw. The exception comes from the first update,
    // inside the try.
    bad->startWithTarget(n);
    try {
        bad->update(0.5f);
        ADD_FAILURE() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), "NSUndefinedKeyException");
    }
}

// Every property a tween can drive, by name, as read back from the node.
std::map<std::string, float> properties(Paint* n) {
    // Every value is stored as a float, including opacity, visibility and red. The x, y, visible
    // and red entries are not tween keys; they are read so a stray change to them shows up.
    return {{"rotation", n->rotation()}, {"scaleX", n->scaleX()},         {"scaleY", n->scaleY()},
            {"skewX", n->skewX()},       {"skewY", n->skewY()},           {"vertexZ", n->vertexZ()},
            {"opacity", n->opacity()},   {"percentage", n->percentage()}, {"x", n->position().x},
            {"y", n->position().y},      {"visible", n->visible()},       {"red", n->color().r}};
}

// Each key moves its own property, by value, and nothing else: a key wired to
// its neighbour's setter leans, scales or fades the wrong way.
TEST_F(PropertyTest, TweenOnEachKeyDrivesThatPropertyAlone) {
    const struct {
        const char* key;
        std::vector<std::string> changes;
    } cases[] = {
        {"rotation", {"rotation"}},     {"scale", {"scaleX", "scaleY"}},
        {"scaleX", {"scaleX"}},         {"scaleY", {"scaleY"}},
        {"skewX", {"skewX"}},           {"skewY", {"skewY"}},
        {"vertexZ", {"vertexZ"}},       {"opacity", {"opacity"}},
        {"percentage", {"percentage"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Paint* n = paint();
        // Distinct from one another and from every value the tween sets.
        n->setRotation(5);
        n->setScaleX(1.5f);
        n->setScaleY(2.5f);
        n->setSkewX(7);
        n->setSkewY(9);
        n->setVertexZ(11);
        n->setOpacity(200);
        n->setPercentage(80);
        n->setPosition(ccp(3, 4));
        n->setColor(ccc3(10, 20, 30));
        const std::map<std::string, float> before = properties(n);

        CCActionTween* tw = CCActionTween::actionWithDuration(1, c.key, 20, 60);
        tw->startWithTarget(n);
        for (float t : {0.25f, 1.f}) {
            tw->update(t);
            std::map<std::string, float> expected = before;
            // From 20 to 60, a quarter is 20 + 40 × 0.25 = 30, and the end is 60.
            for (const std::string& p : c.changes) expected[p] = t == 1 ? 60 : 30;
            EXPECT_EQ(properties(n), expected) << "at " << t;
        }
    }

    // A node without colour or a percentage has no such key, and keeps what it has.
    for (const char* key : {"opacity", "percentage"}) {
        SCOPED_TRACE(key);
        CCNode* plain = CCNode::node();
        plain->setRotation(5);
        CCActionTween* tw = CCActionTween::actionWithDuration(1, key, 20, 60);
        tw->startWithTarget(plain);
        // The throw must leave the node as it was: its rotation of 5 and scale of 1 are checked
        // below.
        EXPECT_THROW(tw->update(0.5f), NSException);
        EXPECT_EQ(plain->rotation(), 5);
        EXPECT_EQ(plain->scaleX(), 1);
    }
}

// --- Copies and reverses ------------------------------------------------------------------------

// A copy does what its original does.
TEST_F(PropertyTest, CopiesBehaveAsTheirOriginals) {
    std::vector<std::function<CCActionInterval*()>> makers = {
        [] { return CCRotateTo::actionWithDuration(1, 200); },
        [] { return CCRotateBy::actionWithDuration(1, 200); },
        [] { return CCMoveTo::actionWithDuration(1, ccp(5, 9)); },
        [] { return CCMoveBy::actionWithDuration(1, ccp(5, 9)); },
        [] { return CCSkewTo::actionWithDuration(1, 10, 20); },
        [] { return CCSkewBy::actionWithDuration(1, 10, 20); },
        [] { return CCJumpBy::actionWithDuration(1, ccp(30, 0), 10, 3); },
        [] { return CCJumpTo::actionWithDuration(1, ccp(30, 0), 10, 3); },
        [] {
            return CCBezierBy::actionWithDuration(1, _ccBezierConfig{ccp(9, 9), ccp(1, 5), ccp(5, 1)});
        },
        [] {
            return CCBezierTo::actionWithDuration(1, _ccBezierConfig{ccp(9, 9), ccp(1, 5), ccp(5, 1)});
        },
        [] { return CCScaleTo::actionWithDuration(1, 2, 3); },
        [] { return CCScaleBy::actionWithDuration(1, 2, 3); },
        [] { return CCBlink::actionWithDuration(1, 3); },
        [] { return CCFadeIn::actionWithDuration(1); },
        [] { return CCFadeOut::actionWithDuration(1); },
        [] { return CCFadeTo::actionWithDuration(1, 20); },
        [] { return CCTintTo::actionWithDuration(1, 1, 2, 3); },
        [] { return CCTintBy::actionWithDuration(1, -1, -2, -3); },
        [] { return CCProgressTo::actionWithDuration(1, 70); },
        [] { return CCProgressFromTo::actionWithDuration(1, 20, 70); },
        [] { return CCActionTween::actionWithDuration(1, "skewY", 3, 7); },
    };
    for (auto& make : makers) {
        CCActionInterval* a = make();
        // The tag is set on the original only. The copy is expected to come back with
        // kCCActionTagInvalid.
        a->setTag(9);
        Ref<CCActionInterval> c = Ref<CCActionInterval>::adopt(a->copy());
        EXPECT_EQ(c->className(), a->className());
        EXPECT_EQ(c->tag(), kCCActionTagInvalid) << a->className();
        EXPECT_EQ(c->duration(), a->duration());
        Paint* x = paint();
        Paint* y = paint();
        for (Paint* p : {x, y}) {
            p->setPosition(ccp(3, 4));
            p->setRotation(10);
        }
        for (float t : {0.f, 0.3f, 1.f}) {
            // Both nodes get the same series of restarts, so relative actions that build on the
            // node's state still stay in step.
            drive(a, x, {t});
            drive(c, y, {t});
            EXPECT_EQ(x->state(), y->state()) << a->className() << " at " << t;
        }
    }
}

// Running an action and then its reverse brings the node back.
TEST_F(PropertyTest, ReversesUndoTheirRelativeActions) {
    std::vector<std::function<CCActionInterval*()>> makers = {
        [] { return CCRotateBy::actionWithDuration(1, 75); },
        [] { return CCMoveBy::actionWithDuration(1, ccp(-5, 9)); },
        [] { return CCSkewBy::actionWithDuration(1, 10, 20); },
        [] { return CCJumpBy::actionWithDuration(1, ccp(30, 8), 10, 3); },
        [] {
            return CCBezierBy::actionWithDuration(1, _ccBezierConfig{ccp(8, 4), ccp(1, 5), ccp(5, 1)});
        },
        [] { return CCScaleBy::actionWithDuration(1, 2, 4); },
        [] { return CCTintBy::actionWithDuration(1, -100, 20, 7); },
        [] { return CCProgressFromTo::actionWithDuration(1, 20, 70); },
        [] { return CCActionTween::actionWithDuration(1, "rotation", 3, 7); },
    };
    for (auto& make : makers) {
        CCActionInterval* a = make();
        CCActionInterval* r = a->reverse();
        ASSERT_NE(r, nullptr) << a->className();
        EXPECT_EQ(r->className(), a->className());
        Paint* n = paint();
        n->setPosition(ccp(3, 4));
        // The rotation of 3 and percentage of 20 match where the tween and progress actions start,
        // since those set absolute values: forward they end at 7 or 70, and the reverse brings
        // them back to 3 or 20. A grey of 150 keeps the tint of −100 from clamping.
        n->setRotation(3);
        n->setColor(ccc3(150, 150, 150));
        n->setPercentage(20);
        std::string before = n->state();
        drive(a, n, {0, 1});
        // The forward run must change something, otherwise the return check below would pass
        // trivially.
        EXPECT_NE(n->state(), before) << a->className();
        drive(r, n, {0, 1});
        EXPECT_EQ(n->state(), before) << a->className();
    }
    // The ones that have none.
    for (CCActionInterval* a : std::initializer_list<CCActionInterval*>{
             CCRotateTo::actionWithDuration(1, 1), CCMoveTo::actionWithDuration(1, ccp(1, 1)),
             CCSkewTo::actionWithDuration(1, 1, 1), CCScaleTo::actionWithDuration(1, 2),
             CCFadeTo::actionWithDuration(1, 1), CCTintTo::actionWithDuration(1, 1, 1, 1),
             CCProgressTo::actionWithDuration(1, 1)})
        EXPECT_EQ(a->reverse(), nullptr) << a->className();
    // Blink has a reverse, unlike the absolute actions above, and it keeps the two-second
    // duration.
    auto* blinkBack = dynamic_cast<CCBlink*>(CCBlink::actionWithDuration(2, 4)->reverse());
    ASSERT_NE(blinkBack, nullptr);
    EXPECT_EQ(blinkBack->duration(), 2);
}

TEST_F(PropertyTest, BezierReverseMirrorsTheControlPoints) {
    // end -e, first control = second - end, second control = first - end.
    _ccBezierConfig c{ccp(100, 0), ccp(20, 50), ccp(80, 50)};
    CCActionInterval* r = CCBezierBy::actionWithDuration(1, c)->reverse();
    Paint* n = paint();
    // The node starts at the origin. At t 0.5, x = −7.5 − 30 − 12.5 = −50, and y = 3/8·50 + 3/8·50
    // = 37.5.
    drive(r, n, {0.5f});
    // Halfway along (-100, 0) with controls (-20, 50) and (-80, 50).
    EXPECT_EQ(n->position(), ccp(3 * 0.5f * 0.25f * -20 + 3 * 0.25f * 0.5f * -80 + 0.125f * -100, 37.5f));
}

// --- Follow and the orbit camera (need the director's window) ---------------------------------

class PropertyFrameTest : public DirectorFixture {
protected:
    // Starts the director on an empty scene and refreshes once, so the scene is running before the
    // tests add nodes.
    void SetUp() override {
        DirectorFixture::SetUp();
        scene = CCScene::node();
        director->runWithScene(scene);
        refresh(1);
    }
    CCScene* scene = nullptr;
};

TEST_F(PropertyFrameTest, FollowKeepsTheFollowedNodeCentredWithinTheWorld) {
    CCNode* layer = CCNode::node();
    CCNode* hero = CCNode::node();
    scene->addChild(layer);
    layer->addChild(hero);
    hero->setPosition(ccp(100, 100));

    CCFollow* free = CCFollow::actionWithTarget(hero);
    free->startWithTarget(layer);
    free->step(0);
    // The layer moves so the hero lands at (160, 240), half the window, which here is 320 by 480.
    EXPECT_EQ(layer->position(), ccp(160 - 100, 240 - 100));

    // A 1000 x 1000 world from the origin: the layer stays within it.
    CCFollow* bounded = CCFollow::actionWithTarget(hero, CGRectMake(0, 0, 1000, 1000));
    // The bounds come from the world and the window: left is −(1000 − 320), bottom is −(1000 −
    // 480), and right and top are 0.
    EXPECT_EQ(bounded->leftBoundary(), -680);
    EXPECT_EQ(bounded->rightBoundary(), 0);
    EXPECT_EQ(bounded->bottomBoundary(), -520);
    EXPECT_EQ(bounded->topBoundary(), 0);
    bounded->startWithTarget(layer);
    hero->setPosition(ccp(50, 900));
    bounded->step(0);
    // Unbounded, the layer would go to (160 − 50, 240 − 900) = (110, −660). Clamping gives x 0 and
    // y −520.
    EXPECT_EQ(layer->position(), ccp(0, -520));

    bounded->setTag(4);
    Ref<CCFollow> copy = Ref<CCFollow>::adopt(bounded->copy());
    // Unlike the interval copies, a follow copy keeps its tag, its bounds and its followed node.
    EXPECT_EQ(copy->tag(), 4);
    EXPECT_TRUE(copy->boundarySet());
    EXPECT_EQ(copy->leftBoundary(), -680);
    EXPECT_EQ(copy->followedNode(), hero);

    // A world smaller than the screen both ways: the bounds meet, and nothing moves.
    CCFollow* covered = CCFollow::actionWithTarget(hero, CGRectMake(0, 0, 100, 100));
    // A world of 100 by 100 is smaller than 320 by 480 both ways, so the layer keeps the (7, 7)
    // set by hand.
    EXPECT_TRUE(covered->boundaryFullyCovered());
    layer->setPosition(ccp(7, 7));
    covered->startWithTarget(layer);
    covered->step(0);
    EXPECT_EQ(layer->position(), ccp(7, 7));

    // Run by the manager, it ends when the followed node leaves the scene.
    layer->runAction(CCFollow::actionWithTarget(hero));
    refresh(2);
    EXPECT_EQ(layer->numberOfRunningActions(), 1u);
    // retain keeps the hero alive through removeChild, and release balances it after the check.
    hero->retain();
    layer->removeChild(hero, true);
    refresh(1);
    EXPECT_EQ(layer->numberOfRunningActions(), 0u);
    hero->release();
}

TEST_F(PropertyFrameTest, OrbitCameraMovesTheEyeOnASphere) {
    CCNode* n = CCNode::node();
    const float z = CCCamera::getZEye();
    CCOrbitCamera* orbit = CCOrbitCamera::actionWithDuration(1, 100, 0, 0, 90, 0, 90);
    orbit->startWithTarget(n);
    // At t 0 the eye is on the z axis. Eye coordinates are scaled by getZEye, so a radius of 100
    // gives 100 × z.
    orbit->update(0);
    float ex, ey, ez;
    n->camera()->eyeX(&ex, &ey, &ez);
    EXPECT_EQ(ex, 0);
    EXPECT_EQ(ey, 0);
    EXPECT_FLOAT_EQ(ez, 100 * z);
    EXPECT_TRUE(n->camera()->dirty());

    orbit->update(1);  // a quarter turn down to the x-y plane, a quarter turn round to y
    n->camera()->eyeX(&ex, &ey, &ez);
    // Dividing by z brings the eye back to the radius's own units.
    EXPECT_NEAR(ex / z, 0, 1e-3);
    EXPECT_NEAR(ey / z, 100, 1e-3);
    EXPECT_NEAR(ez / z, 0, 1e-3);

    float r, zenith, azimuth;
    orbit->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_NEAR(r, 100, 1e-3);
    // Both angles read back as a quarter turn, π/2.
    EXPECT_NEAR(zenith, 1.5707964f, 1e-5);
    EXPECT_NEAR(azimuth, 1.5707964f, 1e-5);

    n->camera()->setEyeX(-3 * z, 4 * z, 0);  // behind the y axis: the azimuth goes past a quarter turn
    orbit->sphericalRadius(&r, &zenith, &azimuth);
    // The eye at (−3, 4, 0) × z has radius √(9 + 16) = 5. Because x is negative, the azimuth is π
    // − asin(0.8), about 2.214, not asin(0.8).
    EXPECT_NEAR(r, 5, 1e-4);
    EXPECT_NEAR(azimuth, 3.1415927f - std::asin(0.8f), 1e-5);

    CCActionInterval* back = orbit->reverse();
    auto* rt = dynamic_cast<CCReverseTime*>(back);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->innerAction(), orbit);  // the action itself, not a copy

    Ref<CCOrbitCamera> copy = Ref<CCOrbitCamera>::adopt(orbit->copy());
    // The copy keeps the radius and the angle deltas given at creation.
    EXPECT_EQ(copy->deltaAngleX(), 90);
    EXPECT_EQ(copy->radius(), 100);
}

}  // namespace
