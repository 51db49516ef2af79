// Point functions and the affine-to-GL matrix conversion.
#pragma once

#include <cmath>
#include <cstdint>

#include "host/quartz/CGGeometry.h"

inline CGPoint ccp(float x, float y) { return {x, y}; }
inline CGPoint ccpAdd(CGPoint a, CGPoint b) { return {a.x + b.x, a.y + b.y}; }
inline CGPoint ccpSub(CGPoint a, CGPoint b) { return {a.x - b.x, a.y - b.y}; }
inline CGPoint ccpNeg(CGPoint a) { return {-a.x, -a.y}; }
inline CGPoint ccpMult(CGPoint a, float s) { return {a.x * s, a.y * s}; }
// Halfway between a and b: (0,0) and (4,2) give (2,1).
inline CGPoint ccpMidpoint(CGPoint a, CGPoint b) { return ccpMult(ccpAdd(a, b), 0.5f); }
inline float ccpDot(CGPoint a, CGPoint b) { return a.x * b.x + a.y * b.y; }
// The z part of the 3D cross product, positive when b lies counterclockwise from a: (1,0) and
// (0,1) give 1.
inline float ccpCross(CGPoint a, CGPoint b) { return a.x * b.y - a.y * b.x; }
// A quarter turn counterclockwise, so (1,0) gives (0,1). ccpRPerp turns clockwise, giving (0,-1).
inline CGPoint ccpPerp(CGPoint a) { return {-a.y, a.x}; }
inline CGPoint ccpRPerp(CGPoint a) { return {a.y, -a.x}; }
// Squared length without a square root, enough for comparing distances.
inline float ccpLengthSQ(CGPoint a) { return ccpDot(a, a); }
// A unit vector at angle a radians, the reverse of ccpToAngle.
inline CGPoint ccpForAngle(float a) { return {cosf(a), sinf(a)}; }

float ccpLength(CGPoint v);
inline float ccpDistance(CGPoint a, CGPoint b) { return ccpLength(ccpSub(a, b)); }
CGPoint ccpNormalize(CGPoint v);
float ccpToAngle(CGPoint v);
CGPoint ccpLerp(CGPoint a, CGPoint b, float alpha);
float clampf(float value, float min, float max);
CGPoint ccpCompMult(CGPoint a, CGPoint b);
CGPoint ccpRotateByAngle(CGPoint v, CGPoint pivot, float angle);
bool ccpLineIntersect(CGPoint A, CGPoint B, CGPoint C, CGPoint D, float* S, float* T);

// Smallest power of two at least x.
uint32_t ccNextPOT(uint32_t x);
void CGAffineToGL(const CGAffineTransform* t, float* m);
