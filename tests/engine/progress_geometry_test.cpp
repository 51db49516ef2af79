// The progress timer's geometry: when it is built, the radial fan and its
// border point, the bars, flips and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/actions/CCActionProgressTimer.h"
#include "engine/render/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/support/CGPointExtension.h"
#include "gl_fixture.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "sprite_fixture.h"

namespace {

using lqtest::GLTest;

// A 30 x 20 image: power-of-two storage 32 x 32, maxS 30/32, maxT 20/32.
constexpr float kW = 30, kH = 20, kMaxS = 30 / 32.0f, kMaxT = 20 / 32.0f;

class ProgressGeometry : public GLTest {
protected:
    // The 30 × 20 white texture makes kMaxS and kMaxT apply to every timer built here. Setting the
    // type after creation means each timer starts with no geometry.
    CCProgressTimer* timer(CCProgressTimerType type = kCCProgressRadialCounterClockwise, bool premultiplied = false) {
        CCTexture2D* tex = lqtest::solidTexture(30, 20, lqtest::kWhite, premultiplied);
        CCProgressTimer* t = CCProgressTimer::progressWithTexture(tex);
        t->setType(type);
        return t;
    }
    // tex and pos lift a vertex's texture coordinate or position into a CGPoint for near().
    static CGPoint tex(const _ccV2F_C4B_T2F& v) { return ccp(v.texCoords.u, v.texCoords.v); }
    static CGPoint pos(const _ccV2F_C4B_T2F& v) { return ccp(v.vertices.x, v.vertices.y); }

