// The main screen of the chosen device profile (UIDevice.h). Bounds are
// reported in portrait, as the platform does, whatever way the game turns its
// view: the phone profile answers 320x480 points.
#pragma once

#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

class UIScreen : public NSObject {
public:
    // Shared; lives for the process. Follows the profile in force.
    static UIScreen* mainScreen();

    // Origin (0, 0), size in portrait points.
    CGRect bounds() const;
    // Pixels per point: 1, or 2 on high-resolution screens.
    float scale() const;

protected:
    ~UIScreen() override;
};
