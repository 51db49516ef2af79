// Eased actions: the curves at sample points, what they pass on, copies and reverses.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

#include "action_probe.h"
#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSAutoreleasePool.h"

namespace {

using Make = std::function<CCActionEase*(CCActionInterval*)>;

// Returns a factory, not an ease, so each case can build a new ease around its own new inner
// action. E's own templated actionWithAction makes an object of exactly that class.
template <class E>
Make ease() {
    return [](CCActionInterval* a) -> CCActionEase* { return E::template actionWithAction<E>(a); };
}
// The rate, or the elastic period.
template <class E>
Make ease(float arg) {
    // The argument is captured by value, so the factory keeps working after this call returns.
    return [arg](CCActionInterval* a) -> CCActionEase* { return E::template actionWithAction<E>(a, arg); };
}

class EaseTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the pool exists before the node is made
    // and is destroyed after the other members.
    NSAutoreleasePool pool;
    Log log;
    CCNode* node = CCNode::node();

    // What the inner action is sent when an ease made by `make` is updated with t.
    float curve(const Make& make, float t) {
        Probe* p = Probe::make("inner", 1, nullptr);
        CCActionEase* e = make(p);
        e->startWithTarget(node);
        e->update(t);
        return p->times.back();
    }
};

// A tolerance of 0 compares the floats exactly. The table's values can be checked against each
// other: in 2 at 0.5 gives 0.5² = 0.25; out 2 at 0.25 gives √0.25 = 0.5; in-out 3 at 0.75 gives 1
// − 0.5·0.5³ = 0.9375. The in and out forms mirror each other: back out at 0.5 is 1 minus back
// in's value there, and elastic out and elastic in miss by the same 0.015625. Bounce in-out at
// 0.25 is half of bounce in at 0.5, and at 0.75 it is 0.5 plus half of bounce out at 0.5.
TEST_F(EaseTest, CurvesAtSamplePoints) {
    struct Case {
        const char* name;
        Make make;
        float t;
        float want;
        float tolerance;  // 0: exactly
    };
    const Case cases[] = {
        {"linear", ease<CCActionEase>(), 0.3f, 0.3f, 0},
        {"in 2", ease<CCEaseIn>(2), 0.5f, 0.25f, 0},
        {"in 0 sends 1 everywhere", ease<CCEaseIn>(0), 0.2f, 1, 0},
        {"out 2", ease<CCEaseOut>(2), 0.25f, 0.5f, 0},
        {"in-out 3, second half", ease<CCEaseInOut>(3), 0.75f, 0.9375f, 0},
        {"in-out 2, second half", ease<CCEaseInOut>(2), 0.75f, 0.875f, 0},
        {"in-out 2, first half", ease<CCEaseInOut>(2), 0.25f, 0.125f, 0},
        {"in-out 2.5, second half", ease<CCEaseInOut>(2.5f), 0.75f, 1 - 0.5f * powf(0.5f, 2.5f), 1e-6f},
        {"exponential in at 0", ease<CCEaseExponentialIn>(), 0, 0, 0},
        {"exponential in at 1 ends short", ease<CCEaseExponentialIn>(), 1, 0.999f, 0},
        {"exponential out at 1", ease<CCEaseExponentialOut>(), 1, 1, 0},
        {"exponential out at 0.1", ease<CCEaseExponentialOut>(), 0.1f, 0.5f, 0},
        {"exponential in-out at 0", ease<CCEaseExponentialInOut>(), 0, 1.0f / 2048, 0},
        {"exponential in-out at 1", ease<CCEaseExponentialInOut>(), 1, 1 - 1.0f / 2048, 0},
        {"sine in at 0.5", ease<CCEaseSineIn>(), 0.5f, 1 - std::sqrt(0.5f), 1e-6f},
        {"sine out at 0.5", ease<CCEaseSineOut>(), 0.5f, std::sqrt(0.5f), 1e-6f},
        {"sine in-out at 0.5", ease<CCEaseSineInOut>(), 0.5f, 0.5f, 1e-6f},
        {"elastic out overshoots", ease<CCEaseElasticOut>(), 0.5f, 1.015625f, 1e-5f},
        {"elastic out at 1", ease<CCEaseElasticOut>(), 1, 1, 0},
        {"elastic in at 0.5", ease<CCEaseElasticIn>(), 0.5f, -0.015625f, 1e-5f},
        {"elastic in at 0", ease<CCEaseElasticIn>(), 0, 0, 0},
        {"elastic in-out at 0.25", ease<CCEaseElasticInOut>(), 0.25f,
         -0.5f * powf(2, -5) * sinf((-0.5f - 0.075f) * 3.1415927f * 2 / 0.3f), 1e-6f},
        {"elastic in-out at 1", ease<CCEaseElasticInOut>(0), 1, 1, 0},
        {"bounce out at 0.5", ease<CCEaseBounceOut>(), 0.5f, 0.765625f, 1e-6f},
        {"bounce out, first segment", ease<CCEaseBounceOut>(), 0.2f, 7.5625f * 0.2f * 0.2f, 0},
        {"bounce out, third segment", ease<CCEaseBounceOut>(), 0.85f, 7.5625f * 0.0318182f * 0.0318182f + 0.9375f,
         1e-5f},
        {"bounce out at 1", ease<CCEaseBounceOut>(), 1, 1, 1e-6f},
        {"bounce in at 0", ease<CCEaseBounceIn>(), 0, 0, 1e-6f},
        {"bounce in at 0.5", ease<CCEaseBounceIn>(), 0.5f, 1 - 0.765625f, 1e-6f},
        {"bounce in-out at 0.25", ease<CCEaseBounceInOut>(), 0.25f, (1 - 0.765625f) * 0.5f, 1e-6f},
        {"bounce in-out at 0.75", ease<CCEaseBounceInOut>(), 0.75f, 0.765625f * 0.5f + 0.5f, 1e-6f},
        {"back in backs off", ease<CCEaseBackIn>(), 0.5f, -0.0876975f, 1e-6f},
        {"back out overshoots", ease<CCEaseBackOut>(), 0.5f, 1.0876975f, 1e-6f},
        {"back in-out at 0.25", ease<CCEaseBackInOut>(), 0.25f, -0.0996818f, 1e-6f},
        {"back in-out at 0.75", ease<CCEaseBackInOut>(), 0.75f, 1.0996818f, 1e-6f},
        {"back in-out at 1", ease<CCEaseBackInOut>(), 1, 1, 0},
    };
    // Each case gets a new probe and ease through curve, so nothing carries from one case to the
    // next. The case name labels any failure.
    for (const Case& c : cases) {
        float got = curve(c.make, c.t);
        if (c.tolerance == 0) EXPECT_EQ(got, c.want) << c.name;
        else EXPECT_NEAR(got, c.want, c.tolerance) << c.name;
    }
}

