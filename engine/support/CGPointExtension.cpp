/*
 * Out-of-line CGPoint vector math, rounding up to a power of two, and writing a 2D affine
 * transform into a 4x4 GL matrix.
 */
#include "engine/support/CGPointExtension.h"

#include <cmath>

float ccpLength(CGPoint v) { return sqrtf(v.x * v.x + v.y * v.y); }

CGPoint ccpNormalize(CGPoint v) { return ccpMult(v, 1.0f / ccpLength(v)); }

float ccpToAngle(CGPoint v) { return atan2f(v.y, v.x); }

// alpha 0 gives a and alpha 1 gives b; values outside 0..1 extrapolate along the line.
CGPoint ccpLerp(CGPoint a, CGPoint b, float alpha) { return ccpAdd(ccpMult(a, 1.f - alpha), ccpMult(b, alpha)); }

float clampf(float value, float min, float max) {
    // Bounds given in either order work: clampf(12, 10, 0) uses the range 0..10 and gives 10.
    if (min > max) {
        float t = min;
        min = max;
        max = t;
    }
    return value < min ? min : value < max ? value : max;
}

CGPoint ccpCompMult(CGPoint a, CGPoint b) { return {a.x * b.x, a.y * b.y}; }

// Rotates counterclockwise about pivot by angle radians: (1,0) about (0,0) by pi/2 gives about
// (0,1).
CGPoint ccpRotateByAngle(CGPoint v, CGPoint pivot, float angle) {
    CGPoint r = ccpSub(v, pivot);
    float s = sinf(angle), c = cosf(angle);
    return {r.x * c - r.y * s + pivot.x, r.x * s + r.y * c + pivot.y};
}

bool ccpLineIntersect(CGPoint A, CGPoint B, CGPoint C, CGPoint D, float* S, float* T) {
    // A segment of zero length returns false before S and T are written.
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) return false;
    CGPoint BA = ccpSub(B, A), DC = ccpSub(D, C), AC = ccpSub(A, C);
    float s = DC.x * AC.y - DC.y * AC.x;
    float t = BA.x * AC.y - BA.y * AC.x;
    float denom = DC.y * BA.x - DC.x * BA.y;
    if (denom == 0) {
        *S = s;
        *T = t;
        // With parallel directions S and T get the raw numerators, not parameters.
        return s == 0 || t == 0;  // coincident lines; otherwise parallel
    }
    *S = s / denom;
    *T = t / denom;
    return true;
}

uint32_t ccNextPOT(uint32_t x) {
    // Subtracting first keeps exact powers: 8 becomes 7, fills to 7 and gives 8, while 5 becomes
    // 4, fills to 7 and gives 8. 0 gives 0.
    x = x - 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

void CGAffineToGL(const CGAffineTransform* t, float* m) {
    // m must hold 16 floats in column-major order. The z axis is identity.
    m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0.0f;
    m[10] = m[15] = 1.0f;
    m[0] = t->a;
    m[4] = t->c;
    // Translation goes in slots 12 and 13, the last column.
    m[12] = t->tx;
    m[1] = t->b;
    m[5] = t->d;
    m[13] = t->ty;
}
