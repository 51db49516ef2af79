/*
 * Holds a look-at view for one node. The setters scale eye and centre by the content scale factor
 * into pixels and mark the camera dirty, the getters divide that factor back out, and locate
 * applies the view only while dirty. restore returns to the default view and clears the flag, so a
 * fresh camera adds no transform.
 */
#include "engine/core/CCCamera.h"

#include <cfloat>
#include <cstdio>

#include "engine/core/ccMacros.h"
#include "engine/platform/glu.h"

float CCCamera::getZEye() { return FLT_EPSILON; }

bool CCCamera::init() {
    restore();
    return true;
}

std::string CCCamera::description() const {
    char buf[96];
    // Shows the centre as stored, in pixels.
    std::snprintf(buf, sizeof buf, "%p | center = (%.2f,%.2f,%.2f)", static_cast<const void*>(this),
                  static_cast<double>(centerX_), static_cast<double>(centerY_), static_cast<double>(centerZ_));
    return "<" + className() + " = " + buf + ">";
}

void CCCamera::restore() {
    eyeX_ = eyeY_ = 0;
    eyeZ_ = getZEye();
    centerX_ = centerY_ = centerZ_ = 0;
    upX_ = 0;
    upY_ = 1;
    upZ_ = 0;
    dirty_ = false;
}

void CCCamera::locate() {
    if (dirty_) gluLookAt(eyeX_, eyeY_, eyeZ_, centerX_, centerY_, centerZ_, upX_, upY_, upZ_);
}

// With a factor of 2, setEyeX(10, 0, 0) stores 20, and eyeX later reports 10.
void CCCamera::setEyeX(float eyeX, float eyeY, float eyeZ) {
    eyeX_ = eyeX * CC_CONTENT_SCALE_FACTOR();
    eyeY_ = eyeY * CC_CONTENT_SCALE_FACTOR();
    eyeZ_ = eyeZ * CC_CONTENT_SCALE_FACTOR();
    dirty_ = true;
}

void CCCamera::setCenterX(float centerX, float centerY, float centerZ) {
    centerX_ = centerX * CC_CONTENT_SCALE_FACTOR();
    centerY_ = centerY * CC_CONTENT_SCALE_FACTOR();
    centerZ_ = centerZ * CC_CONTENT_SCALE_FACTOR();
    dirty_ = true;
}

// The up vector is a direction, so it is stored as given and is not scaled.
void CCCamera::setUpX(float upX, float upY, float upZ) {
    upX_ = upX;
    upY_ = upY;
    upZ_ = upZ;
    dirty_ = true;
}

void CCCamera::eyeX(float* eyeX, float* eyeY, float* eyeZ) const {
    *eyeX = eyeX_ / CC_CONTENT_SCALE_FACTOR();
    *eyeY = eyeY_ / CC_CONTENT_SCALE_FACTOR();
    *eyeZ = eyeZ_ / CC_CONTENT_SCALE_FACTOR();
}

void CCCamera::centerX(float* centerX, float* centerY, float* centerZ) const {
    *centerX = centerX_ / CC_CONTENT_SCALE_FACTOR();
    *centerY = centerY_ / CC_CONTENT_SCALE_FACTOR();
    *centerZ = centerZ_ / CC_CONTENT_SCALE_FACTOR();
}

void CCCamera::upX(float* upX, float* upY, float* upZ) const {
    *upX = upX_;
    *upY = upY_;
    *upZ = upZ_;
}
