// What the transition recipes do to the two scenes while they run: where the
// moves start, the jump of the jump-zoom, the way the flips turn.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/CCCamera.h"
#include "engine/support/CGPointExtension.h"
#include "transition_fixture.h"

namespace {

using transtest::TracedScene;
using transtest::TransitionFixture;

// The fixture's window is 320 x 480 points in portrait.
constexpr float kW = 320, kH = 480;

// inAt is where the incoming scene sits after the first frame. outMovesBy is non-zero only for
// recipes that slide the outgoing scene along with it.
struct Start {
    const char* name;
    std::function<CCTransitionScene*(CCScene*)> make;
    CGPoint inAt;
    CGPoint outMovesBy;  // over the whole transition; zero when it stays
};

// Failure messages name the case.
void PrintTo(const Start& c, std::ostream* os) { *os << c.name; }

// Each case builds a one-second transition of type T, about 60 frames.
template <class T>
std::function<CCTransitionScene*(CCScene*)> oneSecond() {
    return [](CCScene* s) -> CCTransitionScene* { return T::transitionWithDuration(1.0f, s); };
}

class TransitionStarts : public TransitionFixture, public ::testing::WithParamInterface<Start> {};

TEST_P(TransitionStarts, IncomingSceneStartsOffScreenAndBothMoveTogether) {
    const Start& c = GetParam();
    TracedScene* out = traced("out");
    TracedScene* in = traced("in");
    start(out);
    director->replaceScene(c.make(in));
    // After one frame the incoming scene stands at its start point.
    refresh(1);
    EXPECT_FLOAT_EQ(in->position().x, c.inAt.x);
    EXPECT_FLOAT_EQ(in->position().y, c.inAt.y);

    // Half-way the incoming scene has come most of the way (an ease out), and
    // a sliding outgoing scene has moved by exactly as much.
    refresh(30);
    CGPoint inMoved = ccpSub(in->position(), c.inAt);
    // share is the fraction of the start distance covered. For MoveInL, starting at (-320, 0), a
    // scene at x = -80 gives 240 / 320 = 0.75. A linear move would give about 0.5 at half-time.
    float share = std::hypot(inMoved.x, inMoved.y) / std::hypot(c.inAt.x, c.inAt.y);
    EXPECT_GT(share, 0.6f);
    EXPECT_LT(share, 0.9f);
    // When the outgoing scene slides, it must have moved by the same offset as the incoming one.
    if (c.outMovesBy.x != 0 || c.outMovesBy.y != 0) {
        EXPECT_NEAR(out->position().x, inMoved.x, 1e-3);
        EXPECT_NEAR(out->position().y, inMoved.y, 1e-3);
    } else {
        EXPECT_EQ(out->position().x, 0);
        EXPECT_EQ(out->position().y, 0);
    }
}

// The slides start half a point short of a full window. SlideInL starts at -319.5, and its
// outgoing scene ends moved by +319.5.
INSTANTIATE_TEST_SUITE_P(
    Moves, TransitionStarts,
    ::testing::Values(Start{"MoveInL", oneSecond<CCTransitionMoveInL>(), {-kW, 0}, {0, 0}},
                      Start{"MoveInR", oneSecond<CCTransitionMoveInR>(), {kW, 0}, {0, 0}},
                      Start{"MoveInT", oneSecond<CCTransitionMoveInT>(), {0, kH}, {0, 0}},
                      Start{"MoveInB", oneSecond<CCTransitionMoveInB>(), {0, -kH}, {0, 0}},
                      Start{"SlideInL", oneSecond<CCTransitionSlideInL>(), {-(kW - 0.5f), 0}, {kW - 0.5f, 0}},
                      Start{"SlideInR", oneSecond<CCTransitionSlideInR>(), {kW - 0.5f, 0}, {-(kW - 0.5f), 0}},
                      Start{"SlideInT", oneSecond<CCTransitionSlideInT>(), {0, kH - 0.5f}, {0, -(kH - 0.5f)}},
                      Start{"SlideInB", oneSecond<CCTransitionSlideInB>(), {0, -(kH - 0.5f)}, {0, kH - 0.5f}}),
    [](const ::testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

TEST_F(TransitionFixture, JumpZoomJumpsEachSceneInItsOwnQuarter) {
    TracedScene* out = traced("out");
    TracedScene* in = traced("in");
    start(out);
    begin(CCTransitionJumpZoom::transitionWithDuration(1.0f, in));
    // The incoming scene waits one window-width to the right, at half size.
    EXPECT_EQ(in->position().x, kW);
    EXPECT_EQ(in->scale(), 0.5f);

    float outHighest = 0, inHighest = 0;
    // Second quarter: the outgoing scene jumps off to the left.
    for (int f = 1; f <= 30; ++f) {
        refresh(1);
        outHighest = std::fmax(outHighest, out->position().y);
        // Frame 30 is not checked, because the incoming scene may start moving on the quarter's
        // boundary.
        if (f < 30) {
            EXPECT_EQ(in->position().x, kW) << "frame " << f;
        }
    }
    // The jump rises above kW / 8, which is 40 points.
    EXPECT_GT(outHighest, kW / 8);
    EXPECT_NEAR(out->position().x, -kW, 1);
    // Third quarter: the incoming scene jumps in, still at half size.
    for (int f = 31; f <= 45; ++f) {
        refresh(1);
        inHighest = std::fmax(inHighest, in->position().y);
        // The incoming scene keeps half size while it jumps. The zoom back to full size comes
        // later.
        EXPECT_NEAR(in->scale(), 0.5f, 1e-3) << "frame " << f;
    }
    EXPECT_GT(inHighest, kW / 8);
    EXPECT_NEAR(in->position().x, 0, 1);
    EXPECT_NEAR(out->position().x, -kW, 1);
}

// eyeX and eyeY form a unit vector, compared after the measured eye offset is normalised.
struct Flip {
    const char* name;
    std::function<CCTransitionScene*(CCScene*, CCTransitionOrientation)> make;
    CCTransitionOrientation orientation;
    // Direction in which the outgoing scene's eye leaves the z axis.
    float eyeX, eyeY;
};

// Failure messages name the case.
void PrintTo(const Flip& c, std::ostream* os) { *os << c.name; }

// Each case builds a one-second flip with the orientation passed by the test.
template <class T>
std::function<CCTransitionScene*(CCScene*, CCTransitionOrientation)> flip() {
    return [](CCScene* s, CCTransitionOrientation o) -> CCTransitionScene* {
        return T::transitionWithDuration(1.0f, s, o);
    };
}

class TransitionFlips : public TransitionFixture, public ::testing::WithParamInterface<Flip> {};

TEST_P(TransitionFlips, TurnsTheWayTheOrientationSays) {
    const Flip& c = GetParam();
    TracedScene* out = traced("out");
    TracedScene* in = traced("in");
    start(out);
    begin(c.make(in, c.orientation));
    // The incoming scene stays hidden during the outgoing half.
    EXPECT_FALSE(in->visible());
    refresh(15);  // half of the outgoing half
    float x = 0, y = 0, z = 0;
    out->camera()->eyeX(&x, &y, &z);
    // The orbit's radius is the camera's own tiny eye distance.
    float len = std::hypot(x, y);
    // A zero length would mean the eye has not moved, and the division below would be meaningless.
    ASSERT_GT(len, 0.0f);
    EXPECT_NEAR(x / len, c.eyeX, 0.01);
    EXPECT_NEAR(y / len, c.eyeY, 0.01);
    // The eye stays in front of the scene while it orbits.
    EXPECT_GT(z, 0);
    EXPECT_FALSE(in->visible());
    // The incoming scene shows from the middle.
    refresh(16);
    EXPECT_TRUE(in->visible());
    EXPECT_FALSE(out->visible());
}

// kDiag is about 0.7071, each component of a unit vector at 45 degrees.
const float kDiag = std::sqrt(0.5f);

// The Other cases pass a raw value that is not a named orientation. They expect the turn of
// LeftNearer for X and of DownNearer for Y.
INSTANTIATE_TEST_SUITE_P(
    Orientations, TransitionFlips,
    ::testing::Values(Flip{"FlipXLeft", flip<CCTransitionFlipX>(), kCCTransitionLeftNearer, -1, 0},
                      Flip{"FlipXRight", flip<CCTransitionFlipX>(), kCCTransitionRightNearer, 1, 0},
                      Flip{"FlipXOther", flip<CCTransitionFlipX>(), 7, -1, 0},
                      Flip{"FlipYUp", flip<CCTransitionFlipY>(), kCCTransitionUpNearer, 0, 1},
                      Flip{"FlipYDown", flip<CCTransitionFlipY>(), kCCTransitionDownNearer, 0, -1},
                      Flip{"FlipYOther", flip<CCTransitionFlipY>(), 7, 0, -1},
                      Flip{"FlipAngularLeft", flip<CCTransitionFlipAngular>(), kCCTransitionLeftNearer, -kDiag, -kDiag},
                      Flip{"ZoomFlipXRight", flip<CCTransitionZoomFlipX>(), kCCTransitionRightNearer, 1, 0},
                      Flip{"ZoomFlipYUp", flip<CCTransitionZoomFlipY>(), kCCTransitionUpNearer, 0, 1},
                      Flip{"ZoomFlipAngularRight", flip<CCTransitionZoomFlipAngular>(), kCCTransitionRightNearer, kDiag,
                           kDiag}),
    [](const ::testing::TestParamInfo<Flip>& info) { return std::string(info.param.name); });

TEST_F(TransitionFixture, ZoomFlipsScaleTheScenesAsTheyTurn) {
    TracedScene* out = traced("out");
    TracedScene* in = traced("in");
    start(out);
    begin(CCTransitionZoomFlipX::transitionWithDuration(1.0f, in));
    // The incoming scene starts at half size.
    EXPECT_EQ(in->scale(), 0.5f);
    refresh(15);
    // A quarter of the way in, the outgoing scene is about half-way from 1 down to 0.5.
    EXPECT_NEAR(out->scale(), 0.75f, 0.02);
    refresh(30);
    // At three quarters, the incoming scene is about half-way from 0.5 back up to 1.
    EXPECT_NEAR(in->scale(), 0.75f, 0.02);
}

TEST_F(TransitionFixture, RotoZoomSpinsTheOutgoingSceneAwayThenTheIncomingOneIn) {
    TracedScene* out = traced("out");
    TracedScene* in = traced("in");
    start(out);
    begin(CCTransitionRotoZoom::transitionWithDuration(1.0f, in));
    EXPECT_FLOAT_EQ(in->scale(), 0.001f);
    refresh(30);
    // At half-time the outgoing scene has shrunk to the minimum and turned two full turns, 720
    // degrees.
    EXPECT_NEAR(out->scale(), 0.001f, 1e-4);
    EXPECT_NEAR(out->rotation(), 720, 0.1);
    EXPECT_NEAR(in->scale(), 0.001f, 1e-4);
    refresh(15);
    // A quarter later the incoming scene has grown past 0.3, with a negative rotation it unwinds
    // toward 0.
    EXPECT_GT(in->scale(), 0.3f);
    EXPECT_LT(in->rotation(), 0);
}

TEST_F(TransitionFixture, ShrinkGrowTurnsAboutThirdsOfTheWindow) {
    TracedScene* out = traced("out");
    TracedScene* in = traced("in");
    start(out);
    director->replaceScene(CCTransitionShrinkGrow::transitionWithDuration(1.0f, in));
    refresh(1);
    // The outgoing scene shrinks about the left third of the window, and the incoming scene grows
    // about the right third.
    EXPECT_NEAR(out->anchorPoint().x, 1 / 3.0f, 1e-6);
    EXPECT_NEAR(in->anchorPoint().x, 2 / 3.0f, 1e-6);
    refresh(30);
    EXPECT_LT(out->scale(), 0.35f);
    EXPECT_GT(in->scale(), 0.65f);
}

}  // namespace
