/*
 * Actions on a node's camera. The base remembers the camera's centre, eye and up at start. The
 * orbit moves the eye over a sphere about the remembered centre, with the radius and both angles
 * changing linearly in normalised time. sphericalRadius reads the present eye back in the orbit's
 * own terms.
 */
#include "engine/actions/CCActionCamera.h"

#include <cfloat>
#include <cmath>

#include "engine/core/CCCamera.h"

namespace {
// Degrees to radians in single precision.
constexpr float kRadiansPerDegree = 0.017453292f;
}  // namespace

// ---------------------------------------------------------------------------
// CCActionCamera

void CCActionCamera::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // With no target, nothing is read, and the stored camera values keep whatever they held
    // before.
    if (!target) return;
    CCCamera* camera = target->camera();
    camera->centerX(&centerXOrig_, &centerYOrig_, &centerZOrig_);
    camera->eyeX(&eyeXOrig_, &eyeYOrig_, &eyeZOrig_);
    camera->upX(&upXOrig_, &upYOrig_, &upZOrig_);
}

CCActionInterval* CCActionCamera::reverse() const {
    // The reverse wraps this very object rather than a copy.
    return CCReverseTime::actionWithAction(const_cast<CCActionCamera*>(this));
}

// ---------------------------------------------------------------------------
// CCOrbitCamera

bool CCOrbitCamera::initWithDuration(ccTime d, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    radius_ = radius;
    deltaRadius_ = deltaRadius;
    angleZ_ = angleZ;
    deltaAngleZ_ = deltaAngleZ;
    angleX_ = angleX;
    deltaAngleX_ = deltaAngleX;
    // Only the deltas are converted here; the start angles are converted at each start.
    radDeltaZ_ = deltaAngleZ * kRadiansPerDegree;
    radDeltaX_ = deltaAngleX * kRadiansPerDegree;
    return true;
}

CCOrbitCamera* CCOrbitCamera::copy() const {
    return ccNewLike<CCOrbitCamera>(this, [&](CCOrbitCamera* a) {
        return a->initWithDuration(duration_, radius_, deltaRadius_, angleZ_, deltaAngleZ_, angleX_, deltaAngleX_);
    });
}

void CCOrbitCamera::startWithTarget(CCNode* target) {
    CCActionCamera::startWithTarget(target);
    radZ_ = angleZ_ * kRadiansPerDegree;
    radX_ = angleX_ * kRadiansPerDegree;
}

void CCOrbitCamera::update(ccTime t) {
    if (!target_) return;
    // A radius of 1 puts the eye at the camera's default distance. With radius 1, delta 1 and t =
    // 0.5, r is 1.5 times that distance.
    float r = (radius_ + deltaRadius_ * t) * CCCamera::getZEye();
    float za = radZ_ + radDeltaZ_ * t;
    float xa = radX_ + radDeltaX_ * t;
    // Spherical to Cartesian about the remembered centre: za = 0 puts the eye straight along +z at
    // distance r.
    float i = centerXOrig_ + r * sinf(za) * cosf(xa);
    float j = centerYOrig_ + r * sinf(za) * sinf(xa);
    float k = centerZOrig_ + r * cosf(za);
    target_->camera()->setEyeX(i, j, k);
}

void CCOrbitCamera::sphericalRadius(float* radius, float* zenith, float* azimuth) const {
    float ex = 0, ey = 0, ez = 0, cx = 0, cy = 0, cz = 0;
    if (target_) {
        CCCamera* camera = target_->camera();
        camera->eyeX(&ex, &ey, &ez);
        camera->centerX(&cx, &cy, &cz);
    }
    float x = ex - cx, y = ey - cy, z = ez - cz;

    float r = sqrtf(x * x + y * y + z * z);
    float s = sqrtf(x * x + y * y);
    // Epsilon avoids dividing by zero when the eye lies on the z axis (s = 0) or at the centre (r
    // = 0).
    if (s == 0.0f) s = FLT_EPSILON;
    if (r == 0.0f) r = FLT_EPSILON;

    *zenith = acosf(z / r);
    // asinf covers only half the circle, so negative x is mirrored: x = -1, y = 0 gives an azimuth
    // of pi. The radius is divided by the default eye distance to match update.
    if (x < 0) *azimuth = 3.1415927f - asinf(y / s);
    else *azimuth = asinf(y / s);
    *radius = r / CCCamera::getZEye();
}