    NSAutoreleasePool pool;
};

::testing::AssertionResult near(CGPoint got, CGPoint want, float tol = 1e-4f) {
    // Passes only when both components lie within tol. On failure, the message prints both points.
    if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ") want (" << want.x << ", " << want.y
                                         << ")";
}

TEST_F(ProgressGeometry, NewTimerDrawsNothingUntilThePercentageChanges) {
    CCProgressTimer* t = timer();
    EXPECT_EQ(t->type(), kCCProgressRadialCounterClockwise);
    EXPECT_EQ(t->percentage(), 0);
    EXPECT_TRUE(near(t->anchorPoint(), ccp(0.5f, 0.5f)));
    EXPECT_EQ(t->contentSize().width, kW);
    EXPECT_EQ(t->contentSize().height, kH);
    ASSERT_NE(t->sprite(), nullptr);
    EXPECT_EQ(t->sprite()->parent(), nullptr);  // held, not a child

    // Setting the percentage a new timer already has builds nothing. Only a real change makes the
    // vertex data.
    t->setPercentage(0);
    EXPECT_EQ(t->vertexData(), nullptr);
    EXPECT_EQ(t->vertexDataCount(), 0);
    t->setPercentage(10);
    EXPECT_NE(t->vertexData(), nullptr);

    // A change of type drops it until the next change of percentage.
    t->setType(kCCProgressBarLeftToRight);
    EXPECT_EQ(t->vertexData(), nullptr);
    // 10 is already the stored percentage, so no geometry is built. Moving to 11 builds the bar's
    // four vertices.
    t->setPercentage(10);
    EXPECT_EQ(t->vertexData(), nullptr);
    t->setPercentage(11);
    EXPECT_EQ(t->vertexDataCount(), 4);
    // So does another sprite; the content size stays.
    t->setSprite(CCSprite::spriteWithTexture(lqtest::solidTexture(8, 8, lqtest::kRed)));
    EXPECT_EQ(t->vertexData(), nullptr);
    EXPECT_EQ(t->contentSize().width, kW);
}

TEST_F(ProgressGeometry, PercentagesAreClampedToZeroToHundred) {
    CCProgressTimer* t = timer();
    const std::pair<float, float> cases[] = {{150, 100}, {-5, 0}, {42.5f, 42.5f}, {100, 100}};
    // Values above 100 are stored as 100, and values below 0 as 0.
    for (auto [given, stored] : cases) {
        t->setPercentage(given);
        EXPECT_EQ(t->percentage(), stored) << given;
    }
}

TEST_F(ProgressGeometry, TexCoordsBecomePixelPositionsWithTheImageTopAtTheTop) {
    CCProgressTimer* t = timer();
    const struct {
        CGPoint texCoord, position;
    } cases[] = {
        {{0, 0}, {0, kH}},
        {{kMaxS, 0}, {kW, kH}},
        {{0, kMaxT}, {0, 0}},
        {{kMaxS / 2, kMaxT / 4}, {kW / 2, kH * 3 / 4}},
    };
    for (const auto& c : cases) {
        // u scales by kW / kMaxS, and v is flipped: y = kH × (1 − v / kMaxT). For example,
        // (kMaxS/2, kMaxT/4) maps to (15, 15).
        _ccVertex2F v = t->vertexFromTexCoord(c.texCoord);
        EXPECT_TRUE(near(ccp(v.x, v.y), c.position));
    }
    t->setSprite(nullptr);
    // With no sprite, any texture coordinate maps to (0, 0).
    _ccVertex2F none = t->vertexFromTexCoord(ccp(kMaxS, kMaxT));
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

TEST_F(ProgressGeometry, BoundaryCornersRunEachWayRoundFromTheTop) {
    CCProgressTimer* t = timer(kCCProgressRadialCounterClockwise);
    // Texture v grows downward. Counter-clockwise therefore starts at the top-left (0, 0) and goes
    // down the left side, while clockwise starts at the top-right (1, 0).
    const CGPoint ccw[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int8_t k = 0; k < 4; ++k) EXPECT_TRUE(near(t->boundaryTexCoord(k), ccw[k])) << +k;
    t->setType(kCCProgressRadialClockwise);
    const CGPoint cw[] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int8_t k = 0; k < 4; ++k) EXPECT_TRUE(near(t->boundaryTexCoord(k), cw[k])) << +k;
    // Indices outside 0..3, or any index on a bar timer, give the zero point.
    EXPECT_TRUE(near(t->boundaryTexCoord(4), CGPointZero));
    EXPECT_TRUE(near(t->boundaryTexCoord(-1), CGPointZero));
    t->setType(kCCProgressBarLeftToRight);
    EXPECT_TRUE(near(t->boundaryTexCoord(1), CGPointZero));
}

// The fan is listed in units of (maxS, maxT). Its first vertex is the centre at the anchor, its
// second is 12 o'clock at (anchor.x, 0), its middle vertices are the corners passed, and its last
// is the border point.
struct RadialCase {
    const char* name;
    CCProgressTimerType type;
    float percent;
    CGPoint anchor;
    // Texture coordinates in units of (maxS, maxT): the whole fan.
    std::vector<CGPoint> fan;
};

// Failure messages name the case.
void PrintTo(const RadialCase& c, std::ostream* os) { *os << c.name; }

class ProgressRadial : public ProgressGeometry, public ::testing::WithParamInterface<RadialCase> {};

TEST_P(ProgressRadial, FanRunsFromTheCentreOverTwelveOClockAndThePassedCorners) {
    const RadialCase& c = GetParam();
    CCProgressTimer* t = timer(c.type);
    t->setAnchorPoint(c.anchor);
    // A percentage of 0 would be no change on a new timer and would build nothing. The timer
    // therefore goes through 50 first, so the final set is a change.
    t->setPercentage(c.percent == 0 ? 50 : c.percent);
    t->setPercentage(c.percent);
    ASSERT_EQ(t->vertexDataCount(), static_cast<int>(c.fan.size()));
    for (size_t i = 0; i < c.fan.size(); ++i) {
        // Positions are checked against vertexFromTexCoord of the expected coordinate, with the
        // looser tolerance 1e-3.
        CGPoint want = ccp(c.fan[i].x * kMaxS, c.fan[i].y * kMaxT);
        EXPECT_TRUE(near(tex(t->vertexData()[i]), want)) << "vertex " << i;
        _ccVertex2F p = t->vertexFromTexCoord(want);
        EXPECT_TRUE(near(pos(t->vertexData()[i]), ccp(p.x, p.y), 1e-3f)) << "vertex " << i;
    }
}

const CGPoint kMid = {0.5f, 0.5f};

// The type field takes 0 for counter-clockwise and 1 for clockwise. Empty repeats 12 o'clock as
// its border point. Full passes all four corners and closes back at 12 o'clock, giving seven
// vertices. In the thin wedges, 5 % is 0.1π. The border point sits tan(0.1π) × half the height
// from the anchor's column, where half the height is 0.5 × kMaxT in texture terms, and it is
// rescaled by kMaxS into units. That offset is about 0.108, so the counter-clockwise border point
// falls near 0.642. The almost-full case ends the same distance short of 12 o'clock.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressRadial,
    ::testing::Values(
        RadialCase{"Empty", 0, 0, kMid, {{0.5f, 0.5f}, {0.5f, 0}, {0.5f, 0}}},
        RadialCase{"QuarterCCW", 0, 25, kMid, {{0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {0, 0.5f}}},
        RadialCase{"QuarterCW", 1, 25, kMid, {{0.5f, 0.5f}, {0.5f, 0}, {1, 0}, {1, 0.5f}}},
        RadialCase{"HalfCCW", 0, 50, kMid, {{0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {0, 1}, {0.5f, 1}}},
        RadialCase{"HalfCW", 1, 50, kMid, {{0.5f, 0.5f}, {0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}},
        RadialCase{"Full", 1, 100, kMid, {{0.5f, 0.5f}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0.5f, 0}}},
        RadialCase{"OffCentreCW", 1, 25, {0.25f, 0.5f}, {{0.25f, 0.5f}, {0.25f, 0}, {1, 0}, {1, 0.5f}}},
        // A thin wedge whose border point lies on the top edge between its
        // middle and 12 o'clock passes no corner.
        RadialCase{"OffCentreCCWThinWedge",
                   0,
                   5,
                   {0.75f, 0.5f},
                   {{0.75f, 0.5f}, {0.75f, 0}, {0.75f - 0.5f * std::tan(0.1f * 3.1415927f) * kMaxT / kMaxS, 0}}},
        RadialCase{"OffCentreCWThinWedge",
                   1,
                   5,
                   {0.25f, 0.5f},
                   {{0.25f, 0.5f}, {0.25f, 0}, {0.25f + 0.5f * std::tan(0.1f * 3.1415927f) * kMaxT / kMaxS, 0}}},
        RadialCase{"OffCentreCWAlmostFull",
                   1,
                   95,
                   {0.75f, 0.5f},
                   {{0.75f, 0.5f},
                    {0.75f, 0},
                    {1, 0},
                    {1, 1},
                    {0, 1},
                    {0, 0},
                    {0.75f - 0.5f * std::tan(0.1f * 3.1415927f) * kMaxT / kMaxS, 0}}}),
    [](const ::testing::TestParamInfo<RadialCase>& info) { return std::string(info.param.name); });

// Measured from the centre of this 30 × 20 image, the top-right corner comes at about 15.6 % and
// the bottom-right at about 34.4 %. Both 20 % and 30 % therefore lie between them, so the same
// buffer is reused, and 40 % adds a vertex.
TEST_F(ProgressGeometry, RadialKeepsItsFanAndMovesOnlyTheBorderPointWhileNoCornerIsPassed) {
    CCProgressTimer* t = timer(kCCProgressRadialClockwise);
    t->setPercentage(20);
    const _ccV2F_C4B_T2F* before = t->vertexData();
    ASSERT_EQ(t->vertexDataCount(), 4);
    CGPoint border = tex(before[3]);
    t->setPercentage(30);
    EXPECT_EQ(t->vertexData(), before);
    EXPECT_FALSE(near(tex(t->vertexData()[3]), border));
    t->setPercentage(40);  // past the bottom-right corner
    EXPECT_EQ(t->vertexDataCount(), 5);
}

struct BarCase {
    const char* name;
    // The type field gives the edge the bar grows from. The covered rectangle is in pixels with
    // GL's y running up.
    CCProgressTimerType type;
    // The covered part of the image in pixels (GL y up) at 30 %.
    CGRect covered;
};

// Failure messages name the case.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class ProgressBar : public ProgressGeometry, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ProgressBar, CoversItsShareFromItsEdgeWithMatchingTexCoords) {
    const BarCase& c = GetParam();
    CCProgressTimer* t = timer(c.type);
    // The top-left anchor (0, 1) would move a radial centre. The expected rectangles stay the
    // same, which shows bars ignore the anchor.
    t->setAnchorPoint(ccp(0, 1));  // bars ignore the anchor
    t->setPercentage(30);
    ASSERT_EQ(t->vertexDataCount(), 4);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 4; ++i) {
        const _ccV2F_C4B_T2F& v = t->vertexData()[i];
        x0 = std::fmin(x0, v.vertices.x);
        x1 = std::fmax(x1, v.vertices.x);
        y0 = std::fmin(y0, v.vertices.y);
        y1 = std::fmax(y1, v.vertices.y);
        // Each corner samples the image where it stands.
        EXPECT_NEAR(v.texCoords.u, v.vertices.x / kW * kMaxS, 1e-4) << i;
        // v runs opposite to y, so a vertex at y = 0 samples the bottom of the image at v = kMaxT.
        EXPECT_NEAR(v.texCoords.v, (1 - v.vertices.y / kH) * kMaxT, 1e-4) << i;
    }
    EXPECT_NEAR(x0, c.covered.origin.x, 1e-3);
    EXPECT_NEAR(y0, c.covered.origin.y, 1e-3);
    EXPECT_NEAR(x1, c.covered.origin.x + c.covered.size.width, 1e-3);
    EXPECT_NEAR(y1, c.covered.origin.y + c.covered.size.height, 1e-3);
    // A strip: vertices 0 and 3 are opposite corners.
    const _ccV2F_C4B_T2F* v = t->vertexData();
    // Vertices 0 and 3 differ in both x and y, so they sit at opposite corners of the strip.
    EXPECT_TRUE(v[0].vertices.x != v[3].vertices.x && v[0].vertices.y != v[3].vertices.y);
}

