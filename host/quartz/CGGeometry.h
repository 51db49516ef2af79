// The platform's float geometry types and the few functions the engine uses.
#pragma once

#include <algorithm>
#include <cmath>

struct CGPoint {
    float x = 0, y = 0;
    bool operator==(const CGPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CGPoint& o) const { return !(*this == o); }
};
struct CGSize {
    float width = 0, height = 0;
    bool operator==(const CGSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const CGSize& o) const { return !(*this == o); }
};
struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect& o) const { return origin == o.origin && size == o.size; }
    bool operator!=(const CGRect& o) const { return !(*this == o); }
};
// Row-vector form: a point maps to x' = a·x + c·y + tx and y' = b·x + d·y + ty.
struct CGAffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

inline constexpr CGPoint CGPointZero{0, 0};
inline constexpr CGSize CGSizeZero{0, 0};
inline constexpr CGRect CGRectZero{{0, 0}, {0, 0}};
inline constexpr CGAffineTransform CGAffineTransformIdentity{1, 0, 0, 1, 0, 0};

inline CGPoint CGPointMake(float x, float y) { return {x, y}; }
inline CGSize CGSizeMake(float w, float h) { return {w, h}; }
inline CGRect CGRectMake(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

// Negative sizes are normalised: a rectangle at x 10 with width -4 spans 6 to 10.
inline float CGRectGetMinX(const CGRect& r) { return r.size.width < 0 ? r.origin.x + r.size.width : r.origin.x; }
inline float CGRectGetMaxX(const CGRect& r) { return r.size.width < 0 ? r.origin.x : r.origin.x + r.size.width; }
inline float CGRectGetMinY(const CGRect& r) { return r.size.height < 0 ? r.origin.y + r.size.height : r.origin.y; }
inline float CGRectGetMaxY(const CGRect& r) { return r.size.height < 0 ? r.origin.y : r.origin.y + r.size.height; }
// Needs no normalising: origin 10 with width -4 gives 10 + (-2) = 8, the true centre.
inline float CGRectGetMidX(const CGRect& r) { return r.origin.x + r.size.width / 2; }
inline float CGRectGetMidY(const CGRect& r) { return r.origin.y + r.size.height / 2; }
inline float CGRectGetWidth(const CGRect& r) { return std::fabs(r.size.width); }
inline float CGRectGetHeight(const CGRect& r) { return std::fabs(r.size.height); }

// Half-open on the far edges, as the platform's point test.
inline bool CGRectContainsPoint(const CGRect& r, const CGPoint& p) {
    // (0,0,10,10) contains (0,0) but not (10,5).
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) && p.y < CGRectGetMaxY(r);
}
inline bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) {
    // Strict comparisons, so rectangles that only touch do not intersect: for (0,0,10,10) and
    // (10,0,5,5) the test 10 < 10 fails.
    return CGRectGetMinX(a) < CGRectGetMaxX(b) && CGRectGetMinX(b) < CGRectGetMaxX(a) &&
           CGRectGetMinY(a) < CGRectGetMaxY(b) && CGRectGetMinY(b) < CGRectGetMaxY(a);
}
// Exact float comparison with no normalising, so a rectangle with a negative width never equals
// its normalised form.
inline bool CGRectEqualToRect(const CGRect& a, const CGRect& b) { return a == b; }
inline bool CGPointEqualToPoint(const CGPoint& a, const CGPoint& b) { return a == b; }
inline bool CGSizeEqualToSize(const CGSize& a, const CGSize& b) { return a == b; }

inline CGAffineTransform CGAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return {a, b, c, d, tx, ty};
}
inline CGPoint CGPointApplyAffineTransform(const CGPoint& p, const CGAffineTransform& t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
inline CGSize CGSizeApplyAffineTransform(const CGSize& s, const CGAffineTransform& t) {
    // A size is a difference of points, so the translation is left out.
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
// t1 then t2.
inline CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2) {
    // The product t1·t2 of the row-vector matrices: a point goes through t1 and then through t2.
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
inline CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, float tx, float ty) {
    // The translation is applied before t. With t a scale of 2, translating by (1,0) maps (0,0) to
    // (1,0) and then to (2,0).
    return CGAffineTransformConcat(CGAffineTransform{1, 0, 0, 1, tx, ty}, t);
}
inline CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, float sx, float sy) {
    return CGAffineTransformConcat(CGAffineTransform{sx, 0, 0, sy, 0, 0}, t);
}
inline CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    // For an angle of π/2, c is about 0 and s about 1, so (1,0) maps to about (0,1).
    return CGAffineTransformConcat(CGAffineTransform{c, s, -s, c, 0, 0}, t);
}
inline CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t) {
    float det = t.a * t.d - t.b * t.c;
    if (det == 0) return t;  // singular: returned unchanged, as the platform does
    float id = 1.0f / det;
    // Inverts the 2×2 part and maps the negated translation through it. A translation by (3,4) has
    // det 1, and the inverse's translation is (0·4 − 1·3, 0·3 − 1·4) = (−3,−4).
    return {t.d * id, -t.b * id, -t.c * id, t.a * id, (t.c * t.ty - t.d * t.tx) * id, (t.b * t.tx - t.a * t.ty) * id};
}
// The smallest axis-aligned rectangle holding the four mapped corners.
inline CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t) {
    // Corners come from Min/Max, so a rectangle with a negative size is normalised first.
    float x0 = CGRectGetMinX(r), x1 = CGRectGetMaxX(r), y0 = CGRectGetMinY(r), y1 = CGRectGetMaxY(r);
    CGPoint p[4] = {CGPointApplyAffineTransform({x0, y0}, t), CGPointApplyAffineTransform({x1, y0}, t),
                    CGPointApplyAffineTransform({x0, y1}, t), CGPointApplyAffineTransform({x1, y1}, t)};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    // For (0,0,2,1) turned by π/2, the corners go to about (0,0), (0,2), (−1,0) and (−1,2), giving
    // origin (−1,0) and size (1,2).
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}