// A period of 0 is still 0 after update(0) and is replaced only by an update strictly between the
// ends. The table's in-out formula divides by the period, which is why the value sent after the
// replacement must be finite.
TEST_F(EaseTest, ElasticInOutReplacesAPeriodOfZeroAtItsFirstUpdateBetweenTheEnds) {
    Probe* p = Probe::make("inner", 1, nullptr);
    CCEaseElasticInOut* e = CCEaseElasticInOut::actionWithAction(p, 0);
    e->startWithTarget(node);
    e->update(0);
    EXPECT_EQ(e->period(), 0);
    e->update(0.5f);
    EXPECT_EQ(e->period(), 0.45000002f);
    EXPECT_TRUE(std::isfinite(p->times.back()));
    // Without an argument the period defaults to 0.3. The probe is reused only as an inner action
    // here.
    EXPECT_EQ(CCEaseElastic::actionWithAction(p)->period(), 0.3f);
}

// The previous value starts at −1, so the first sample at t = 0 only has to be above it; after
// that each sample must be strictly higher than the one before. Both ends must be exact.
TEST_F(EaseTest, InOutWithAFractionalRateStaysOnTheCurve) {
    // Both halves meet at 0.5 and rise to 1, without the undefined power of a negative base.
    float prev = -1;
    for (float t : {0.f, 0.25f, 0.5f, 0.6f, 0.75f, 0.9f, 1.f}) {
        float v = curve(ease<CCEaseInOut>(1.5f), t);
        EXPECT_TRUE(std::isfinite(v)) << t;
        EXPECT_GT(v, prev) << t;
        prev = v;
    }
    EXPECT_EQ(curve(ease<CCEaseInOut>(1.5f), 1), 1);
    EXPECT_EQ(curve(ease<CCEaseInOut>(1.5f), 0.5f), 0.5f);
}