// At 30 %, right-to-left covers x 21..30, and top-to-bottom covers y 14..20.
INSTANTIATE_TEST_SUITE_P(
    Types, ProgressBar,
    ::testing::Values(BarCase{"LeftToRight", kCCProgressBarLeftToRight, {{0, 0}, {0.3f * kW, kH}}},
                      BarCase{"RightToLeft", kCCProgressBarRightToLeft, {{0.7f * kW, 0}, {0.3f * kW, kH}}},
                      BarCase{"BottomToTop", kCCProgressBarBottomToTop, {{0, 0}, {kW, 0.3f * kH}}},
                      BarCase{"TopToBottom", kCCProgressBarTopToBottom, {{0, 0.7f * kH}, {kW, 0.3f * kH}}}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST_F(ProgressGeometry, FlippedSpriteMirrorsThePictureButNotTheShape) {
    for (CCProgressTimerType type : {kCCProgressRadialClockwise, kCCProgressBarLeftToRight}) {
        CCProgressTimer* plain = timer(type);
        CCProgressTimer* flipped = timer(type);
        flipped->sprite()->setFlipX(true);
        flipped->sprite()->setFlipY(true);
        plain->setPercentage(60);
        flipped->setPercentage(60);
        ASSERT_EQ(plain->vertexDataCount(), flipped->vertexDataCount());
        for (int i = 0; i < plain->vertexDataCount(); ++i) {
            const _ccV2F_C4B_T2F& a = plain->vertexData()[i];
            const _ccV2F_C4B_T2F& b = flipped->vertexData()[i];
            // Flipping on both axes leaves every position alone and mirrors each texture
            // coordinate about its maximum, u → kMaxS − u and v → kMaxT − v.
            EXPECT_TRUE(near(pos(a), pos(b))) << type << " vertex " << i;
            EXPECT_NEAR(b.texCoords.u, kMaxS - a.texCoords.u, 1e-5) << type << " vertex " << i;
            EXPECT_NEAR(b.texCoords.v, kMaxT - a.texCoords.v, 1e-5) << type << " vertex " << i;
        }
        // Moving the border keeps the mirror on the moved vertices too.
        plain->setPercentage(65);
        flipped->setPercentage(65);
        int last = plain->vertexDataCount() - 1;
        EXPECT_NEAR(flipped->vertexData()[last].texCoords.u, kMaxS - plain->vertexData()[last].texCoords.u, 1e-5);
    }
}

TEST_F(ProgressGeometry, ColoursComeFromTheSpriteWhenTheGeometryIsMade) {
    for (bool premultiplied : {false, true}) {
        CCProgressTimer* t = timer(kCCProgressBarBottomToTop, premultiplied);
        t->sprite()->setColor(ccc3(200, 100, 50));
        t->sprite()->setOpacity(128);
        t->setPercentage(50);
        // Premultiplied colours are scaled by opacity / 255 in integer arithmetic: 200 × 128 / 255
        // = 100, 100 × 128 / 255 = 50 and 50 × 128 / 255 = 25.
        _ccColor4B want =
            premultiplied ? ccc4(200 * 128 / 255, 100 * 128 / 255, 50 * 128 / 255, 128) : ccc4(200, 100, 50, 128);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t->vertexData()[i].colors, want) << premultiplied << " " << i;
        // Later changes show only once the geometry is made again.
        t->sprite()->setOpacity(255);
        t->setPercentage(60);
        // A new percentage on the same bar keeps the colours it already had, so alpha stays 128.
        EXPECT_EQ(t->vertexData()[0].colors.a, 128);
        t->setType(kCCProgressBarTopToBottom);
        t->setPercentage(70);
        // The change of type drops the geometry, so the next percentage rebuilds it and picks up
        // the new opacity.
        EXPECT_EQ(t->vertexData()[0].colors.a, 255);
    }
}

TEST_F(ProgressGeometry, ProgressActionsDriveTheTimer) {
    CCProgressTimer* t = timer(kCCProgressBarLeftToRight);
    CCProgressFromTo* a = CCProgressFromTo::actionWithDuration(2, 20, 80);
    a->startWithTarget(t);
    // Halfway from 20 to 80 is 50. The bar's vertex 2 then lies at half the width, x = 15.
    a->update(0.5f);
    EXPECT_FLOAT_EQ(t->percentage(), 50);
    EXPECT_NEAR(t->vertexData()[2].vertices.x, kW / 2, 1e-4);
}

TEST_F(ProgressGeometry, TimerWithoutATextureBuildsNothingVisible) {
    CCProgressTimer* t = CCProgressTimer::progressWithTexture(nullptr);
    ASSERT_NE(t, nullptr);
    // With no texture, the timer's content size is 0.
    EXPECT_EQ(t->contentSize().width, 0);
    t->setPercentage(50);
    for (int i = 0; i < t->vertexDataCount(); ++i) {
        EXPECT_EQ(t->vertexData()[i].vertices.x, 0);
        EXPECT_EQ(t->vertexData()[i].vertices.y, 0);
    }
    t->draw();  // binds nothing it does not have
}

}  // namespace
