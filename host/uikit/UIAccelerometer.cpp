/*
 * Hands out one shared accelerometer, created on the first request and reused after.
 */
#include "host/uikit/UIAccelerometer.h"

namespace {
UIAccelerometer* gSharedAccelerometer = nullptr;
}

UIAccelerometer* UIAccelerometer::sharedAccelerometer() {
    if (!gSharedAccelerometer) gSharedAccelerometer = new UIAccelerometer();
    return gSharedAccelerometer;
}