// The ease must take its duration of 2 from the move it wraps.
TEST_F(EaseTest, EaseRunsItsActionOverTheSameDurationWithTheReshapedTime) {
    CCMoveBy* move = CCMoveBy::actionWithDuration(2, ccp(100, 0));
    CCEaseExponentialIn* e = CCEaseExponentialIn::actionWithAction(move);
    EXPECT_EQ(e->duration(), 2);
    node->setPosition(ccp(0, 0));
    e->startWithTarget(node);
    int steps = 0;
    // The 100-step cap makes an ease that never finishes fail the test instead of hanging it. The
    // test expects exactly 5 steps of 0.5.
    while (!e->isDone() && steps < 100) {
        e->step(0.5f);
        ++steps;
    }
    e->stop();
    EXPECT_EQ(steps, 5);
    // Exponential in ends at 0.999, so the move of 100 stops at 99.9.
    EXPECT_EQ(node->position().x, 100 * 0.999f);  // ends 0.1 % short
    EXPECT_EQ(move->target(), nullptr);           // stopped with the ease

    // An inner duration of 0 gives the ease FLT_EPSILON, so the ease's duration is never zero.
    EXPECT_EQ(CCActionEase::actionWithAction(CCMoveBy::actionWithDuration(0, ccp(1, 1)))->duration(), FLT_EPSILON);
}

// Back in at 0.5 gives −0.0876975, so the move of 100 takes the node to −8.76975. The eased value
// below 0 reaches the move without being clamped to 0.
TEST_F(EaseTest, OvershootReachesTheInnerAction) {
    CCEaseBackIn* e = CCEaseBackIn::actionWithAction(CCMoveBy::actionWithDuration(1, ccp(100, 0)));
    node->setPosition(ccp(0, 0));
    e->startWithTarget(node);
    e->update(0.5f);
    EXPECT_NEAR(node->position().x, -8.76975f, 1e-4);  // first backwards
}

