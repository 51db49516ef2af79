// Actions on a node's camera: the base reads the camera at the start; the
// orbit moves the eye on a sphere about the centre.
#pragma once

#include "engine/actions/CCActionInterval.h"

class CCActionCamera : public CCActionInterval {
    CC_ACTION_CLASS(CCActionCamera)
public:
    template <class T = CCActionCamera>
    static T* actionWithDuration(ccTime d) {
        return CCActionInterval::actionWithDuration<T>(d);
    }
    // Reads the node's camera (made on first request): centre, eye and up, in points.
    void startWithTarget(CCNode* target) override;
    // A reverse time around this same action, not a copy.
    CCActionInterval* reverse() const override;

protected:
    ~CCActionCamera() override = default;

    float centerXOrig_ = 0, centerYOrig_ = 0, centerZOrig_ = 0;
    float eyeXOrig_ = 0, eyeYOrig_ = 0, eyeZOrig_ = 0;
    float upXOrig_ = 0, upYOrig_ = 0, upZOrig_ = 0;
};

// Angles in degrees: angle Z from the z axis, angle X around it. The radius is
// in units of the camera's default eye distance.
class CCOrbitCamera : public CCActionCamera {
    CC_ACTION_CLASS(CCOrbitCamera)
public:
    template <class T = CCOrbitCamera>
    static T* actionWithDuration(ccTime d, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
        return lqCreate<T>([&](T* a) {
            return a->initWithDuration(d, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
        });
    }

    using CCActionCamera::initWithDuration;
    virtual bool initWithDuration(ccTime d, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                  float angleX, float deltaAngleX);
    CCOrbitCamera* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    // The camera's present eye relative to its centre, in spherical terms.
    void sphericalRadius(float* radius, float* zenith, float* azimuth) const;

    float radius() const { return radius_; }
    float deltaRadius() const { return deltaRadius_; }
    float angleZ() const { return angleZ_; }
    float deltaAngleZ() const { return deltaAngleZ_; }
    float angleX() const { return angleX_; }
    float deltaAngleX() const { return deltaAngleX_; }

protected:
    ~CCOrbitCamera() override = default;

private:
    float radius_ = 0, deltaRadius_ = 0;
    float angleZ_ = 0, deltaAngleZ_ = 0;
    float angleX_ = 0, deltaAngleX_ = 0;
    float radZ_ = 0, radDeltaZ_ = 0;
    float radX_ = 0, radDeltaX_ = 0;
};
