// Points-to-pixels helpers over the process-wide content scale factor.
#pragma once

#include "host/quartz/CGGeometry.h"

// 1 at start, 2 once high-resolution rendering is on; only the director changes it.
extern float __ccContentScaleFactor;

inline float CC_CONTENT_SCALE_FACTOR() { return __ccContentScaleFactor; }

// Pixels to points divides by the factor and points to pixels multiplies, so the two undo each
// other: at factor 2, pixel (100, 50) becomes point (50, 25) and goes back to (100, 50).
inline CGPoint CC_POINT_PIXELS_TO_POINTS(CGPoint p) {
    return {p.x / __ccContentScaleFactor, p.y / __ccContentScaleFactor};
}
inline CGPoint CC_POINT_POINTS_TO_PIXELS(CGPoint p) {
    return {p.x * __ccContentScaleFactor, p.y * __ccContentScaleFactor};
}
inline CGSize CC_SIZE_PIXELS_TO_POINTS(CGSize s) {
    return {s.width / __ccContentScaleFactor, s.height / __ccContentScaleFactor};
}
inline CGSize CC_SIZE_POINTS_TO_PIXELS(CGSize s) {
    return {s.width * __ccContentScaleFactor, s.height * __ccContentScaleFactor};
}
// Origin and size are converted separately with the same factor, so at factor 2 both halve: rect
// (10, 20, 64, 32) in pixels is (5, 10, 32, 16) in points.
inline CGRect CC_RECT_PIXELS_TO_POINTS(CGRect r) {
    return {CC_POINT_PIXELS_TO_POINTS(r.origin), CC_SIZE_PIXELS_TO_POINTS(r.size)};
}
inline CGRect CC_RECT_POINTS_TO_PIXELS(CGRect r) {
    return {CC_POINT_POINTS_TO_PIXELS(r.origin), CC_SIZE_POINTS_TO_PIXELS(r.size)};
}

inline constexpr float kCCRepeatForever = 4294967295.0f;
// Degrees times pi/180 here, radians times 180/pi below: 90 degrees gives about 1.5708 and back.
inline float CC_DEGREES_TO_RADIANS(float d) { return d * 0.01745329252f; }
inline float CC_RADIANS_TO_DEGREES(float r) { return r * 57.29577951f; }