// Each ease names the class its reverse must have. Ins and outs swap, and in-outs and the plain
// ease keep their class.
TEST_F(EaseTest, ReversesSwapInAndOutAroundTheInnerReverse) {
    struct Case {
        Make make;
        const char* reverseClass;
    };
    const Case cases[] = {
        {ease<CCActionEase>(), "CCActionEase"},
        {ease<CCEaseIn>(2), "CCEaseIn"},
        {ease<CCEaseOut>(2), "CCEaseOut"},
        {ease<CCEaseInOut>(3), "CCEaseInOut"},
        {ease<CCEaseExponentialIn>(), "CCEaseExponentialOut"},
        {ease<CCEaseExponentialOut>(), "CCEaseExponentialIn"},
        {ease<CCEaseExponentialInOut>(), "CCEaseExponentialInOut"},
        {ease<CCEaseSineIn>(), "CCEaseSineOut"},
        {ease<CCEaseSineOut>(), "CCEaseSineIn"},
        {ease<CCEaseSineInOut>(), "CCEaseSineInOut"},
        {ease<CCEaseElasticIn>(0.4f), "CCEaseElasticOut"},
        {ease<CCEaseElasticOut>(0.4f), "CCEaseElasticIn"},
        {ease<CCEaseElasticInOut>(0.4f), "CCEaseElasticInOut"},
        {ease<CCEaseBounceIn>(), "CCEaseBounceOut"},
        {ease<CCEaseBounceOut>(), "CCEaseBounceIn"},
        {ease<CCEaseBounceInOut>(), "CCEaseBounceInOut"},
        {ease<CCEaseBackIn>(), "CCEaseBackOut"},
        {ease<CCEaseBackOut>(), "CCEaseBackIn"},
        {ease<CCEaseBackInOut>(), "CCEaseBackInOut"},
    };
    for (const Case& c : cases) {
        CCActionEase* e = c.make(CCMoveBy::actionWithDuration(1, ccp(10, 20)));
        auto* r = dynamic_cast<CCActionEase*>(e->reverse());
        ASSERT_NE(r, nullptr) << e->className();
        EXPECT_EQ(r->className(), c.reverseClass) << e->className();
        EXPECT_EQ(r->duration(), 1);
        node->setPosition(ccp(0, 0));
        r->startWithTarget(node);
        r->update(1);
        // The reversed move of (10, 20) takes x from 0 toward −10. The 0.05 tolerance allows for a
        // curve that ends short, such as 0.999 · −10 = −9.99.
        EXPECT_NEAR(node->position().x, -10, 0.05f) << e->className();  // the inner action reversed
        if (auto* er = dynamic_cast<CCEaseElastic*>(r)) {
            EXPECT_EQ(er->period(), 0.4f) << e->className();
        }
    }
    // rateOf assumes the reverse is a rate action; if the cast gave null, it would be
    // dereferenced. The reverses must give a rate of 1/4 = 0.25 for in 4 and 1/2 = 0.5 for out 2,
    // while in-out keeps its 3. The base elastic class has no reverse.
    auto rateOf = [](CCActionInterval* a) { return dynamic_cast<CCEaseRateAction*>(a)->rate(); };
    CCMoveBy* m = CCMoveBy::actionWithDuration(1, ccp(1, 1));
    EXPECT_EQ(rateOf(CCEaseIn::actionWithAction(m, 4)->reverse()), 0.25f);
    EXPECT_EQ(rateOf(CCEaseOut::actionWithAction(m, 2)->reverse()), 0.5f);
    EXPECT_EQ(rateOf(CCEaseInOut::actionWithAction(m, 3)->reverse()), 3);
    EXPECT_EQ(CCEaseElastic::actionWithAction(m)->reverse(), nullptr);
}

// A copy keeps the class and its rate or period, and it gets its own copy of the inner action. The
// tag is not copied: it comes back as kCCActionTagInvalid.
TEST_F(EaseTest, CopiesCopyTheInnerActionAndTheirParameters) {
    CCMoveBy* m = CCMoveBy::actionWithDuration(1, ccp(1, 1));
    CCEaseInOut* io = CCEaseInOut::actionWithAction(m, 3);
    io->setTag(3);
    Ref<CCEaseRateAction> c = Ref<CCEaseRateAction>::adopt(io->copy());
    EXPECT_EQ(c->className(), "CCEaseInOut");
    EXPECT_EQ(c->rate(), 3);
    EXPECT_EQ(c->tag(), kCCActionTagInvalid);
    EXPECT_NE(c->innerAction(), m);
    EXPECT_EQ(c->innerAction()->className(), "CCMoveBy");

    Ref<CCEaseElastic> ec = Ref<CCEaseElastic>::adopt(CCEaseElasticOut::actionWithAction(m, 0.7f)->copy());
    EXPECT_EQ(ec->className(), "CCEaseElasticOut");
    EXPECT_EQ(ec->period(), 0.7f);

    Ref<CCActionEase> bc = Ref<CCActionEase>::adopt(CCEaseBounceInOut::actionWithAction(m)->copy());
    EXPECT_EQ(bc->className(), "CCEaseBounceInOut");
    EXPECT_NE(bc->innerAction(), m);
}

}  // namespace
