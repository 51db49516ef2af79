// An optional look-at view transform (eye, centre, up) a node applies when it
// draws. Eye and centre are given in points and kept in pixels.
#pragma once

#include <string>

#include "host/foundation/NSObject.h"

class CCCamera : public NSObject {
public:
    // Just in front of the node: a restored camera looks straight at it.
    static float getZEye();

    virtual bool init();
    std::string description() const override;

    // Eye (0, 0, getZEye), centre (0, 0, 0), up (0, 1, 0); no longer dirty.
    void restore();
    // Multiplies the model-view matrix by the look-at transform, only once moved.
    void locate();

    void setEyeX(float eyeX, float eyeY, float eyeZ);
    void setCenterX(float centerX, float centerY, float centerZ);
    void setUpX(float upX, float upY, float upZ);
    void eyeX(float* eyeX, float* eyeY, float* eyeZ) const;
    void centerX(float* centerX, float* centerY, float* centerZ) const;
    void upX(float* upX, float* upY, float* upZ) const;

    bool dirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }

protected:
    ~CCCamera() override = default;

private:
    float eyeX_ = 0, eyeY_ = 0, eyeZ_ = 0;
    float centerX_ = 0, centerY_ = 0, centerZ_ = 0;
    float upX_ = 0, upY_ = 0, upZ_ = 0;
    bool dirty_ = false;
};
