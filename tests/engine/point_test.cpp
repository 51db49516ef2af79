/*
 * Checks the point and math helpers against fixed cases: power-of-two rounding, float clamping,
 * line intersection parameters, rotation, normalisation, interpolation, angles and the
 * affine-to-GL matrix. Each table-driven test streams the failing input into its message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/support/CGPointExtension.h"

namespace {

// An input of 0 stays 0. Above 2^31, no power of two fits in 32 bits, and the result wraps to 0.
TEST(NextPOT, RoundsUpToPowersOfTwoAndWrapsAboveTwoToThe31) {
    struct Case {
        uint32_t in, out;
    } cases[] = {
        {0, 0},           {1, 1},           {2, 2},      {3, 4},
        {480, 512},       {512, 512},       {513, 1024}, {0x80000000u, 0x80000000u},
        {0x80000001u, 0}, {0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ccNextPOT(c.in), c.out) << c.in;
}

// The row {5, 10, 0} has its bounds swapped to 0..10 and keeps 5. The row {-3, 10, 0} gives 0. A
// NaN value lands on the upper bound, 10.
TEST(Clampf, SwapsReversedBoundsAndSendsNaNToMax) {
    struct Case {
        float v, lo, hi, out;
    } cases[] = {
        {5, 10, 0, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {10, 0, 10, 10}, {-3, 10, 0, 0}, {20, 10, 0, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(clampf(c.v, c.lo, c.hi), c.out) << c.v << " in " << c.lo << ".." << c.hi;
    EXPECT_EQ(clampf(NAN, 0, 10), 10.0f);
}

TEST(LineIntersect, CrossingLinesGiveDividedParameters) {
    float s = -1, t = -1;
    // y = x against the vertical x = 1: meet at (1, 1).
    ASSERT_TRUE(ccpLineIntersect(ccp(0, 0), ccp(2, 2), ccp(1, -1), ccp(1, 3), &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Parameters are not limited to the segments.
    ASSERT_TRUE(ccpLineIntersect(ccp(0, 0), ccp(1, 0), ccp(5, 1), ccp(5, 2), &s, &t));
    EXPECT_FLOAT_EQ(s, 5.0f);
    EXPECT_FLOAT_EQ(t, -1.0f);
}

TEST(LineIntersect, ParallelCoincidentAndDegenerateLines) {
    float s = 7, t = 7;
    EXPECT_FALSE(ccpLineIntersect(ccp(0, 0), ccp(1, 1), ccp(0, 1), ccp(1, 2), &s, &t));
    // The same line twice: coincident, S and T left undivided (both 0 here).
    EXPECT_TRUE(ccpLineIntersect(ccp(0, 0), ccp(1, 1), ccp(0, 0), ccp(1, 1), &s, &t));
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.0f);
    // Collinear but shifted still counts as coincident.
    EXPECT_TRUE(ccpLineIntersect(ccp(0, 0), ccp(1, 1), ccp(2, 2), ccp(3, 3), &s, &t));
    s = t = 7;
    // A line whose two points coincide gives false, and s and t keep the 7 set just before.
    EXPECT_FALSE(ccpLineIntersect(ccp(1, 1), ccp(1, 1), ccp(0, 0), ccp(1, 0), &s, &t));
    EXPECT_FALSE(ccpLineIntersect(ccp(0, 0), ccp(1, 0), ccp(2, 2), ccp(2, 2), &s, &t));
    EXPECT_EQ(s, 7.0f);  // not written for a degenerate line
    EXPECT_EQ(t, 7.0f);
}

TEST(PointFunctions, RotateNormalizeLerpAngle) {
    CGPoint r = ccpRotateByAngle(ccp(1, 0), ccp(0, 0), static_cast<float>(M_PI / 2));
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
    r = ccpRotateByAngle(ccp(3, 2), ccp(2, 2), static_cast<float>(M_PI));  // about a pivot
    EXPECT_NEAR(r.x, 1, 1e-6);
    EXPECT_NEAR(r.y, 2, 1e-6);

    CGPoint n = ccpNormalize(ccp(3, 4));
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
    n = ccpNormalize(ccp(0, 0));
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y));

    CGPoint l = ccpLerp(ccp(0, 10), ccp(10, 20), 1.5f);  // alpha not clamped
    EXPECT_FLOAT_EQ(l.x, 15);
    EXPECT_FLOAT_EQ(l.y, 25);
    EXPECT_FLOAT_EQ(ccpToAngle(ccp(0, -2)), static_cast<float>(-M_PI / 2));
    EXPECT_FLOAT_EQ(ccpLength(ccp(-3, 4)), 5);
}

TEST(AffineToGL, WritesColumnMajorMatrix) {
    CGAffineTransform t = CGAffineTransformMake(1, 2, 3, 4, 5, 6);
    float m[16];
    for (float& v : m) v = -99;
    // Column-major layout puts a and b in the first column, c and d in the second, and tx and ty
    // at indices 12 and 13, with identity entries for z and w.
    CGAffineToGL(&t, m);
    const float expect[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expect[i]) << i;
}

}  // namespace
